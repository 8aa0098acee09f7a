// Threads: detached pthreads whose stack is never smaller than VELL_MIN_STACK.
#include "host/sys/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "host/errors.h"
#include "vell/sys/thread_ids.h"

namespace {

// Allocated by the starter and handed to the new thread, which frees it; the starter deletes it
// only when no thread was created.
struct StartRecord {
    VellThreadFn fn;
    void* arg;
    VellTid tid;
};

void* trampoline(void* p) {
    std::unique_ptr<StartRecord> rec(static_cast<StartRecord*>(p));
    // Must come before fn runs, or VellCurrentThread would hand out a fresh id that differs from
    // the one reported to the starter.
    vell::sys::adoptThreadId(rec->tid);
    rec->fn(rec->arg);
    return nullptr;
}

size_t stackFor(ULONG requested) {
    size_t size = requested < VELL_MIN_STACK ? VELL_MIN_STACK : requested;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 70000 becomes 18 pages, 73728 bytes.
    return (size + page - 1) / page * page;
}

} // namespace

APIRET VellStartThread(VellThreadFn fn, void* arg, ULONG stackSize, VellTid* tidOut) {
    if (tidOut) *tidOut = 0;
    if (!fn) return VELLERR_INVALID_PARAMETER;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return VELLERR_NO_MEMORY;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_attr_setstacksize(&attr, stackFor(stackSize));
    auto* rec = new StartRecord{fn, arg, vell::sys::allocateThreadId()};
    // Reported before the thread exists, so the starter knows the id even if the thread ends at once.
    if (tidOut) *tidOut = rec->tid;
    pthread_t thread;
    // Skipped if the stack size was refused, so both failures share the cleanup below. After
    // success rec belongs to the thread and may already be freed.
    if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, rec);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete rec;
        if (tidOut) *tidOut = 0;
        return rc == EAGAIN ? VELLERR_NO_MEMORY : VELLERR_INVALID_PARAMETER;
    }
    return VELL_OK;
}

void VellSleep(ULONG ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

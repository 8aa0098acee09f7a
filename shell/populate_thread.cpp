// The background populate thread: has the host read a folder's contents from storage without
// blocking the thread that asked for it.
#include "host/sys/thread.h"
#include "host/ws/queue.h"
#include "model/model.h"
#include "shell/hooks.h"

namespace {

constexpr ULONG THREAD_STACK = 40000;
// A view that has just opened gives the shell time to settle before the disk is read.
constexpr ULONG DEFERRED_POPULATE_MS = 3000;

// From the folder's per-object memory; the thread frees it.
struct PopulateRequest {
    ExVantrel* folder;
    ULONG immediate;
};

struct ThreadFrame : ExGuardFrame {
    volatile HAB hab = 0;
    volatile HMQ queue = 0;
};

void populateThread(void* arg) {
    auto* request = static_cast<PopulateRequest*>(arg);
    ExVantrel* folder = request->folder;
    ThreadFrame f;
    ExGuarded(__LINE__, f, [&]() {
        if (!request->immediate) VellSleep(DEFERRED_POPULATE_MS);
        f.hab = VellInitialize(0);
        f.queue = VellCreateMsgQueue(f.hab, 0);
        if (f.queue) {
            VellExcludeFromShutdown(f.queue, TRUE);
            folder->vellPopulate();
        }
    });
    if (f.queue) VellDestroyMsgQueue(f.queue);
    if (f.hab) VellTerminate(f.hab);
    folder->vellFreeMem(request);
}

} // namespace

extern "C" APIRET ExStartPopulate(ExVantrel* folder, ULONG immediate) {
    auto* request = static_cast<PopulateRequest*>(folder->vellAllocMem(sizeof(PopulateRequest), nullptr));
    if (!request) return VELLERR_NO_MEMORY;
    request->folder = folder;
    request->immediate = immediate;
    APIRET rc = VellStartThread(&populateThread, request, THREAD_STACK, nullptr);
    if (rc != VELL_OK) folder->vellFreeMem(request);
    return rc;
}

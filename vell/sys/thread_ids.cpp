#include "vell/sys/thread_ids.h"

#include <unistd.h>

#include <atomic>

#include "host/sys/mutex.h"

namespace vell::sys {
namespace {
std::atomic<VellTid> g_nextTid{1};
// initial-exec: libvell is loaded with the program, and this is read on every lock call.
__attribute__((tls_model("initial-exec"))) thread_local VellTid t_tid = 0;
} // namespace

VellTid allocateThreadId() {
    return g_nextTid.fetch_add(1, std::memory_order_relaxed);
}

void adoptThreadId(VellTid tid) {
    t_tid = tid;
}

} // namespace vell::sys

VellPid VellCurrentProcess() {
    return static_cast<VellPid>(getpid());
}

VellTid VellCurrentThread() {
    using namespace vell::sys;
    if (t_tid == 0) t_tid = allocateThreadId();
    return t_tid;
}

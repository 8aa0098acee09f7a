// The background populate thread: has the host read a folder's contents from storage without
// blocking the thread that asked for it.
#include <string>

#include "host/sys/profile.h"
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

// Whether the folder the request was made for is still the object of that handle in the same
// profile: during the wait the object model may have ended (the shell stopping), and the folder
// with it, its memory and the request.
bool stillThere(ExVantrel* folder, HOBJECT handle, const std::string& home) {
    const char* now = VellHomeDir();
    return VellObjectModelActive() && now && home == now && VellQueryObject(handle) == folder;
}

void populateThread(void* arg) {
    auto* request = static_cast<PopulateRequest*>(arg);
    ExVantrel* folder = request->folder;
    HOBJECT handle = folder->vellQueryHandle();
    std::string home = VellHomeDir() ? VellHomeDir() : "";
    if (!request->immediate) {
        VellSleep(DEFERRED_POPULATE_MS);
        // Gone with the folder: the request's memory was the folder's too.
        if (!stillThere(folder, handle, home)) return;
    }
    ThreadFrame f;
    ExGuarded(__LINE__, f, [&]() {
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

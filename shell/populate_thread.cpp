// The background populate thread: has the host read a folder's contents from storage without
// blocking the thread that asked for it.
#include <new>
#include <string>

#include "host/sys/profile.h"
#include "host/sys/thread.h"
#include "host/ws/queue.h"
#include "model/support.h"
#include "shell/hooks.h"

namespace {

constexpr ULONG THREAD_STACK = 40000;
// A view that has just opened gives the shell time to settle before the disk is read.
constexpr ULONG DEFERRED_POPULATE_MS = 3000;

// The thread's own (process heap, not the folder's memory): under load a thread may first run after
// the object model ended and freed the folder with its memory.
struct PopulateRequest {
    ExVantrel* folder;
    HOBJECT handle;
    std::string home; // the profile the handle belongs to
    ULONG immediate;
};

struct ThreadFrame : ExGuardFrame {
    volatile HAB hab = 0;
    volatile HMQ queue = 0;
};

// Whether the folder the request was made for is still the object of that handle in the same
// profile.
bool stillThere(const PopulateRequest& r) {
    const char* now = VellHomeDir();
    return now && r.home == now && VellQueryObject(r.handle) == r.folder;
}

void populateThread(void* arg) {
    auto* request = static_cast<PopulateRequest*>(arg);
    if (!request->immediate) VellSleep(DEFERRED_POPULATE_MS);
    // Held to the end: the object model's end waits for the populate instead of freeing the folder
    // and its objects under it.
    bool held = VellObjectModelHold();
    ThreadFrame f;
    {
        // The look-up in stillThere holds the folder, and the populate's its objects, until here.
        VellObjectScope scope;
        ExVantrel* folder = held && stillThere(*request) ? request->folder : nullptr;
        delete request;
        if (!folder) {
            if (held) VellObjectModelRelease();
            return;
        }
        ExGuarded(__LINE__, f, [&]() {
            f.hab = VellInitialize(0);
            f.queue = VellCreateMsgQueue(f.hab, 0);
            if (f.queue) {
                VellExcludeFromShutdown(f.queue, TRUE);
                folder->vellPopulate();
            }
        });
    }
    if (f.queue) VellDestroyMsgQueue(f.queue);
    if (f.hab) VellTerminate(f.hab);
    VellObjectModelRelease();
}

} // namespace

extern "C" APIRET ExStartPopulate(ExVantrel* folder, ULONG immediate) {
    const char* home = VellHomeDir();
    auto* request = new (std::nothrow) PopulateRequest{folder, folder->vellQueryHandle(), home ? home : "", immediate};
    if (!request) return VELLERR_NO_MEMORY;
    APIRET rc = VellStartThread(&populateThread, request, THREAD_STACK, nullptr);
    if (rc != VELL_OK) delete request;
    return rc;
}

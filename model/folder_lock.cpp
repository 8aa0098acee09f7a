// The folder lock: one recursive mutex per folder, and the hand-over of the pending notifications
// at the outermost release outside a change batch.
#include "host/ws/queue.h"
#include "model/support.h"

namespace {
const char* const LOC_RELEASE = "Vantrel: exReleaseObjectMutexSem";
} // namespace

APIRET ExGroupModel::exRequestObjectMutexSem(ULONG timeoutMs) {
    if (!data_.folderLock) return VELLERR_INVALID_HANDLE;
    return VellRequestMutex(data_.folderLock, timeoutMs);
}

APIRET ExGroupModel::exReleaseObjectMutexSem() {
    if (!data_.folderLock) return VELLERR_INVALID_HANDLE;
    // The hold count is checked first: only a holder may look at the pending list.
    ExList* batch = nullptr;
    ULONG panes = 0;
    if (exAssertObjectMutexSem() == 1 && data_.pending && !exAreChangesInProgress()) {
        batch = data_.pending;
        panes = data_.pendingPanes;
        data_.pending = nullptr;
        data_.pendingPanes = 0;
    }
    APIRET rc = VellReleaseMutex(data_.folderLock);
    if (batch) {
        // After the release, so that the view's thread can take the lock while it applies them.
        HWND view = exmodel::queryOpenView(this, EX_VIEW_GROUP);
        if (EX_ASSERT_NONNULL(view, LOC_RELEASE))
            VellSendMsg(view, EXM_HAND_OVER, MPARAM(batch), MPARAM(panes));
        else
            exmodel::freeNotifications(this, batch);
    }
    return rc;
}

ULONG ExGroupModel::exAssertObjectMutexSem() {
    // Asked several times by every model method: only the owner thread is compared, which needs no
    // system call (the lock is private to the process, so the owner's process needs no check).
    // The owner first, then (only by the owner) the count: both queries need no lock that way.
    if (!data_.folderLock) return 0;
    VellTid tid = 0;
    if (VellQueryMutex(data_.folderLock, nullptr, &tid, nullptr) != VELL_OK || tid != VellCurrentThread()) return 0;
    ULONG count = 0;
    if (VellQueryMutex(data_.folderLock, nullptr, nullptr, &count) != VELL_OK) return 0;
    return count;
}

/*
 * Holds objects awake through counted locks and through records in a container window that is
 * never on screen. The locks are a tally per object under a mutex: take adds to it, giveBack
 * erases the entry and unlocks as many times. The records need ExCreateKeepAwakeWindow to have
 * run; while exLib.keepAwakeContainer is 0, inserting and removing return FALSE. When the frame is
 * destroyed, its procedure first empties the container and then clears both handles in exLib.
 */
#include "shell/keep_awake.h"

#include <algorithm>
#include <vector>

#include "foundation/ex_assert.h"
#include "host/objects/objects.h"
#include "host/shell/views.h"
#include "host/ws/container.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "shell/library.h"

void ExKeepAwakeLocks::take(VellObject* object, ULONG count, VellLockObjectFn lock) {
    if (!lock) return;
    // Locked before counted, so that a giveBack on another thread never finds locks in the tally
    // that are not yet held.
    for (ULONG i = 0; i < count; ++i) lock(object);
    std::lock_guard lk(mu_);
    held_[object] += count;
}

void ExKeepAwakeLocks::giveBack(VellObject* object) {
    ULONG count = 0;
    {
        std::lock_guard lk(mu_);
        auto it = held_.find(object);
        if (it == held_.end()) return;
        count = it->second;
        held_.erase(it);
    }
    // Runs outside the mutex, since the unlock is host code; the entry is already erased, so a
    // second call finds nothing and gives no lock back twice.
    for (ULONG i = 0; i < count; ++i) object->vellUnlockObject();
}

void ExRemoveAllContentsRecords(HWND container) {
    // Every object takes its record out, with its note of it, in one removal: one change of the
    // pane instead of one per record, and no message per record (a view of 100,000 members closes
    // without a stall).
    ULONG n = ULONG(VellSendMsg(container, VCM_QUERYRECORDS, 0, 0));
    std::vector<VellRecordCore*> records(n);
    // The container may have changed since the first count: the smaller number stays within the
    // array and covers only the entries filled in.
    n = std::min(n, ULONG(VellSendMsg(container, VCM_QUERYRECORDS, MPARAM(records.data()), MPARAM(n))));
    std::vector<HOBJECT> handles(n);
    VellQueryRecordObjects(records.data(), n, handles.data());
    std::vector<VellObject*> objects(n);
    VellQueryObjects(handles.data(), n, objects.data());
    VellObject::vellCnrRemoveObjects(container, objects.data(), ULONG(objects.size()));
    // A record no object answered for (its object gone meanwhile) leaves too.
    VellRecordRemove rest{sizeof rest, nullptr, 0, VCMA_INVALIDATE};
    VellSendMsg(container, VCM_REMOVERECORDS, MPARAM(&rest), 0);
}

namespace {

const char* const KEEP_AWAKE_TITLE = "Vantrel Never Sleeps";

VellWndProc frameClassProc() {
    static VellWndProc proc = [] {
        VellClassInfo info{};
        return VellQueryClassInfo(VC_FRAME, &info) ? info.proc : VellWndProc(nullptr);
    }();
    return proc;
}

MRESULT keepAwakeProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_CLOSE:
        VellDestroyWindow(frame);
        return 0;
    case VM_SHELL_REMOVERECORD:
        if (HOBJECT h = VellQueryRecordObject(reinterpret_cast<VellRecordCore*>(mp1)))
            if (VellObject* object = VellQueryObject(h)) object->vellCnrRemoveObject(VellWindowFromId(frame, VFID_CLIENT));
        break;
    case VM_DESTROYING:
        if (HWND client = VellWindowFromId(frame, VFID_CLIENT)) ExRemoveAllContentsRecords(client);
        // Cleared only if they still name this frame; from then on inserts and removals return
        // FALSE instead of using a container that is going away.
        if (frame == exLib.keepAwakeFrame) {
            exLib.keepAwakeFrame = 0;
            exLib.keepAwakeContainer = 0;
        }
        break;
    default:
        break;
    }
    return VellCallProc(frameClassProc(), frame, msg, mp1, mp2);
}

} // namespace

void ExCreateKeepAwakeWindow() {
    ULONG flags = VFCF_TITLEBAR | VFCF_SIZEBORDER;
    HWND client = 0;
    HWND frame = VellCreateFrame(HWND_OBJECT, VWS_VISIBLE, &flags, VC_CONTAINER, KEEP_AWAKE_TITLE,
                                 VCCS_MINIRECORDCORE, nullptr, 0, &client);
    if (!EX_ASSERT_NONNULL(frame, "Vantrel: ExOpenVantrel")) return;
    VellSetOwner(client, frame);
    // Subclassed before exLib names the window, so that whoever finds the handles there gets a
    // frame that empties its container when destroyed.
    VellSubclassWindow(frame, &keepAwakeProc);
    exLib.keepAwakeContainer = client;
    exLib.keepAwakeFrame = frame;
}

BOOL ExKeepAwakeInsert(VellObject* object) {
    // Refused when the record is there already: an object is held once.
    return exLib.keepAwakeContainer && object->vellCnrInsertObject(exLib.keepAwakeContainer, VCMA_END) != nullptr;
}

BOOL ExKeepAwakeRemove(VellObject* object) {
    return exLib.keepAwakeContainer && object->vellCnrRemoveObject(exLib.keepAwakeContainer);
}

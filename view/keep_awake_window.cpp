// The keep-awake window: a frame that is never on screen (a child of the object window) whose
// container holds the record of every object of every Vantrel folder in the process. One per
// process, made by the first Group View; the library's detach closes it.
#include "shell/library.h"
#include "view/group_view.h"

namespace {

const char* const KEEP_AWAKE_TITLE = "Vantrel Never Sleeps";

MRESULT keepAwakeProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_CLOSE:
        VellDestroyWindow(frame);
        return 0;
    case VM_DESTROYING:
        if (HWND client = VellWindowFromId(frame, VFID_CLIENT)) ExRemoveAllContentsRecords(client);
        if (frame == exLib.keepAwakeFrame) {
            exLib.keepAwakeFrame = 0;
            exLib.keepAwakeContainer = 0;
        }
        break;
    default:
        break;
    }
    return VellCallProc(exView.frameClassProc, frame, msg, mp1, mp2);
}

// The object's record and whether the keep-awake container holds it.
VellRecordCore* recordOf(VellObject* object, bool* held) {
    VellRecordCore* record = VellQueryObjectRecord(object->vellQueryHandle());
    *held = record && exLib.keepAwakeContainer &&
            VellSendMsg(exLib.keepAwakeContainer, VCM_QUERYRECORDINFO, MPARAM(&record), 1);
    return record;
}

} // namespace

void ExCreateKeepAwakeWindow() {
    ULONG flags = VFCF_TITLEBAR | VFCF_SIZEBORDER;
    HWND client = 0;
    HWND frame = VellCreateFrame(HWND_OBJECT, VWS_VISIBLE, &flags, VC_CONTAINER, KEEP_AWAKE_TITLE,
                                 VCCS_MINIRECORDCORE, nullptr, 0, &client);
    if (!EX_ASSERT_NONNULL(frame, "Vantrel: ExOpenVantrel")) return;
    VellSetOwner(client, frame);
    if (!exView.frameClassProc) {
        VellClassInfo info{};
        if (VellQueryClassInfo(VC_FRAME, &info)) exView.frameClassProc = info.proc;
    }
    VellSubclassWindow(frame, &keepAwakeProc);
    exLib.keepAwakeContainer = client;
    exLib.keepAwakeFrame = frame;
}

BOOL ExKeepAwakeInsert(VellObject* object) {
    if (!exLib.keepAwakeFrame) return FALSE;
    bool held = false;
    VellRecordCore* record = recordOf(object, &held);
    if (!record || held) return FALSE;
    VellRecordInsert ins{sizeof ins, VCMA_END, nullptr, VCMA_TOP, 1, FALSE};
    return VellSendMsg(exLib.keepAwakeContainer, VCM_INSERTRECORD, MPARAM(record), MPARAM(&ins)) != 0;
}

BOOL ExKeepAwakeRemove(VellObject* object) {
    if (!exLib.keepAwakeFrame) return FALSE;
    bool held = false;
    VellRecordCore* record = recordOf(object, &held);
    if (!held) return FALSE;
    return VellSendMsg(exLib.keepAwakeContainer, VCM_REMOVERECORD, MPARAM(&record), VellMpFromShorts(1, 0)) !=
           MRESULT(-1);
}

// The keep-awake window: a frame that is never on screen (a child of the object window) whose
// container holds the record of every object of every Vantrel folder in the process. One per
// process, made by the first Group View; the library's detach closes it.
#include "host/shell/views.h"
#include "shell/library.h"
#include "view/group_view.h"

namespace {

const char* const KEEP_AWAKE_TITLE = "Vantrel Never Sleeps";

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
    // Refused when the record is there already: an object is held once.
    return exLib.keepAwakeContainer && object->vellCnrInsertObject(exLib.keepAwakeContainer, VCMA_END) != nullptr;
}

BOOL ExKeepAwakeRemove(VellObject* object) {
    return exLib.keepAwakeContainer && object->vellCnrRemoveObject(exLib.keepAwakeContainer);
}

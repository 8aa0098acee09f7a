// The library entry: per process, load the shared strings and pointers and look up two host
// methods; at detach, free them again. In a process without the object model (the installer only
// checks the library) it does nothing.
#include "shell/library.h"

#include "host/objects/classes.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/resource.h"
#include "model/support.h"

ExLibraryState exLib = {};

namespace {

void attach(HMODULE module) {
    exLib.module = module;
    exLib.cxIcon = VellQuerySysValue(VSV_CXICON);
    exLib.cyIcon = VellQuerySysValue(VSV_CYICON);
    struct {
        ULONG id;
        char* buffer;
    } const strings[] = {
        {EXRES_CLASS, exLib.classTitle},
        {EXRES_VIEW_TITLE, exLib.viewTitle},
        {EXRES_GROUP_FORMAT, exLib.groupTitleFormat},
        {EXRES_GROUP_HEADING, exLib.groupHeading},
        {EXRES_CONTENTS_HEADING, exLib.contentsHeading},
        {EXRES_CONTENTS_FORMAT, exLib.contentsTitleFormat},
        {EXRES_MISC_TITLE, exLib.miscTitle},
        {EXRES_HIDE_TEXT, exLib.hideText},
        {EXRES_MINIMIZE_TEXT, exLib.minimizeText},
    };
    // A missing string leaves its buffer empty.
    for (const auto& s : strings) VellLoadString(module, s.id, EX_STRING_SIZE, s.buffer);
    exmodel::setDefaultGroupTitleFormat(exLib.groupTitleFormat);
    exLib.groupIcon = VellLoadPointer(module, EXRES_PTR_GROUP);
    exLib.groupsDragImage = VellLoadPointer(module, EXRES_PTR_GROUPS_DRAG);
    exLib.splitPointer = VellLoadPointer(module, EXRES_PTR_SPLIT);
    exLib.templatePad = VellLoadPointer(module, EXRES_PTR_TEMPLATE);
    M_VellObject* base = VellObjectNewClass(VELL_HOST_CLASS_MAJOR, VELL_HOST_CLASS_MINOR);
    exLib.saveImmediate = reinterpret_cast<VellSaveImmediateFn>(VellResolveByName(base, "vellSaveImmediate"));
    exLib.lockObject = reinterpret_cast<VellLockObjectFn>(VellResolveByName(base, "vellLockObject"));
}

void detach() {
    for (HPOINTER* p : {&exLib.groupIcon, &exLib.groupsDragImage, &exLib.splitPointer, &exLib.templatePad}) {
        if (*p) VellDestroyPointer(*p);
        *p = 0;
    }
    if (exLib.keepAwakeFrame) VellSendMsg(exLib.keepAwakeFrame, VM_CLOSE, 0, 0);
    exLib.keepAwakeFrame = 0;
    exLib.keepAwakeContainer = 0;
}

} // namespace

extern "C" ULONG VellModuleEntry(HMODULE module, ULONG reason) {
    if (!VellClassManagerActive()) return 1;
    switch (reason) {
    case VELL_MODULE_ATTACH:
        attach(module);
        return 1;
    case VELL_MODULE_DETACH:
        detach();
        return 1;
    default:
        return 0;
    }
}

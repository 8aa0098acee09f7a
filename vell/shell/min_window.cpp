// What the minimise button of an object's views does: a folder's own choice or its class's.
#include "host/objects/objects.h"
#include "host/shell/views.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"

ULONG VellQueryMinWindowAction(VellObject* object) {
    auto* folder = dynamic_cast<VellFolder*>(object);
    if (!folder) return VELL_MINWIN_MINIMIZE;
    ULONG how = folder->vellQueryMinWindow();
    if (how == VELL_MINWIN_DEFAULT)
        if (auto* cls = dynamic_cast<M_VellFolder*>(folder->vellGetClass())) how = cls->vellclsQueryMinWindow();
    return how == VELL_MINWIN_HIDE ? VELL_MINWIN_HIDE : VELL_MINWIN_MINIMIZE;
}

ULONG VellMinWindowButton(VellObject* object) {
    return VellQueryMinWindowAction(object) == VELL_MINWIN_HIDE ? VFCF_HIDEBUTTON : VFCF_MINBUTTON;
}

BOOL VellMinimizeView(HWND frame, VellObject* object) {
    if (!VellIsWindow(frame)) return FALSE;
    // As a system command, so the frame's own procedure sees it as it sees its button.
    USHORT cmd = VellQueryMinWindowAction(object) == VELL_MINWIN_HIDE ? VSC_HIDE : VSC_MINIMIZE;
    VellSendMsg(frame, VM_SYSCOMMAND, VellMpFromShorts(cmd, 0), 0);
    return TRUE;
}

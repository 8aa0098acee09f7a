// Copying a module's menu template into a menu that is being built (a class's additions to the
// object pop-up menu).
#include "host/shell/views.h"
#include "host/ws/menu.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"

namespace {

// The menu to insert into: menu itself, or the submenu of item submenuId found in it or below it.
HWND targetMenu(HWND menu, USHORT submenuId) {
    if (!submenuId) return menu;
    VellMenuItem item{};
    if (!VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(submenuId, TRUE), MPARAM(&item))) return 0;
    return (item.style & VMIS_SUBMENU) ? item.submenu : HWND(0);
}

} // namespace

BOOL VellInsertModuleMenu(HWND menu, HMODULE module, ULONG menuResId, USHORT submenuId, int16_t position) {
    if (!menu || !VellIsWindow(menu)) return FALSE;
    HWND into = targetMenu(menu, submenuId);
    if (!into) return FALSE;
    HWND source = VellLoadMenu(HWND_OBJECT, module, menuResId);
    if (!source) return FALSE;
    // The items move out of the loaded template one by one, first to last; a submenu is removed
    // from the template (not destroyed) and handed over whole with its item.
    int16_t at = position;
    while (VellSendMsg(source, VMM_QUERYITEMCOUNT, 0, 0) > 0) {
        MRESULT id = VellSendMsg(source, VMM_ITEMIDFROMPOSITION, 0, 0);
        VellMenuItem item{};
        if (id == VMIT_ERROR || !VellSendMsg(source, VMM_QUERYITEM, VellMpFromShorts(USHORT(id), FALSE), MPARAM(&item)))
            break;
        char text[256] = "";
        if (!(item.style & VMIS_SEPARATOR))
            VellSendMsg(source, VMM_QUERYITEMTEXT, VellMpFromShorts(item.id, sizeof text), MPARAM(text));
        MRESULT left = (item.style & VMIS_SUBMENU) ? VellSendMsg(source, VMM_REMOVEITEM, VellMpFromShorts(item.id, FALSE), 0)
                                                   : VellSendMsg(source, VMM_DELETEITEMAT, 0, 0);
        if (left == VMIT_ERROR) break;
        item.position = at;
        MRESULT took = VellSendMsg(into, VMM_INSERTITEM, MPARAM(&item), MPARAM((item.style & VMIS_SEPARATOR) ? nullptr : text));
        if (took != VMIT_ERROR && at != VMIT_END) at = int16_t(LONG(took) + 1);
    }
    VellDestroyWindow(source);
    return TRUE;
}

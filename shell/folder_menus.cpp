// The folder's own pop-up menu: what the class adds to it and takes from it, the choices it
// carries out itself, and where the help for its items (and the Group View's) comes from.
#include "host/ws/help.h"
#include "host/ws/menu.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "shell/hooks.h"
#include "host/shell/views.h"
#include "shell/library.h"
#include "resources/ids.h"

namespace {

enum : ULONG {
    EXMENU_OPEN_ADDITIONS = 16900,  // "~Group view", into the Open submenu
    EXMENU_POPUP_ADDITIONS = 16904, // "Create ~group", "Create s~tandard groups"
    EX_GROUP_VIEW_ITEM = 8193,
    EX_FIRST_HELP_ITEM = 16896,
    EX_LAST_HELP_ITEM = 21000,
};

bool isGroupView(HWND window) {
    return window && VellSendMsg(window, VM_NULL, 1, 1) == MRESULT(EX_VIEW_IDENTIFICATION);
}

BOOL showHelp(ULONG panel) { return VellShowHelpPanel(exLib.module, EX_HELP_LIBRARY, panel) == 0 ? TRUE : FALSE; }

} // namespace

ULONG ExVantrel::vellFilterPopupMenu(ULONG flags, HWND owner, BOOL fromContainer) {
    // A Vantrel folder is never copied.
    return VellFolder::vellFilterPopupMenu(flags, owner, fromContainer) & ~VELL_MENU_COPY;
}

BOOL ExVantrel::vellModifyPopupMenu(HWND menu, HWND container, ULONG position) {
    VellInsertModuleMenu(menu, exLib.module, EXMENU_OPEN_ADDITIONS, VELL_MI_OPEN, 0);
    VellInsertModuleMenu(menu, exLib.module, EXMENU_POPUP_ADDITIONS, 0, 0);
    BOOL result = VellFolder::vellModifyPopupMenu(menu, container, position);
    // Raised from a Group View: the view has its own sorting, selecting and refreshing.
    HWND owner = VellQueryWindow(menu, VQW_OWNER);
    HWND ownersOwner = owner ? VellQueryWindow(owner, VQW_OWNER) : 0;
    HWND containerFrame = container ? VellQueryWindow(container, VQW_PARENT) : 0;
    if (isGroupView(ownersOwner) || isGroupView(owner) || isGroupView(containerFrame))
        for (USHORT id : {VELL_MI_SORT, VELL_MI_ARRANGE, VELL_MI_SELECT, VELL_MI_REFRESH})
            VellSendMsg(menu, VMM_DELETEITEM, VellMpFromShorts(id, TRUE), 0);
    return result;
}

BOOL ExVantrel::vellMenuItemSelected(HWND frame, ULONG menuId) {
    switch (menuId) {
    case EX_VIEW_GROUP:
    case EX_GROUP_VIEW_ITEM:
        return vellOpen(0, EX_VIEW_GROUP, 0) ? TRUE : FALSE;
    case EXCMD_STANDARD_GROUPS:
        ExStartStandardGroups(this);
        return TRUE;
    case EXCMD_CREATE_GROUP:
        return exAddGroupAfter(nullptr, nullptr) ? TRUE : FALSE;
    default:
        return VellFolder::vellMenuItemSelected(frame, menuId);
    }
}

BOOL ExVantrel::vellMenuItemHelpSelected(ULONG menuId) {
    BOOL shown;
    switch (menuId) {
    case EXCMD_REFRESH:
        shown = VellFolder::vellMenuItemHelpSelected(VELL_MI_REFRESH);
        break;
    case EXCMD_SELECT_ALL:
        shown = VellFolder::vellMenuItemHelpSelected(VELL_MI_SELECTALL);
        break;
    case EXCMD_DESELECT_ALL:
        shown = VellFolder::vellMenuItemHelpSelected(VELL_MI_DESELECTALL);
        break;
    case EXCMD_SORT_GROUPS:
    case EXID_HIDE_ON_OPEN_ITEM:
    case EXCMD_SORT_CONTENTS:
        shown = showHelp(EXHELP_VIEW_MENU);
        break;
    default:
        shown = menuId >= EX_FIRST_HELP_ITEM && menuId <= EX_LAST_HELP_ITEM
                    ? showHelp(menuId)
                    : VellFolder::vellMenuItemHelpSelected(menuId);
        break;
    }
    return shown ? TRUE : showHelp(EXHELP_CLASS);
}

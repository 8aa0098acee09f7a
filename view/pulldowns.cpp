// The menu bar's pull-downs that are made as they open: "~Selected" (the group menu of the selected
// groups, or a copy of the host's pop-up menu for the selected objects) and "~Folder" (a copy of
// the host's pop-up menu for the folder, made once), and the initialisation of the view's menus.
#include "host/shell/views.h"
#include "host/ws/menu.h"
#include "model/support.h"
#include "view/group_view.h"

namespace {

// Host items left out of the "~Folder" pull-down (the view has its own refresh, select and sort),
// ended by 0: window submenu, refresh, select, sort, arrange, close.
const USHORT FOLDER_EXCLUSIONS[] = {VELL_MI_WINDOW, VELL_MI_REFRESH, VELL_MI_SELECT, VELL_MI_SORT, VELL_MI_ARRANGE,
                                    VELL_MI_CLOSE, 0};

VellRecordCore* firstSelected(HWND pane) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED));
}

MRESULT previous(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellWndProc proc = exView.previousFrameProc ? exView.previousFrameProc : exView.frameClassProc;
    return proc ? VellCallProc(proc, frame, msg, mp1, mp2) : 0;
}

// The pull-down's window becomes `menu`; the one it had goes.
void replacePulldown(HWND bar, VellMenuItem item, HWND menu) {
    if (!menu) return;
    HWND old = item.submenu;
    item.style |= VMIS_SUBMENU;
    item.submenu = menu;
    VellSendMsg(bar, VMM_SETITEM, VellMpFromShorts(item.id, FALSE), MPARAM(&item));
    if (old && old != menu) VellDestroyWindow(old);
}

// Asks the host for its pop-up menu, as the contents pane's context-menu request would; ExInitMenu
// copies it into the pull-down while the host builds it.
void askHostMenu(HWND frame, ExViewState* view, VellRecordCore* record) {
    previous(frame, VM_CONTROL, VellMpFromShorts(USHORT(VFID_CLIENT), VCN_CONTEXTMENU), MPARAM(record));
    // A host that made no menu leaves nothing to copy: a later pop-up of its own must show.
    view->fillSelectedPending = FALSE;
    view->fillFolderPending = FALSE;
    view->pulldownToRefill = 0;
}

} // namespace

void ExPreparePulldown(HWND frame, ExViewState* view, HWND bar, ULONG position) {
    MRESULT id = VellSendMsg(bar, VMM_ITEMIDFROMPOSITION, MPARAM(position), 0);
    VellMenuItem item{};
    if (id == VMIT_ERROR || !VellSendMsg(bar, VMM_QUERYITEM, VellMpFromShorts(USHORT(id), FALSE), MPARAM(&item)))
        return;
    if (item.id == EXMENU_SELECTED_PULLDOWN) {
        view->menuRecord = nullptr;
        VellRecordCore* g = firstSelected(view->groupPane);
        VellRecordCore* o = firstSelected(view->contentsPane);
        if (g && (view->lastFocusedPane == view->groupPane || !o)) {
            view->menuRecord = g;
            ExGroupSourceEmphasis(frame, g, TRUE);
            replacePulldown(bar, item, ExBuildGroupMenu(view->folder, EXMENU_GROUP_RECORD, bar, view->groupPane,
                                                        view->contentsPane, g, FALSE));
        } else if (o && (view->lastFocusedPane == view->contentsPane || !g)) {
            view->fillSelectedPending = TRUE;
            view->pulldownToRefill = item.submenu;
            ExContentsSourceEmphasis(frame, TRUE, TRUE);
            askHostMenu(frame, view, o);
        } else {
            replacePulldown(bar, item, ExCreateMenu(frame, EXMENU_NOTHING_SELECTED, TRUE));
        }
    } else if (item.id == EXMENU_FOLDER_PULLDOWN) {
        view->menuRecord = nullptr;
        ExContentsSourceEmphasis(frame, FALSE, TRUE);
        if (item.submenu && VellSendMsg(item.submenu, VMM_QUERYITEMCOUNT, 0, 0) == 1) {
            view->fillFolderPending = TRUE;
            view->pulldownToRefill = item.submenu;
            askHostMenu(frame, view, nullptr);
        }
    }
}

BOOL ExInitMenu(HWND frame, ExViewState* view, HWND menu, ULONG id) {
    switch (id) {
    case EXMENU_NOTHING_SELECTED:
        VellSendMsg(menu, VMM_SETITEMATTR, VellMpFromShorts(EXCMD_NOTHING_SELECTED, TRUE),
                    VellMpFromShorts(VMIA_DISABLED, VMIA_DISABLED));
        return TRUE;
    case EXMENU_VIEW_PULLDOWN:
        VellSendMsg(menu, VMM_SETITEMATTR, VellMpFromShorts(EXID_HIDE_ON_OPEN_ITEM, TRUE),
                    VellMpFromShorts(VMIA_CHECKED, view->folder->exQueryHideOnOpen() ? VMIA_CHECKED : 0));
        return TRUE;
    case VELL_MENU_OBJECTPOPUP:
        if (view->fillSelectedPending || view->fillFolderPending) {
            HWND bar = VellWindowFromId(frame, VFID_MENU);
            ExHidePopup(menu);
            if (view->fillFolderPending) {
                HWND copy = ExCopyMenu(menu, bar, EXMENU_FOLDER_COPY, FOLDER_EXCLUSIONS, view->pulldownToRefill);
                ExTidyMenuSeparators(copy);
            } else {
                ExCopyMenu(menu, bar, EXMENU_SELECTED_COPY, nullptr, view->pulldownToRefill);
            }
            view->pulldownToRefill = 0;
            view->fillSelectedPending = FALSE;
            view->fillFolderPending = FALSE;
        }
        return TRUE;
    case EXMENU_SELECTED_COPY:
    case EXMENU_FOLDER_COPY:
        // The menu bar's owner needs no protection here while a copy initialises.
        return TRUE;
    default:
        return FALSE;
    }
}

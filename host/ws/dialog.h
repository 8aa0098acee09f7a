#pragma once
// Dialogs: a top-level window of class VC_DIALOG with controls made from a template of a module's
// resources (host/ws/resource.h). The caller's dialog procedure is installed on it; it passes what
// it does not handle to VellDefDlgProc. The dialog runs modally with VellProcessDlg until something
// calls VellDismissDlg, which ends the run with a result. On a display the dialog's peer is a
// QDialog, modal to the whole program while it runs.
//
// Default handling (VellDefDlgProc): VM_COMMAND from a push button or the keyboard dismisses the
// dialog with the command id; VM_CLOSE (the title bar's close button, the window menu) sends
// VM_COMMAND VDID_CANCEL; Enter presses the default push button, Escape sends VM_COMMAND
// VDID_CANCEL, Tab and Shift+Tab move the focus along the controls with VWS_TABSTOP.
//
// Messages 0x0500-0x051F (of the 0x0500-0x05FF range of dialogs and message boxes).
#include "host/sys/module.h"
#include "host/ws/types.h"

#define VC_DIALOG "Vell.Dialog"

// Command ids of the standard buttons.
enum : ULONG {
    VDID_OK = 1,
    VDID_CANCEL = 2,
    VDID_ERROR = 0xFFFF, // what VellProcessDlg answers for a window that is not a dialog
};

enum : ULONG {
    // The dialog and its controls exist, before it is shown. mp1: the control that would get the
    // focus (the first with VWS_TABSTOP, else the first control); mp2: the creation parameter given
    // to VellLoadDlg. Result: TRUE when the procedure set the focus itself.
    VM_INITDLG = 0x0500,
};

// Loads dialog template id of the module: the dialog (a child of parent, usually HWND_DESKTOP,
// owned by owner) with its controls, at the template's position and size converted from dialog
// units. Installs dlgProc (NULL = VellDefDlgProc alone) and sends it VM_INITDLG. The dialog is not
// shown yet. 0 when the module has no such template (VWSERR_NOT_FOUND) or a control's class is
// unknown.
HWND VellLoadDlg(HWND parent, HWND owner, VellWndProc dlgProc, HMODULE module, ULONG id, void* createParam);
// Shows the dialog and runs it modally (pumping the calling thread's messages) until it is
// dismissed; returns the result it was dismissed with. The dialog is hidden, not destroyed. A
// VM_QUIT taken meanwhile ends the run with VDID_CANCEL and is posted again for the caller's loop.
ULONG VellProcessDlg(HWND dlg);
// Ends VellProcessDlg with the result (also before it runs: it then returns at once). FALSE for a
// window that is not a dialog.
BOOL VellDismissDlg(HWND dlg, ULONG result);
// VellLoadDlg, VellProcessDlg and VellDestroyWindow in one; VDID_ERROR when the dialog cannot load.
ULONG VellDlgBox(HWND parent, HWND owner, VellWndProc dlgProc, HMODULE module, ULONG id, void* createParam);
// The default dialog procedure, for the end of a dialog procedure's chain.
MRESULT VellDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Controls by id.
BOOL VellSetDlgItemText(HWND dlg, ULONG id, const char* text);
ULONG VellQueryDlgItemText(HWND dlg, ULONG id, ULONG size, char* buffer);
MRESULT VellSendDlgItemMsg(HWND dlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);

// The size in pixels of dialog units: a horizontal unit is a quarter of the dialog font's average
// character width, a vertical unit an eighth of its height.
BOOL VellMapDlgPoints(LONG* x, LONG* y);

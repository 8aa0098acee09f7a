// The dialog: start-up's default folder, centring, and the dialog procedure.
#include "installer/dialog.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "host/errors.h"
#include "host/sys/module.h"
#include "host/ws/button.h"
#include "host/ws/dialog.h"
#include "host/ws/messages.h"
#include "host/ws/msgbox.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"

namespace vantrelinst {

namespace {

// Runs the installer's modal dialog and carries its choices to the install and uninstall routines.
// The start-up search yields a default folder and whether the module loads by name; the dialog
// procedure reads both from the context when it fills its controls. That context is kept in the
// window's user word, so it must outlive the dialog. Its prompter shows the message boxes and the
// wait pointer.
constexpr ULONG kMaxFolder = 260;

// Cuts at the last slash: "/opt/app/a.so" gives "/opt/app". A name without a slash, or a file
// directly under the root, gives an empty string.
std::string folderOf(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Usable only once VM_INITDLG has stored the pointer in the user word.
DialogContext* contextOf(HWND dlg) { return static_cast<DialogContext*>(VellQueryWindowPtr(dlg, VWW_USER)); }

void enableUninstall(HWND dlg) { VellEnableWindow(VellWindowFromId(dlg, kIdUninstall), IsClassRegistered()); }

void install(HWND dlg, DialogContext* ctx) {
    HWND entry = VellWindowFromId(dlg, kIdFolder);
    std::string folder(VellQueryWindowTextLength(entry), '\0');
    // The size passed counts the terminating zero: for a text of 4 characters it is 5, and the
    // zero lands on the string's own terminator.
    VellQueryWindowText(entry, ULONG(folder.size() + 1), folder.data());
    bool byName = VellSendDlgItemMsg(dlg, kIdUseLibraryPath, VBM_QUERYCHECK, 0, 0) != 0;
    std::string library = byName ? kModuleName : LibraryInFolder(folder);
    // The dialog closes only when Install succeeds; otherwise it stays open with the user's
    // entries intact.
    if (Install(*ctx->prompter, dlg, library)) VellDismissDlg(dlg, kIdInstall);
}

} // namespace

ULONG BoxPrompter::show(HWND owner, Msg m, const std::string& text) {
    const MessageForm& form = messageForm(m);
    VellMsgBox box;
    box.parent = HWND_DESKTOP;
    box.owner = owner;
    box.caption = kCaption;
    box.text = text.c_str();
    box.id = 0;
    box.buttons = form.buttons;
    box.icon = form.icon;
    box.defaultButton = form.defaultButton;
    box.movable = TRUE;
    return VellShowMessageBox(&box);
}

void BoxPrompter::busy(bool on) { VellSetPointer(VellQuerySysPointer(on ? VSPTR_WAIT : VSPTR_ARROW)); }

Startup FindDefaultFolder() {
    Startup s;
    HMODULE module = nullptr;
    if (VellLoadModule(nullptr, 0, kModuleName, &module) == VELL_OK) {
        s.foundOnLibraryPath = true;
        char name[kMaxFolder];
        // The name is copied out before the module is freed. If the query fails, the folder stays
        // empty although the module counts as found.
        if (VellQueryModuleName(module, sizeof name, name) == VELL_OK) s.defaultFolder = folderOf(name);
        VellFreeModule(module);
        return s;
    }
    // Not on the library path: start from the folder of the host's own libraries (this program is
    // linked against the window system's, so it is there already).
    Dl_info info;
    char real[PATH_MAX];
    // The limit applies to the whole resolved path, file name included: 259 characters pass, 260
    // leave the folder empty.
    if (dladdr(reinterpret_cast<void*>(&VellShowMessageBox), &info) && info.dli_fname &&
        realpath(info.dli_fname, real) && std::string(real).size() < kMaxFolder)
        s.defaultFolder = folderOf(real);
    return s;
}

void CentreWindow(HWND hwnd) {
    VellSwp swp;
    if (!VellQueryWindowPos(hwnd, &swp)) return;
    // A 400 wide window on a 1920 wide screen gets x = 760; one wider than the screen gets a
    // negative x.
    LONG x = (VellQuerySysValue(VSV_CXSCREEN) - swp.cx) / 2;
    LONG y = (VellQuerySysValue(VSV_CYSCREEN) - swp.cy) / 2;
    // Activating gives the window the focus; the control the dialog procedure chose keeps it.
    HWND focus = VellQueryFocus();
    VellSetWindowPos(hwnd, VHWND_TOP, x, y, 0, 0, VSWP_MOVE | VSWP_ZORDER | VSWP_ACTIVATE);
    // Focus is put back only if it was on a descendant of this window and activation moved it.
    if (focus && focus != hwnd && VellIsChild(focus, hwnd) && VellQueryFocus() != focus) VellSetFocus(focus);
}

MRESULT InstallerDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_INITDLG: {
        auto* ctx = reinterpret_cast<DialogContext*>(mp2);
        VellSetWindowPtr(dlg, VWW_USER, ctx);
        VellSetDlgItemText(dlg, kIdFolder, ctx->startup->defaultFolder.c_str());
        VellSetFocus(VellWindowFromId(dlg, kIdFolder));
        enableUninstall(dlg);
        VellEnableWindow(VellWindowFromId(dlg, kIdUseLibraryPath), ctx->startup->foundOnLibraryPath);
        return TRUE; // the focus is set
    }
    case VM_CONTROL:
        if (VellMpLoShort(mp1) == kIdUseLibraryPath && VellMpHiShort(mp1) == VBN_CLICKED) {
            bool byName = VellSendDlgItemMsg(dlg, kIdUseLibraryPath, VBM_QUERYCHECK, 0, 0) != 0;
            VellEnableWindow(VellWindowFromId(dlg, kIdFolder), !byName);
        }
        return 0;
    case VM_CLOSE:
        VellDismissDlg(dlg, kIdCancel);
        return 0;
    case VM_COMMAND:
        switch (VellMpLoShort(mp1)) {
        case kIdInstall:
            install(dlg, contextOf(dlg));
            break;
        case kIdCancel:
            VellDismissDlg(dlg, kIdCancel);
            break;
        case kIdUninstall:
            Uninstall(*contextOf(dlg)->prompter, dlg);
            // Asks for the registration state again, so the button stays enabled if the class is
            // still registered.
            enableUninstall(dlg);
            break;
        default:
            break;
        }
        return 0;
    default:
        return VellDefDlgProc(dlg, msg, mp1, mp2);
    }
}

ULONG RunInstallerDialog(DialogContext* context) {
    HWND dlg = VellLoadDlg(HWND_DESKTOP, 0, InstallerDlgProc, nullptr, kDialogId, context);
    if (!dlg) return VDID_ERROR;
    CentreWindow(dlg);
    ULONG result = VellProcessDlg(dlg);
    // Dismissing only ends VellProcessDlg with the button's id; the window is destroyed here.
    VellDestroyWindow(dlg);
    return result;
}

} // namespace vantrelinst

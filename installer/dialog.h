#pragma once
// The installer's dialog (dialog 100 of the program's own resources): the folder of the class
// library, the check box that takes it from the library path instead, and Install, Uninstall and
// Cancel.
#include <string>

#include "host/ws/types.h"
#include "installer/installer.h"

namespace vantrelinst {

// Control ids of dialog 100.
enum : ULONG {
    kDialogId = 100,
    kIdInstall = 1,
    kIdCancel = 2,
    kIdUninstall = 101,
    kIdFolder = 102,
    kIdUseLibraryPath = 103,
};

// Found once at start-up.
struct Startup {
    std::string defaultFolder; // where the class library was found, else the host's libraries
    bool foundOnLibraryPath = false; // "VANTREL" loads by name (VELL_LIBPATH, the install's folder)
};
Startup FindDefaultFolder();

// What the dialog procedure is given as its creation parameter.
struct DialogContext {
    const Startup* startup;
    Prompter* prompter;
};
MRESULT InstallerDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2);

// Moves the window to the middle of the screen, on top, and activates it.
void CentreWindow(HWND hwnd);

// Loads dialog 100 from the program's own resources (module NULL) with the context, centres it
// and runs it until it is dismissed; the result (1 installed, 2 cancelled or closed; VDID_ERROR
// when the dialog cannot be loaded). The dialog is destroyed afterwards.
ULONG RunInstallerDialog(DialogContext* context);

} // namespace vantrelinst

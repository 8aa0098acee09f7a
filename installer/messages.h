#pragma once
// Every message of the installer: its text, buttons, icon and default button, in one table. The
// texts are the installer's own and are shown exactly as written here, in the dialog's message
// boxes and (headless) on standard error. "%s" takes the library (a path or the module name
// "VANTREL"); the load failure takes the host's result code twice.
#include "host/ws/msgbox.h"

namespace vantrelinst {

enum class Msg {
    ConfirmInstall,   // %s: the library; Yes goes on
    DllNotFound,      // %s: the library
    PathNotValid,     // %s: the library's folder (the text before its last '/')
    DllCorrupted,     // %s: the library
    LoadFailed,       // %u: the host's result code of the load (the loader's reason goes to standard error)
    RegisterFailed,
    CreateFailed,
    Created,
    ConfirmUninstall, // No is the default
    DeregisterFailed,
    Uninstalled,
};

struct MessageForm {
    const char* format;
    VellMbButtons buttons;
    VellMbIcon icon;
    ULONG defaultButton; // 1-based in the button set
};

// The caption of every box.
inline constexpr const char* kCaption = "Vantrel - Installation";

inline const MessageForm& messageForm(Msg m) {
    static const MessageForm table[] = {
        {"About to install Vantrel using DLL '%s'.  Continue?", VELL_MB_YES_NO, VELL_MB_ICON_QUESTION, 1},
        {"Vantrel DLL '%s' not found.", VELL_MB_ENTER, VELL_MB_ICON_ERROR, 1},
        {"Path '%s' is not valid.", VELL_MB_ENTER, VELL_MB_ICON_ERROR, 1},
        {"Vantrel DLL '%s' is corrupted.  Verify you downloaded it correctly and try again.", VELL_MB_ENTER,
         VELL_MB_ICON_ERROR, 1},
        {"Loading the library failed with a return code of %u.  The reason is written to standard error.",
         VELL_MB_ENTER, VELL_MB_ICON_ERROR, 1},
        {"Unable to register Vantrel class.", VELL_MB_ENTER, VELL_MB_ICON_ERROR, 1},
        {"Unable to create Vantrel.", VELL_MB_ENTER, VELL_MB_ICON_ERROR, 1},
        {"Vantrel created.", VELL_MB_ENTER, VELL_MB_ICON_NONE, 1},
        {"About to uninstall.  Be certain that all instances of the Vantrel are deleted before choosing Yes "
         "to continue.",
         VELL_MB_YES_NO, VELL_MB_ICON_WARNING, 2},
        {"Unable to deregister Vantrel.", VELL_MB_ENTER, VELL_MB_ICON_ERROR, 1},
        {"Successfully uninstalled.", VELL_MB_ENTER, VELL_MB_ICON_NONE, 1},
    };
    return table[static_cast<int>(m)];
}

} // namespace vantrelinst

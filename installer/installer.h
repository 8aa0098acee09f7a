#pragma once
// The installer's routines: install the class library (register ExVantrel with the running shell,
// create the folder "Vantrel" on the desktop with its standard groups), uninstall it again, and the
// two queries behind the dialog. Every request to the shell goes through the host client API
// (host/client.h); the installer never links the class library, it only loads it to find and check
// it. The dialog (dialog.h) and the command line (headless.h) run the same routines and differ only
// in their Prompter.
#include <string>

#include "host/ws/types.h"
#include "installer/messages.h"

namespace vantrelinst {

inline constexpr const char* kClassName = "ExVantrel";   // registered, created, enumerated, removed
inline constexpr const char* kModuleName = "VANTREL";    // the class library found on the library path
inline constexpr const char* kFileName = "VANTREL.DLL";  // appended to the folder the user names
inline constexpr const char* kFolderTitle = "Vantrel";
inline constexpr const char* kFolderSetup = "OBJECTID=<VANTREL>;";
inline constexpr const char* kFolderId = "<VANTREL>";
inline constexpr const char* kFolderLocation = "<VELL_DESKTOP>";
inline constexpr const char* kStandardGroupsSetup = "CREATESTANDARDGROUPS=YES";

// How the routines reach the user.
class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows message m with its text (formatted from the table of messages.h) and returns the
    // button pressed (VELL_MBID_*). owner: the window the box belongs to (0 without one).
    virtual ULONG show(HWND owner, Msg m, const std::string& text) = 0;
    // Why a request failed, as the host put it (a line beside a message that does not say it),
    // on standard error for both prompters: the load failure's box sends the user there.
    virtual void detail(const std::string& why);
    // The wait pointer while the shell works, off again after.
    virtual void busy(bool /*on*/) {}
};

// The dialog's prompter: message boxes with the desktop as parent and the owner given, caption
// "Vantrel - Installation", id 0, movable.
class BoxPrompter : public Prompter {
public:
    ULONG show(HWND owner, Msg m, const std::string& text) override;
    void busy(bool on) override;
};

// The library file in a folder the user typed: the folder and "VANTREL.DLL", with one '/' between
// them unless the folder ends with one already (an empty folder gives "/VANTREL.DLL"). The case
// stays as typed: file names on this host are case-sensitive.
std::string LibraryInFolder(const std::string& folder);

// Asks, loads the library (a path or the module name "VANTREL") to check it, registers the class
// with it, creates or updates the folder and has a new folder make its standard groups. TRUE when
// the folder was created (or updated); every failure was shown through p.
bool Install(Prompter& p, HWND owner, const std::string& library);
// Asks, removes the class's profile data, destroys its templates and deregisters it. TRUE when the
// class was deregistered.
bool Uninstall(Prompter& p, HWND owner);
// TRUE when the shell lists ExVantrel among its classes (FALSE when the list cannot be had).
bool IsClassRegistered();
// Destroys every object the host lists as a template of ExVantrel (key "ExVantrel:<handle>" of the
// profile application "DREX_Vell:Templates"). Silent: failures are skipped.
void DestroyClassTemplates();

// The text of a message with its argument.
std::string FormatMessage(Msg m, const std::string& arg);
std::string FormatMessage(Msg m, unsigned code);

// Frees the libraries Install loaded (they stay loaded until the installer ends).
void FreeLoadedLibraries();

} // namespace vantrelinst

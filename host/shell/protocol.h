#pragma once
// The shell's D-Bus protocol: everything the service (vell/shell/service.cpp) and its clients
// (vell/shell/client.cpp, scripts with gdbus or busctl) agree on. The service's exported methods
// must match the table below; a test introspects a running shell and compares.
//
// Naming objects. Every "object" or "folder" argument is text: a handle in hexadecimal ("0x1A2B"
// or "1A2B", one to eight digits), an object id ("<VELL_DESKTOP>") or a full path. Whatever the
// form, the object must lie inside the desktop or be one of the shell's standard folders (see
// docs/decisions.md, "Where requests may reach"); anything else is refused as ObjectNotFound.
//
// Answers. A method either replies with the out arguments below or fails with a D-Bus error named
// kErrorPrefix + one of kErrors' names, whose message is one line saying what was wrong.
#include <cstddef>

#include "host/client.h"
#include "host/errors.h"
#include "host/objects/class.h"

namespace vell::protocol {

// Bus name: kBusNamePrefix + the first 16 hexadecimal digits (lower case) of the SHA-1 of the
// canonical path of VELL_HOME, so shells of different homes run side by side on one bus and two
// spellings of one home meet on one name.
inline constexpr char kBusNamePrefix[] = "io.vell.Shell.h";
inline constexpr int kBusNameHashDigits = 16;
// The shell of the default home (VELL_HOME unset: $XDG_DATA_HOME/vell, else ~/.local/share/vell)
// owns this name as well; the session service file names it, so other programs start that shell
// by bus activation.
inline constexpr char kDefaultBusName[] = "io.vell.Shell";
inline constexpr char kObjectPath[] = "/io/vell/Shell";
inline constexpr char kInterface[] = "io.vell.Shell";
inline constexpr char kErrorPrefix[] = "io.vell.Shell.Error.";

// --- methods -------------------------------------------------------------------------------------
// name, in signature, out signature (D-Bus type codes).
struct Method {
    const char* name;
    const char* in;
    const char* out;
};

// in: class name, module (a name on VELL_LIBPATH or a path). The shell checks the module's export
// and builds the class before it keeps the registration. out: nothing.
inline constexpr Method kRegisterClass{"RegisterClass", "ss", ""};
// in: class name. out: nothing.
inline constexpr Method kDeregisterClass{"DeregisterClass", "s", ""};
// in: nothing. out: array of (class name, module).
inline constexpr Method kListClasses{"ListClasses", "", "a(ss)"};
// in: class, title, setup string, location (a folder), option (kCreateFail, kCreateReplace,
// kCreateUpdate for an object id that exists already). out: the new (or updated) object's handle.
inline constexpr Method kCreateObject{"CreateObject", "ssssu", "u"};
// in: object, setup string. out: the object's answer (TRUE when it applied everything asked),
// then the keywords its setup hook refused, in the order refused (empty when it names none).
inline constexpr Method kSetObjectData{"SetObjectData", "ss", "bas"};
// in: object. out: nothing. The desktop is never destroyed.
inline constexpr Method kDestroyObject{"DestroyObject", "s", ""};
// in: object. out: handle, class, title, folder's handle (0 for the desktop), path ("" for
// abstract objects).
inline constexpr Method kQueryObject{"QueryObject", "s", "ussus"};
// in: folder (populated first). out: array of (handle, class, title) in the folder's order.
inline constexpr Method kListContents{"ListContents", "s", "a(uss)"};
// in: object, view ("DEFAULT", "CONTENTS", "ICON", "SETTINGS", "HELP", "RUNNING", "TREE",
// "DETAILS", "PROMPT", a view id in decimal or 0x-hexadecimal, or "" for the default view).
// out: the frame window of the view (0 when the object opened in a program of its own).
inline constexpr Method kOpenView{"OpenView", "ss", "u"};
// in: object, target folder. out: the copy's handle.
inline constexpr Method kCopyObject{"CopyObject", "ss", "u"};
// in: object, target folder. out: the object's handle (a move keeps it).
inline constexpr Method kMoveObject{"MoveObject", "ss", "u"};
// in: object, target folder. out: the shadow's handle.
inline constexpr Method kCreateShadow{"CreateShadow", "ss", "u"};
// in: template object, target folder, title ("" keeps the template's). out: the new object's
// handle.
inline constexpr Method kCreateFromTemplate{"CreateFromTemplate", "sss", "u"};

// in: nothing. out: nothing, once every change answered before the call is saved (the deferred
// saves the shell otherwise writes a little later, 300 ms, are written now). A change a
// script saw answered is then in the profile and the folders' attributes: a kill of the shell from
// here on loses none of it.
inline constexpr Method kFlush{"Flush", "", ""};

inline constexpr const Method* kMethods[] = {
    &kRegisterClass, &kDeregisterClass, &kListClasses, &kCreateObject, &kSetObjectData,
    &kDestroyObject, &kQueryObject,     &kListContents, &kOpenView,     &kCopyObject,
    &kMoveObject,    &kCreateShadow,    &kCreateFromTemplate, &kFlush,
};

// CreateObject's option.
inline constexpr unsigned kCreateFail = 0;
inline constexpr unsigned kCreateReplace = 1;
inline constexpr unsigned kCreateUpdate = 2;

// --- limits --------------------------------------------------------------------------------------
// Longest texts the shell accepts; longer ones are refused as InvalidParameter.
inline constexpr size_t kMaxSetup = 64 * 1024; // setup strings
inline constexpr size_t kMaxName = 1024;       // class names, titles, view names
inline constexpr size_t kMaxObject = 4096;     // object names (handle text, id, path) and modules

// Time. The shell answers Timeout when a request runs longer than its limit: kRequestTimeLimitMs,
// or kRequestTimeLimitVariable (milliseconds) in the shell's environment. The request may still
// complete. Clients wait kClientMarginMs longer than the limit, so the shell's own answer arrives
// before their call gives up.
inline constexpr long kRequestTimeLimitMs = 20000;
inline constexpr char kRequestTimeLimitVariable[] = "VELL_SHELL_REQUEST_TIMEOUT_MS";
inline constexpr long kClientMarginMs = 5000;

// --- errors --------------------------------------------------------------------------------------
// D-Bus error kErrorPrefix + name for each host code; a code not listed travels as "Failed".
struct Error {
    APIRET code;
    const char* name;
};
inline constexpr Error kErrors[] = {
    {VELLERR_INVALID_HANDLE, "InvalidHandle"},
    {VELLERR_INVALID_PARAMETER, "InvalidParameter"}, // an argument of the wrong form or length
    {VELLERR_NO_MEMORY, "NoMemory"},
    {VELLERR_TIMEOUT, "Timeout"}, // the request ran past the time limit, or a folder stayed busy
    {VELLERR_FILE_NOT_FOUND, "FileNotFound"},
    {VELLERR_PATH_NOT_FOUND, "PathNotFound"},
    {VELLERR_BAD_FORMAT, "BadFormat"},
    {VELLERR_ALREADY_EXISTS, "AlreadyExists"}, // no free name in the target folder
    {VELLERR_NOT_FOUND, "NotFound"},
    {VELLERR_IO, "IO"}, // the disk or the profile failed
    {VELLERR_CLASS_NOT_FOUND, "ClassNotFound"},
    {VELLERR_CLASS_BAD_VERSION, "ClassBadVersion"},
    {VELLERR_CLASS_NO_EXPORT, "ClassNoExport"}, // the module lacks <Class>NewClass
    {VELLERR_CLASS_MODULE, "ClassModule"},      // the module is missing, unreadable or not a library
    {VELLERR_CLASS_REGISTERED, "ClassRegistered"},
    {VELLERR_CLASS_NOT_REGISTERED, "ClassNotRegistered"},
    {VELLERR_OBJECT_NOT_FOUND, "ObjectNotFound"}, // names nothing, or lies outside what requests reach
    {VELLERR_OBJECT_EXISTS, "ObjectExists"},      // CreateObject with kCreateFail and a taken object id
    {VELLERR_BAD_TITLE, "BadTitle"},
    {VELLERR_NOT_ALLOWED, "NotAllowed"}, // the object's style or the location rule forbids it
    {VELLERR_MODEL_INACTIVE, "ModelInactive"},
    {VELLERR_SHELL_FAILED, "Failed"}, // a fault or exception ended the request
};

} // namespace vell::protocol

#pragma once
// The host client API: what a program other than the shell (the installer, the vell client,
// scripts in C++) asks of the running shell, as plain calls. Each call reaches the shell of the
// current VELL_HOME over the session bus and returns the host's answer: a handle, a BOOL, a count.
// A failed call returns 0 / FALSE and leaves its code and a one-line text for the calling thread
// (VellClientLastError); a successful call sets the code to VELL_OK.
//
// Objects are named by text as the shell names them: a handle in hexadecimal ("0x1A2B" or
// "1A2B"), an object id ("<VELL_DESKTOP>") or the full path of a file-system object.
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/objects/model.h"
#include "host/types.h"

// Codes of the client side (beside those of host/errors.h and host/objects/class.h).
enum : APIRET {
    VELLERR_NO_SHELL = 120,     // no session bus, or no shell serves this VELL_HOME
    VELLERR_SHELL_FAILED = 121, // the shell could not carry the request out (a fault, no reply)
};

// The code of the calling thread's last call, and its text ("" after success).
APIRET VellClientLastError();
const char* VellClientErrorText();

// The bus name of the shell this process talks to (for messages and for gdbus users).
std::string VellClientBusName();
// TRUE when a shell answers a bare ping on the bus (the transport only; no request runs).
BOOL VellClientPing();

// --- classes ---------------------------------------------------------------------------------------
// The shell loads the module and builds the class before it keeps the registration.
BOOL VellClientRegisterClass(const char* className, const char* module);
BOOL VellClientDeregisterClass(const char* className);
// As VellEnumClasses: a chain of entries in the caller's buffer; buffer NULL or too small asks the
// size (*size gets the bytes needed, the answer is FALSE with VELLERR_BUFFER_OVERFLOW).
BOOL VellClientEnumClasses(void* buffer, ULONG* size);
struct VellClientClass {
    std::string className;
    std::string module;
};
BOOL VellClientListClasses(std::vector<VellClientClass>* out);

// --- objects ---------------------------------------------------------------------------------------
// option: VELL_CO_FAILIFEXISTS, VELL_CO_REPLACEIFEXISTS or VELL_CO_UPDATEIFEXISTS. location names
// a folder (usually "<VELL_DESKTOP>"). The new (or updated) object's handle, 0 on failure.
HOBJECT VellClientCreateObject(const char* className, const char* title, const char* setupString,
                               const char* location, ULONG option);
// The vellSetup hook's answer. FALSE with VellClientLastError() == VELL_OK means the hook said
// FALSE; any other code means the setup string never reached the object. refused (may be NULL)
// receives the keywords the object named as refused (host/objects/setup_report.h).
BOOL VellClientSetObjectData(const char* object, const char* setupString, std::vector<std::string>* refused = nullptr);
BOOL VellClientSetObjectData(HOBJECT handle, const char* setupString);
// Returns once the shell has saved every change it answered before (protocol::kFlush).
BOOL VellClientFlush();
BOOL VellClientDestroyObject(const char* object);
BOOL VellClientDestroyObject(HOBJECT handle);

// Copy, move or shadow an object into a folder, or create a new object from a template there
// (title NULL or "" keeps the template's). The new object's handle (a move keeps the object's
// own), 0 on failure.
HOBJECT VellClientCopyObject(const char* object, const char* folder);
HOBJECT VellClientMoveObject(const char* object, const char* folder);
HOBJECT VellClientCreateShadow(const char* object, const char* folder);
HOBJECT VellClientCreateFromTemplate(const char* templ, const char* folder, const char* title);

struct VellClientObjectInfo {
    HOBJECT handle = 0;
    std::string className;
    std::string title;
    HOBJECT folder = 0; // 0 for the desktop
    std::string path;   // file-system objects; "" for abstract objects
};
BOOL VellClientQueryObject(const char* object, VellClientObjectInfo* out);
// The handle an object name stands for, 0 when it names nothing.
HOBJECT VellClientQueryObjectHandle(const char* object);

struct VellClientContent {
    HOBJECT handle = 0;
    std::string className;
    std::string title;
};
// Populates the folder first, then lists its objects in the folder's order.
BOOL VellClientListContents(const char* folder, std::vector<VellClientContent>* out);

// Opens a view ("DEFAULT", "CONTENTS", "SETTINGS", "RUNNING", "TREE", "DETAILS" or a view id in
// decimal or 0x-hexadecimal; NULL or "" for the default view) on the shell's window thread.
// *frame (may be NULL) receives the view's frame window, 0 when the object opened in another program.
BOOL VellClientOpenView(const char* object, const char* view, HWND* frame);

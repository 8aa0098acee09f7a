#pragma once
// The object model's life in a process, the class registry, the profile tables of the shell and
// the operations by handle that other programs reach (through the shell's D-Bus service).
#include "host/objects/classes.h"

// Starts the object model: the class manager with the host classes, the profile tables, the
// desktop folder and the saver thread. home NULL means VellHomeDir(). Idempotent.
APIRET VellObjectModelInit(const char* home);
// Stops it: pending deferred saves are written, every object is uninitialised and freed, the saver
// thread ends. Class objects stay (they live for the process). The model can be started again.
void VellObjectModelTerm();
// For a process that exits while a thread it gave up on may still be inside an object (a hook that
// hangs): pending deferred saves are written and the saver thread ends, but no object is
// uninitialised or freed under that thread. The caller exits the process right after.
void VellObjectModelEndForExit();
// TRUE between Init and Term in this process.
BOOL VellObjectModelActive();
// A thread of its own that works on objects (a background populate) holds the model while it does,
// so that VellObjectModelTerm does not free an object under it: Term refuses new holds, waits for
// the holds to be released (10 s at most; failing that it ends as VellObjectModelEndForExit does,
// leaving the objects in place) and only then writes the pending saves and frees the objects.
// Hold answers FALSE when the model is not running or is ending; then the thread must not touch
// any object. Every TRUE is paired with one Release.
BOOL VellObjectModelHold();
void VellObjectModelRelease();
// How often the object model has started in this process (0 before the first Init). What is kept
// by handle outside the model (the containers' object records) is checked against another home
// only when this changes, not on every look-up: a handle names an object of the model's home.
ULONG VellObjectModelStarts();

// Makes dormant every awake object that has no locks, is not in use and has not been touched for
// idleMs milliseconds: its pending save is written, vellUnInitData runs and it is freed. The saver
// thread does this with VELL_DORMANT_AFTER_MS; tests call it directly. Returns the number made
// dormant.
constexpr ULONG VELL_DORMANT_AFTER_MS = 5 * 60 * 1000;
ULONG VellMakeDormantObjects(ULONG idleMs);
// Waits until the saver thread has written every deferred save requested before the call.
void VellFlushDeferredSaves();

// --- profile tables -----------------------------------------------------------------------------------
#define VELL_APP_LOCATION "DREX_Vell:Location"   // object id -> 4-byte handle
#define VELL_APP_TEMPLATES "DREX_Vell:Templates" // "Class:handle" (decimal) -> 4-byte handle
#define VELL_APP_CLASSES "DREX_Vell:ClassTable"  // class name -> module name
#define VELL_DESKTOP_ID "<VELL_DESKTOP>"

// --- class registry ------------------------------------------------------------------------------------
// module: a module name on the library path ("VANTREL") or a file path.
BOOL VellRegisterClass(const char* className, const char* module);
BOOL VellDeregisterClass(const char* className);
// The registered classes as a chain of entries in the caller's buffer. buffer NULL (or too small)
// asks the size: *size receives the bytes needed and the answer is FALSE for too small.
struct VellClassListEntry {
    VellClassListEntry* next; // NULL for the last entry
    char* className;
    char* module;
};
BOOL VellEnumClasses(void* buffer, ULONG* size);

// --- objects by handle and id -----------------------------------------------------------------------------
// What VellCreateObject does when the object id of the setup string names an existing object.
constexpr ULONG VELL_CO_FAILIFEXISTS = 0; // fail
constexpr ULONG VELL_CO_REPLACEIFEXISTS = 1; // destroy the old object, create anew
constexpr ULONG VELL_CO_UPDATEIFEXISTS = 2;  // apply the setup string to the old object

// Creates an object of class in location (an object id such as "<VELL_DESKTOP>" or a folder's path)
// with title and setup string; returns its handle, 0 on failure (rc, may be NULL, says why).
HOBJECT VellCreateObject(const char* className, const char* title, const char* setupString,
                         const char* location, ULONG option, APIRET* rc = nullptr);
// Destroys the object (a folder with its contents, a data file to the trash).
BOOL VellDestroyObject(HOBJECT handle);
// Applies a setup string to the object through its vellSetup hook.
BOOL VellSetObjectData(HOBJECT handle, const char* setupString);
// Why the calling thread's last vellCopy, vellCreateFromTemplate or vellMoveObject failed: a result
// code (VELL_OK after a success) and, in text, a sentence naming the path and the cause (for
// example an extended attribute the target's file system refuses). text may be NULL.
APIRET VellQueryOperationError(std::string* text);
// The object (woken) for a handle or an object id; NULL when none.
VellObject* VellQueryObject(HOBJECT handle);
// VellQueryObject for count handles at once: objects[i] answers handles[i] (NULL when it names
// nothing). The awake objects are found under one lock of the model; only the others (dormant, or
// being woken by another thread) are asked one by one. Returns how many were found.
ULONG VellQueryObjects(const HOBJECT* handles, ULONG count, VellObject** objects);
HOBJECT VellQueryObjectHandle(const char* objectIdOrPath);
VellObject* VellQueryObjectById(const char* objectIdOrPath);

#pragma once
// Class objects, method tokens, the class manager and the class-library convention.
//
// Every class of the object model has exactly one class object: an instance of its metaclass. The
// metaclass of VellObject is M_VellObject, the root of all class objects; a class library subclasses
// the metaclass of its parent (M_ExVantrel : M_VellFolder) and overrides the class-level hooks as
// ordinary virtual functions. libvell is one shared library, so the class manager and the host's
// class objects are the same objects for the host and for every module it loads.
//
// Class-library convention. A module that implements class <C> exports, with C linkage:
//   M_VellObject* <C>NewClass(ULONG major, ULONG minor);    creates and registers the class object
//   <C>ClassData   { M_VellObject* classObject; VellMethodToken tokens[...]; }   one token per new
//                  method, in release order, so callers can bind by position
//   <C>CClassData  (VellCClassData) the parent class and the instance-data token
// and the same three for its metaclass with the prefix M_ (M_<C>NewClass, M_<C>ClassData, ...). The
// metaclass object describes the metaclass; the class object of <C> is an instance of it.
// <C>NewClass rejects a major version other than 0 or 1 or a minor version above its own with
// VellFatalError(VELLFATAL_BAD_VERSION, ...), returns the existing class on a second call, and
// asks for its parent through the parent's own creation function (VellFolderNewClass, ...).
#include <cstdarg>

#include "host/errors.h"
#include "host/sys/module.h"
#include "host/types.h"

class VellObject;
class M_VellObject;
typedef M_VellObject VellClass;

constexpr ULONG VELL_MAX_PATH = 260;  // path and help-library buffers of the callers
constexpr ULONG VELL_MAX_TITLE = 256; // longest object title kept

// A named entry point: a plain function whose first argument is the object (or class object).
struct VellMethod {
    const char* name;
    void* entry;
};
// A method token names one method of one class; it stays valid for the life of the process.
typedef const VellMethod* VellMethodToken;

// Second export of the convention: what the class was built on.
struct VellCClassData {
    M_VellObject* parentClass; // the parent class object, which carries the parent's method table
    ULONG instanceDataToken;   // size of the instance data the class adds (informational)
};

// Entry points of the base object class, found by name with VellResolveByName.
typedef BOOL (*VellSaveImmediateFn)(VellObject* self);  // "vellSaveImmediate"
typedef ULONG (*VellLockObjectFn)(VellObject* self);    // "vellLockObject": the new lock count
typedef ULONG (*VellUnlockObjectFn)(VellObject* self);  // "vellUnlockObject"
typedef BOOL (*VellSaveDeferredFn)(VellObject* self);   // "vellSaveDeferred"
typedef HOBJECT (*VellQueryHandleFn)(VellObject* self); // "vellQueryHandle"

// Factory of a class: makes an uninitialised instance; the object model then runs vellInitData.
typedef VellObject* (*VellObjectFactory)(M_VellObject* classObject);

// Icon information filled by vellclsQueryIconData.
constexpr ULONG VELL_ICON_FILE = 1;     // name holds a file path
constexpr ULONG VELL_ICON_RESOURCE = 2; // module + resId name a pointer resource
constexpr ULONG VELL_ICON_THEME = 3;    // name is a freedesktop icon-theme name
struct VellIconInfo {
    ULONG cb;     // size of this record
    ULONG format; // VELL_ICON_*
    HMODULE module;
    ULONG resId;
    char name[VELL_MAX_PATH];
};

// Class style flags (vellclsQueryStyle).
constexpr ULONG VELL_CLSSTYLE_NEVERCOPY = 0x0001;    // instances may never be copied
constexpr ULONG VELL_CLSSTYLE_NEVERSHADOW = 0x0002;  // no shadows of instances
constexpr ULONG VELL_CLSSTYLE_NEVERTEMPLATE = 0x0004;
constexpr ULONG VELL_CLSSTYLE_ABSTRACT = 0x0008;     // instances live in the profile, not on disk
constexpr ULONG VELL_CLSSTYLE_FOLDER = 0x0010;       // instances hold contents

// The class object. One per class; never destroyed while the process runs.
// The host's help library (found on VELL_LIBPATH or beside the shell's programs) and its panels.
inline constexpr const char* VELL_HELP_LIBRARY = "VELL.HLP";
enum : ULONG {
    VELL_HELP_INDEX = 1,    // the help index: the desktop, menus, drag and drop
    VELL_HELP_USING = 2,    // how the help window works
    VELL_HELP_KEYS = 3,     // the keys of folders and the desktop
    VELL_HELP_FOLDER = 10,  // one panel per class of the host
    VELL_HELP_DESKTOP = 11,
    VELL_HELP_DATAFILE = 12,
    VELL_HELP_PROGRAM = 13,
    VELL_HELP_SHADOW = 14,
    VELL_HELP_OBJECT = 20,  // any other object
};

class M_VellObject {
public:
    // parent may be NULL only for VellObject itself. metaclass is the class object describing this
    // class object's own class (M_ExVantrel for ExVantrel), NULL for metaclass descriptions.
    M_VellObject(const char* name, ULONG major, ULONG minor, M_VellObject* parent,
                 M_VellObject* metaclass, VellObjectFactory factory);
    virtual ~M_VellObject();
    M_VellObject(const M_VellObject&) = delete;
    M_VellObject& operator=(const M_VellObject&) = delete;

    const char* vellGetName() const;
    ULONG vellGetMajorVersion() const;
    ULONG vellGetMinorVersion() const;
    M_VellObject* vellGetParent() const;
    M_VellObject* vellGetMetaclass() const;
    // TRUE for this class and every ancestor of it.
    BOOL vellDescendsFrom(const M_VellObject* ancestor) const;
    BOOL vellDescendsFrom(const char* ancestorName) const;
    // TRUE when the class has a factory (metaclass descriptions have none).
    BOOL vellIsInstantiable() const;

    // Named entry points. Adding returns the token (a second add of the same name replaces the
    // entry and returns the same token). Lookup walks from this class up through its parents.
    VellMethodToken vellAddMethod(const char* name, void* entry);
    VellMethodToken vellFindMethod(const char* name) const;

    // Class-level hooks. A subclass's metaclass overrides them and may call the parent's through
    // the base class (M_VellFolder::vellclsQueryStyle()).
    virtual const char* vellclsQueryTitle();
    // Fills info (when not NULL) and returns sizeof(VellIconInfo) in every case.
    virtual ULONG vellclsQueryIconData(VellIconInfo* info);
    // library: at least VELL_MAX_PATH bytes. FALSE when the class has no help. The host's classes
    // answer with their panel of the host's help library (VELL_HELP_LIBRARY).
    virtual BOOL vellclsQueryDefaultHelp(ULONG* panel, char* library);
    virtual ULONG vellclsQueryDefaultView();
    virtual ULONG vellclsQueryStyle();
    // The object with that persistent handle, woken when dormant; NULL when the handle names
    // nothing. Answers for every object, whatever class it was asked on.
    virtual VellObject* vellclsQueryObject(HOBJECT handle);

    // Creates an uninitialised instance through the factory (NULL for none). Object-model use.
    VellObject* vellNewInstance();

protected:
    // A host class's help: panel of VELL_HELP_LIBRARY, written as vellclsQueryDefaultHelp answers.
    static BOOL vellHostHelp(ULONG hostPanel, ULONG* panel, char* library);

private:
    struct Impl;
    Impl* impl_;
};

// Looks name up on the class and its parents; the entry point or NULL.
void* VellResolveByName(const M_VellObject* cls, const char* name);
// The entry of a token as the object's own class resolves it (so overrides by name are honoured).
void* VellResolveToken(const VellObject* obj, VellMethodToken token);

// --- Class manager --------------------------------------------------------------------------------

// Object-model errors (beside those of host/errors.h).
enum : APIRET {
    VELLERR_CLASS_NOT_FOUND = 100,     // no class of that name, registered or built
    VELLERR_CLASS_BAD_VERSION = 101,   // the class exists but not in a version the caller accepts
    VELLERR_CLASS_NO_EXPORT = 102,     // the class library lacks <C>NewClass or <C>ClassData
    VELLERR_CLASS_MODULE = 103,        // the class library could not be loaded (text explains)
    VELLERR_CLASS_REGISTERED = 104,    // registering a name that is registered already
    VELLERR_CLASS_NOT_REGISTERED = 105,
    VELLERR_OBJECT_NOT_FOUND = 110,    // a handle, object id or location that names nothing
    VELLERR_OBJECT_EXISTS = 111,       // create with VELL_CO_FAILIFEXISTS and the id is taken
    VELLERR_BAD_TITLE = 112,           // a title that cannot name an object ("", ".", "..")
    VELLERR_NOT_ALLOWED = 113,         // the object's style forbids the operation
    VELLERR_MODEL_INACTIVE = 114,      // the object model is not started in this process
};

// Fatal class-building errors: VellFatalError reports and ends the process.
enum : ULONG {
    VELLFATAL_BAD_VERSION = 1,
    VELLFATAL_NO_ENVIRONMENT = 2,
    VELLFATAL_NO_PARENT = 3,
    VELLFATAL_NO_METACLASS = 4,
    VELLFATAL_INTERNAL = 5,
};

// Writes to the object model's output (standard error), as printf does.
void VellObjectModelPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reports "Vell object model: fatal error <code> (<text>) at <file>:<line>" on the object model's
// output and ends the process with exit status 70. Never returns.
[[noreturn]] void VellFatalError(ULONG code, const char* file, int line);
#define VELL_FATAL(code) VellFatalError((code), __FILE__, __LINE__)

// TRUE when the class manager exists in this process (the object model's environment). A class
// library's entry does nothing where this is FALSE.
BOOL VellClassManagerActive();
// Creates the class manager when there is none (building a class needs it); TRUE when it exists.
BOOL VellClassManagerEnsure();

// Adds a built class object to the class manager (the <C>NewClass functions call it). A second
// class object of the same name is refused (FALSE).
BOOL VellClassMgrRegisterClassObject(M_VellObject* cls);
// Finds a class by name and version: loaded classes first, then the class registry, whose module is
// loaded and asked for <C>NewClass(0, 0). The class's major version must equal the requested major
// (a requested major of 0 accepts any) and its minor must be at least the requested minor.
// failText (may be NULL) receives a one-line explanation of a failure.
APIRET VellClassMgrFindClass(const char* name, ULONG major, ULONG minor, M_VellObject** out,
                             char* failText, ULONG failLen);
// Builds the class from module (not from the registry: a registration is written only once its
// class was built). A class built already is found as it is.
APIRET VellClassMgrBuildClass(const char* name, const char* module, M_VellObject** out, char* failText,
                              ULONG failLen);
// Builds the class from module in a child process first, a fork of this one, which ends right
// after: a library that faults, aborts or exits while its class is built ends the child, not this
// process. VELL_OK when the build returned in the child (the build in place then says whether the
// class came); VELLERR_CLASS_MODULE, with what happened in failText, when the child ended inside it
// (a signal, an exit) or took longer than 20 s.
APIRET VellClassMgrProbeClass(const char* name, const char* module, char* failText, ULONG failLen);
// This process never builds the class (its library failed the probe at start): VellClassMgrFindClass
// answers VELLERR_CLASS_MODULE with why. A later VellClassMgrBuildClass lifts it.
void VellClassMgrSkipClass(const char* name, const char* why);
// The same, NULL on any failure.
M_VellObject* VellFindClass(const char* name, ULONG major = 0, ULONG minor = 0);

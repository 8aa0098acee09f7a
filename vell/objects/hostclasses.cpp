// The host's classes and metaclasses under the class-library convention, and the class-level hooks
// of the host's metaclasses.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "host/sys/profile.h"
#include "vell/objects/internal.h"

namespace {

// Builds the class objects of the host's classes on demand and answers the class-level queries on
// them: titles, icons, default views, styles and help. Each NewClass function goes through build,
// which first gets the parent, then the metaclass description, then registers the class itself, so
// asking for one class brings in its whole ancestry. The results live in the global ClassData
// structures, and a later call returns the object found there. g_buildMu guards the building,
// while the hooks at the end touch none of that state.
constexpr ULONG MAJOR = VELL_HOST_CLASS_MAJOR, MINOR = VELL_HOST_CLASS_MINOR;

// Lower numbers pass, so a caller built against an older minor is accepted, and so is 0, 0. A
// minor above the host's own is fatal, since the caller may count on something this host lacks.
void checkVersion(const char* fn, ULONG major, ULONG minor) {
    if (major > 1 || minor > MINOR) {
        VellObjectModelPrintf("%s: Error, bad version numbers.\n", fn);
        VELL_FATAL(VELLFATAL_BAD_VERSION);
    }
}

// Entry points of the base object class, reachable by name and by token.
BOOL saveImmediateEntry(VellObject* o) { return o ? o->vellSaveImmediate() : FALSE; }
// These are plain functions because a pointer to a member function cannot be cast to the void*
// that vellAddMethod takes. A NULL object gives 0 or FALSE instead of a call through it.
ULONG lockEntry(VellObject* o) { return o ? o->vellLockObject() : 0; }
ULONG unlockEntry(VellObject* o) { return o ? o->vellUnlockObject() : 0; }
BOOL saveDeferredEntry(VellObject* o) { return o ? o->vellSaveDeferred() : FALSE; }
HOBJECT queryHandleEntry(VellObject* o) { return o ? o->vellQueryHandle() : 0; }

// Each instantiation is an ordinary function whose address can serve as a VellObjectFactory.
template <class Obj>
VellObject* make(M_VellObject* cls) {
    return new Obj(cls);
}

// Recursive because build calls the NewClass functions of the parent and the metaclass while
// holding it, and those enter build again on the same thread. A plain mutex would deadlock there.
std::recursive_mutex g_buildMu; // host classes are built once, parents first

// Builds (once) the class object of a host class and its metaclass description.
template <class Meta>
M_VellObject* build(const char* name, const char* fn, ULONG major, ULONG minor, M_VellObject* (*parentNew)(ULONG, ULONG),
                    M_VellObject* (*metaNew)(ULONG, ULONG), VellObjectFactory factory, VellHostClassData& cd,
                    VellCClassData& ccd) {
    // Comes before the look at classObject, so a bad version is fatal even when the class already
    // exists.
    checkVersion(fn, major, minor);
    std::lock_guard lk(g_buildMu);
    if (cd.classObject) return cd.classObject;
    if (!VellClassManagerEnsure()) VELL_FATAL(VELLFATAL_NO_ENVIRONMENT);
    M_VellObject* parent = nullptr;
    if (parentNew) {
        // The parent is complete and registered before its child. A first call of
        // VellDataFileNewClass registers M_VellObject, VellObject, M_VellFileSystem,
        // VellFileSystem, M_VellDataFile and then VellDataFile.
        parent = parentNew(MAJOR, MINOR);
        if (!parent) VELL_FATAL(VELLFATAL_NO_PARENT);
    }
    // 0, 0 passes checkVersion whatever the host's minor is. The metaclass is still created with
    // MAJOR and MINOR, as the caller's numbers are checked but not stored.
    M_VellObject* meta = metaNew ? metaNew(0, 0) : nullptr;
    if (metaNew && !meta) VELL_FATAL(VELLFATAL_NO_METACLASS);
    M_VellObject* cls = new Meta(name, MAJOR, MINOR, parent, meta, factory);
    ccd.parentClass = parent;
    ccd.instanceDataToken = 0;
    VellClassMgrRegisterClassObject(cls);
    // Set last, under the lock: a non-null classObject means that the class is linked to its
    // parent and registered.
    cd.classObject = cls;
    return cls;
}

// A metaclass description: named M_<Class>, no instances of its own.
M_VellObject* buildMeta(const char* name, const char* fn, ULONG major, ULONG minor,
                        M_VellObject* (*parentNew)(ULONG, ULONG), VellHostClassData& cd, VellCClassData& ccd) {
    // The null metaNew ends the recursion: a metaclass description gets no metaclass of its own.
    return build<M_VellObject>(name, fn, major, minor, parentNew, nullptr, nullptr, cd, ccd);
}

} // namespace

// Declared extern "C" in host/objects/classes.h, so the definitions keep C names.
#define VELL_DEFINE_CLASS_DATA(C)                                                                  \
    VellHostClassData C##ClassData = {};                                                           \
    VellCClassData C##CClassData = {};                                                             \
    VellHostClassData M_##C##ClassData = {};                                                       \
    VellCClassData M_##C##CClassData = {};

// Zero-initialised, so classObject starts as null, which build reads as not built yet.
VELL_DEFINE_CLASS_DATA(VellObject)
VELL_DEFINE_CLASS_DATA(VellFileSystem)
VELL_DEFINE_CLASS_DATA(VellDataFile)
VELL_DEFINE_CLASS_DATA(VellFolder)
VELL_DEFINE_CLASS_DATA(VellDesktop)
VELL_DEFINE_CLASS_DATA(VellAbstract)
VELL_DEFINE_CLASS_DATA(VellProgram)
VELL_DEFINE_CLASS_DATA(VellShadow)

extern "C" M_VellObject* M_VellObjectNewClass(ULONG major, ULONG minor) {
    return buildMeta("M_VellObject", "M_VellObjectNewClass", major, minor, nullptr, M_VellObjectClassData,
                     M_VellObjectCClassData);
}

extern "C" M_VellObject* VellObjectNewClass(ULONG major, ULONG minor) {
    // Checked here too, because the early return below skips build and its check.
    checkVersion("VellObjectNewClass", major, minor);
    std::lock_guard lk(g_buildMu);
    // build would also return the existing class, but the code after it would then add the five
    // methods a second time. The lock stays held until the tokens are filled, so no other caller
    // of this function gets the class without them.
    if (VellObjectClassData.classObject) return VellObjectClassData.classObject;
    M_VellObject* cls = build<M_VellObject>("VellObject", "VellObjectNewClass", major, minor, nullptr,
                                            M_VellObjectNewClass, nullptr, VellObjectClassData,
                                            VellObjectCClassData);
    // Points into the global class data, so the assignments below fill the table itself.
    VellMethodToken* t = VellObjectClassData.tokens;
    t[VELL_TOKEN_SAVEIMMEDIATE] = cls->vellAddMethod("vellSaveImmediate", (void*)&saveImmediateEntry);
    t[VELL_TOKEN_LOCKOBJECT] = cls->vellAddMethod("vellLockObject", (void*)&lockEntry);
    t[VELL_TOKEN_UNLOCKOBJECT] = cls->vellAddMethod("vellUnlockObject", (void*)&unlockEntry);
    t[VELL_TOKEN_SAVEDEFERRED] = cls->vellAddMethod("vellSaveDeferred", (void*)&saveDeferredEntry);
    t[VELL_TOKEN_QUERYHANDLE] = cls->vellAddMethod("vellQueryHandle", (void*)&queryHandleEntry);
    return cls;
}

// Host classes: the class with its metaclass and the parents of both.
#define VELL_DEFINE_HOST_CLASS(C, Meta, Obj, PARENT, factory)                                      \
    extern "C" M_VellObject* M_##C##NewClass(ULONG major, ULONG minor) {                           \
        return buildMeta("M_" #C, "M_" #C "NewClass", major, minor, M_##PARENT##NewClass,          \
                         M_##C##ClassData, M_##C##CClassData);                                     \
    }                                                                                              \
    extern "C" M_VellObject* C##NewClass(ULONG major, ULONG minor) {                               \
        return build<Meta>(#C, #C "NewClass", major, minor, PARENT##NewClass, M_##C##NewClass,     \
                           factory, C##ClassData, C##CClassData);                                  \
    }

// The metaclass parents mirror the class parents: VellDesktop derives from VellFolder, and
// M_VellDesktop from M_VellFolder. VellFileSystem and VellAbstract pass no factory;
// VellObjectModelInit does not ask for them by name, and they get built as parents of the classes
// it does ask for.
VELL_DEFINE_HOST_CLASS(VellFileSystem, M_VellFileSystem, VellFileSystem, VellObject, nullptr)
VELL_DEFINE_HOST_CLASS(VellDataFile, M_VellDataFile, VellDataFile, VellFileSystem, make<VellDataFile>)
VELL_DEFINE_HOST_CLASS(VellFolder, M_VellFolder, VellFolder, VellFileSystem, make<VellFolder>)
VELL_DEFINE_HOST_CLASS(VellDesktop, M_VellDesktop, VellDesktop, VellFolder, make<VellDesktop>)
VELL_DEFINE_HOST_CLASS(VellAbstract, M_VellAbstract, VellAbstract, VellObject, nullptr)
VELL_DEFINE_HOST_CLASS(VellProgram, M_VellProgram, VellProgram, VellAbstract, make<VellProgram>)
VELL_DEFINE_HOST_CLASS(VellShadow, M_VellShadow, VellShadow, VellAbstract, make<VellShadow>)

// --- class-level hooks of the host's metaclasses -----------------------------------------------------

static void themeIcon(VellIconInfo* info, const char* name) {
    // With NULL nothing is filled in, yet the icon hooks still return the structure's size, so a
    // caller can ask for the size alone.
    if (!info) return;
    info->cb = sizeof(VellIconInfo);
    info->format = VELL_ICON_THEME;
    // Cuts a name too long for the field and still terminates it.
    std::snprintf(info->name, sizeof info->name, "%s", name);
}

const char* M_VellFileSystem::vellclsQueryTitle() { return "File System"; }
const char* M_VellDataFile::vellclsQueryTitle() { return "Data File"; }
ULONG M_VellDataFile::vellclsQueryIconData(VellIconInfo* info) {
    themeIcon(info, "text-x-generic");
    return sizeof(VellIconInfo);
}
ULONG M_VellDataFile::vellclsQueryDefaultView() { return VELL_OPEN_RUNNING; }
const char* M_VellFolder::vellclsQueryTitle() { return "Folder"; }
ULONG M_VellFolder::vellclsQueryIconData(VellIconInfo* info) {
    themeIcon(info, "folder");
    return sizeof(VellIconInfo);
}
ULONG M_VellFolder::vellclsQueryDefaultView() { return VELL_OPEN_CONTENTS; }
// The qualified call runs the parent's version directly; an unqualified one would call this
// function again without end. Each level adds its bits to what it inherits.
ULONG M_VellFolder::vellclsQueryStyle() { return M_VellFileSystem::vellclsQueryStyle() | VELL_CLSSTYLE_FOLDER; }
ULONG M_VellFolder::vellclsQueryMinWindow() {
    char how[16] = "";
    VellPrfQueryString(VELL_APP_SETTINGS, VELL_KEY_MINWINDOW, "", how, sizeof how);
    // The comparison ignores case and needs the whole word: "hide" gives VELL_MINWIN_HIDE, while
    // "hidden" gives VELL_MINWIN_MINIMIZE, as does any other value.
    return strcasecmp(how, "HIDE") == 0 ? VELL_MINWIN_HIDE : VELL_MINWIN_MINIMIZE;
}
const char* M_VellDesktop::vellclsQueryTitle() { return "Desktop"; }
ULONG M_VellDesktop::vellclsQueryStyle() {
    // The folder bit arrives through M_VellFolder, so code testing for VELL_CLSSTYLE_FOLDER finds
    // it on the desktop as well.
    return M_VellFolder::vellclsQueryStyle() | VELL_CLSSTYLE_NEVERCOPY | VELL_CLSSTYLE_NEVERTEMPLATE;
}
ULONG M_VellAbstract::vellclsQueryStyle() { return M_VellObject::vellclsQueryStyle() | VELL_CLSSTYLE_ABSTRACT; }
const char* M_VellProgram::vellclsQueryTitle() { return "Program"; }
ULONG M_VellProgram::vellclsQueryDefaultView() { return VELL_OPEN_RUNNING; }
const char* M_VellShadow::vellclsQueryTitle() { return "Shadow"; }
ULONG M_VellShadow::vellclsQueryStyle() {
    return M_VellAbstract::vellclsQueryStyle() | VELL_CLSSTYLE_NEVERSHADOW | VELL_CLSSTYLE_NEVERTEMPLATE;
}

// The help hooks differ only in the topic constant; both pointers go on as received, and the
// result of vellHostHelp comes back unchanged.
BOOL M_VellDataFile::vellclsQueryDefaultHelp(ULONG* panel, char* library) {
    return vellHostHelp(VELL_HELP_DATAFILE, panel, library);
}
BOOL M_VellFolder::vellclsQueryDefaultHelp(ULONG* panel, char* library) {
    return vellHostHelp(VELL_HELP_FOLDER, panel, library);
}
BOOL M_VellDesktop::vellclsQueryDefaultHelp(ULONG* panel, char* library) {
    return vellHostHelp(VELL_HELP_DESKTOP, panel, library);
}
BOOL M_VellProgram::vellclsQueryDefaultHelp(ULONG* panel, char* library) {
    return vellHostHelp(VELL_HELP_PROGRAM, panel, library);
}
BOOL M_VellShadow::vellclsQueryDefaultHelp(ULONG* panel, char* library) {
    return vellHostHelp(VELL_HELP_SHADOW, panel, library);
}

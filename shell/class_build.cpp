// The exported creation functions and class data of ExVantrel and M_ExVantrel.
#include <mutex>

#include "shell/ex_vantrel_api.h"
#include "shell/method_table.h"

extern "C" {
// All zero until ExVantrelNewClass has run; a null classObject is what marks the class as not yet
// built.
ExVantrelClassDataT ExVantrelClassData = {};
VellCClassData ExVantrelCClassData = {};
M_ExVantrelClassDataT M_ExVantrelClassData = {};
VellCClassData M_ExVantrelCClassData = {};
}

namespace {

// Recursive because ExVantrelNewClass calls M_ExVantrelNewClass while it holds the lock, and that
// function locks it again on the same thread.
std::recursive_mutex g_buildMu; // the class is built once per process, its metaclass first

void checkVersion(const char* message, ULONG major, ULONG minor) {
    // The two numbers are compared separately, each against its own ceiling. With 1 and 2 as the
    // limits, 1.2 and 0.0 pass, while 2.0 fails on the major number and 1.3 on the minor.
    if (major > EX_VANTREL_MAJOR || minor > EX_VANTREL_MINOR) {
        VellObjectModelPrintf("%s", message);
        VELL_FATAL(VELLFATAL_BAD_VERSION);
    }
}

// Passed to the class object as its factory; the instance gets the class object it is made for.
VellObject* makeFolder(M_VellObject* classObject) { return new ExVantrel(classObject); }

// Named entries of the class-level hooks on the metaclass description.
const char* clsQueryTitle(M_VellObject* c) { return c->vellclsQueryTitle(); }
// vellAddMethod takes a plain address, which a virtual member function cannot supply. These
// wrappers take the class object as first argument and make the virtual call, so the override in
// M_ExVantrel is the one that runs.
ULONG clsQueryIconData(M_VellObject* c, VellIconInfo* info) { return c->vellclsQueryIconData(info); }
BOOL clsQueryDefaultHelp(M_VellObject* c, ULONG* panel, char* library) {
    return c->vellclsQueryDefaultHelp(panel, library);
}
ULONG clsQueryDefaultView(M_VellObject* c) { return c->vellclsQueryDefaultView(); }
ULONG clsQueryStyle(M_VellObject* c) { return c->vellclsQueryStyle(); }

} // namespace

extern "C" M_VellObject* M_ExVantrelNewClass(ULONG major, ULONG minor) {
    checkVersion("M_ExVantrelNewClass: Error, bad version numbers.\n", major, minor);
    std::lock_guard lk(g_buildMu);
    // Later calls get the object built first, though their version numbers are still checked
    // before this point.
    if (M_ExVantrelClassData.classObject) return M_ExVantrelClassData.classObject;
    if (!VellClassManagerActive()) VellClassManagerEnsure();
    // Asked again because the attempt to start the class manager may have failed, and nothing
    // below can register without it.
    if (!VellClassManagerActive()) VELL_FATAL(VELLFATAL_NO_ENVIRONMENT);
    // The parent's creation function runs before the lookup by name, so that the lookup has a
    // class to find.
    M_VellFolderNewClass(EX_VANTREL_MAJOR, EX_VANTREL_MINOR);
    M_VellObject* parent = VellFindClass("M_VellFolder", EX_VANTREL_MAJOR, EX_VANTREL_MINOR);
    if (!parent) VELL_FATAL(VELLFATAL_NO_PARENT);
    auto* meta = new M_VellObject("M_ExVantrel", EX_VANTREL_MAJOR, EX_VANTREL_MINOR, parent, nullptr, nullptr);
    meta->vellAddMethod("vellclsQueryTitle", reinterpret_cast<void*>(&clsQueryTitle));
    meta->vellAddMethod("vellclsQueryIconData", reinterpret_cast<void*>(&clsQueryIconData));
    meta->vellAddMethod("vellclsQueryDefaultHelp", reinterpret_cast<void*>(&clsQueryDefaultHelp));
    meta->vellAddMethod("vellclsQueryDefaultView", reinterpret_cast<void*>(&clsQueryDefaultView));
    meta->vellAddMethod("vellclsQueryStyle", reinterpret_cast<void*>(&clsQueryStyle));
    M_ExVantrelCClassData.parentClass = parent;
    M_ExVantrelCClassData.instanceDataToken = 0;
    VellClassMgrRegisterClassObject(meta);
    // Set after registration, so the early return above does not hand out a half-built metaclass.
    M_ExVantrelClassData.classObject = meta;
    return meta;
}

extern "C" M_VellObject* ExVantrelNewClass(ULONG major, ULONG minor) {
    checkVersion("ExVantrelNewClass: Error, bad version numbers.\n", major, minor);
    std::lock_guard lk(g_buildMu);
    if (ExVantrelClassData.classObject) return ExVantrelClassData.classObject;
    if (!VellClassManagerActive()) VellClassManagerEnsure();
    if (!VellClassManagerActive()) VELL_FATAL(VELLFATAL_NO_ENVIRONMENT);
    VellFolderNewClass(EX_VANTREL_MAJOR, EX_VANTREL_MINOR);
    M_VellObject* parent = VellFindClass("VellFolder", EX_VANTREL_MAJOR, EX_VANTREL_MINOR);
    if (!parent) VELL_FATAL(VELLFATAL_NO_PARENT);
    // Must come before the lookup of M_ExVantrel below, which ends in a fatal error when the
    // metaclass is not there. The arguments 0, 0 pass the version check whatever the current
    // version is.
    M_ExVantrelNewClass(0, 0);
    M_VellObject* meta = VellFindClass("M_ExVantrel", EX_VANTREL_MAJOR, EX_VANTREL_MINOR);
    if (!meta) VELL_FATAL(VELLFATAL_NO_METACLASS);

    auto* cls = new M_ExVantrel("ExVantrel", EX_VANTREL_MAJOR, EX_VANTREL_MINOR, parent, meta, &makeFolder);
    // Token i belongs to row i of exVantrelMethods, and callers index the tokens with EXPOS_
    // values, so that table must keep the order of EX_VANTREL_METHODS.
    for (ULONG i = 0; i < EX_VANTREL_METHOD_COUNT; ++i)
        ExVantrelClassData.tokens[i] = cls->vellAddMethod(exVantrelMethods[i].name, exVantrelMethods[i].entry);
    // The overridden folder hooks, so that a lookup by name finds them as the host's calls do.
    for (ULONG i = 0; i < exVantrelHookCount; ++i) cls->vellAddMethod(exVantrelHooks[i].name, exVantrelHooks[i].entry);
    ExVantrelCClassData.parentClass = parent;
    ExVantrelCClassData.instanceDataToken = sizeof(ExVantrelData);
    VellClassMgrRegisterClassObject(cls);
    // Written last, once the tokens are filled and the class is registered, because a non-null
    // value makes later calls skip the whole build.
    ExVantrelClassData.classObject = cls;
    return cls;
}

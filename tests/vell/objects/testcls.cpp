// TESTCLS.DLL: a class library built the way the class-library convention asks. ExTest is a folder
// class whose overrides keep a log the tests read through the module's own exports.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/objects/objects.h"
#include "tests/support/test_class.h"

namespace {

// Builds one folder class and its metaclass, with overrides that count their calls before handing
// them on to the base class. The counters, the map and the last setup string are shared by all
// instances and guarded by one mutex; exported functions read and reset them. At attach, the
// module entry looks up two base methods by name. ExTestNewClass builds parent and metaclass
// first, then creates the class object and registers it.
std::mutex g_mu;
// Counts calls, not contents: the entry goes up before the base class decides, and a delete never
// lowers it.
std::map<std::string, int> g_added; // by title
int g_deleted = 0, g_inits = 0, g_saves = 0, g_uninits = 0, g_freed = 0;
std::string g_lastSetup;
VellSaveImmediateFn g_saveImmediate = nullptr;
VellLockObjectFn g_lockObject = nullptr;

class ExTest : public VellFolder {
public:
    using VellFolder::VellFolder;
    ~ExTest() override {
        std::lock_guard lk(g_mu);
        ++g_freed;
    }
    // The inner block gives up g_mu before the base method runs. The mutex is not recursive, so
    // base code that came back into another counting override would deadlock if it were still
    // held.
    void vellUnInitData() override {
        {
            std::lock_guard lk(g_mu);
            ++g_uninits;
        }
        VellFolder::vellUnInitData();
    }
    void vellInitData() override {
        {
            std::lock_guard lk(g_mu);
            ++g_inits;
        }
        VellFolder::vellInitData();
    }
    BOOL vellAddToContent(VellObject* o) override {
        {
            std::lock_guard lk(g_mu);
            ++g_added[o->vellQueryTitle()];
        }
        return VellFolder::vellAddToContent(o);
    }
    BOOL vellDeleteFromContent(VellObject* o) override {
        {
            std::lock_guard lk(g_mu);
            ++g_deleted;
        }
        return VellFolder::vellDeleteFromContent(o);
    }
    BOOL vellSetup(const char* s) override {
        char note[64];
        {
            std::lock_guard lk(g_mu);
            // A null setup string is logged as empty, since std::string must not be assigned from
            // a null pointer.
            g_lastSetup = s ? s : "";
        }
        if (VellScanSetupString(s, "TESTNOTE", note, sizeof note)) vellSaveString("ExTest", 1, note);
        return VellFolder::vellSetup(s);
    }
    BOOL vellSaveState() override {
        int n;
        {
            std::lock_guard lk(g_mu);
            // The copy taken under the lock keeps this call's number even if another object saves
            // meanwhile. The count spans all instances: the second save since a reset stores 2,
            // whichever object made the first.
            n = ++g_saves;
        }
        vellSaveLong("ExTest", 2, ULONG(n));
        return VellFolder::vellSaveState();
    }
    ULONG vellQueryStyle() override { return VellFolder::vellQueryStyle() | VELL_STYLE_NOSHADOW; }
};

class M_ExTest : public M_VellFolder {
public:
    using M_VellFolder::M_VellFolder;
    const char* vellclsQueryTitle() override { return "Test Folder"; }
    ULONG vellclsQueryStyle() override { return M_VellFolder::vellclsQueryStyle() | VELL_CLSSTYLE_NEVERCOPY; }
};

ULONG ping(VellObject* self) { return self ? 42 : 0; }

} // namespace

struct ExTestClassDataStructure {
    M_VellObject* classObject;
    VellMethodToken exTestPing;
};

extern "C" {
ExTestClassDataStructure ExTestClassData = {};
VellCClassData ExTestCClassData = {};
VellHostClassData M_ExTestClassData = {};
VellCClassData M_ExTestCClassData = {};

M_VellObject* M_ExTestNewClass(ULONG major, ULONG minor) {
    vtest::beginNewClass("M_ExTestNewClass", major, minor);
    // The stored class object marks the class as built, so a repeated call returns it and
    // registers nothing twice.
    if (M_ExTestClassData.classObject) return M_ExTestClassData.classObject;
    M_VellFolderNewClass(1, 2);
    M_VellObject* parent = VellFindClass("M_VellFolder", 1, 2);
    if (!parent) VELL_FATAL(VELLFATAL_NO_PARENT);
    auto* meta = new M_VellObject("M_ExTest", 1, 2, parent, nullptr, nullptr);
    M_ExTestCClassData = {parent, 0};
    VellClassMgrRegisterClassObject(meta);
    // Set only after registration, so the early return above can hand out no unregistered class
    // object.
    M_ExTestClassData.classObject = meta;
    return meta;
}

M_VellObject* ExTestNewClass(ULONG major, ULONG minor) {
    vtest::beginNewClass("ExTestNewClass", major, minor);
    if (ExTestClassData.classObject) return ExTestClassData.classObject;
    VellFolderNewClass(1, 2);
    M_VellObject* parent = VellFindClass("VellFolder", 1, 2);
    if (!parent) VELL_FATAL(VELLFATAL_NO_PARENT);
    // Must come before the lookup of M_ExTest, which would otherwise find nothing and end in the
    // fatal error.
    M_ExTestNewClass(0, 0);
    M_VellObject* meta = VellFindClass("M_ExTest");
    if (!meta) VELL_FATAL(VELLFATAL_NO_METACLASS);
    auto* cls = new M_ExTest("ExTest", 1, 2, parent, meta, [](M_VellObject* c) -> VellObject* { return new ExTest(c); });
    // The cast drops the signature, so whoever calls through the token must cast back to a ULONG
    // function taking a VellObject pointer.
    ExTestClassData.exTestPing = cls->vellAddMethod("exTestPing", reinterpret_cast<void*>(&ping));
    ExTestCClassData = {parent, 0};
    VellClassMgrRegisterClassObject(cls);
    ExTestClassData.classObject = cls;
    return cls;
}

ULONG VellModuleEntry(HMODULE, ULONG reason) {
    if (!VellClassManagerActive()) return 1; // loaded only to be looked at
    if (reason == VELL_MODULE_ATTACH) {
        M_VellObject* base = VellFindClass("VellObject");
        g_saveImmediate = reinterpret_cast<VellSaveImmediateFn>(VellResolveByName(base, "vellSaveImmediate"));
        g_lockObject = reinterpret_cast<VellLockObjectFn>(VellResolveByName(base, "vellLockObject"));
    }
    return 1;
}

// The log, for the tests.
int ExTestAddCount(const char* title) {
    std::lock_guard lk(g_mu);
    auto it = g_added.find(title);
    // Uses find rather than operator[], so asking about an unknown title adds no entry.
    return it == g_added.end() ? 0 : it->second;
}
int ExTestAddTotal() {
    std::lock_guard lk(g_mu);
    int n = 0;
    for (auto& [t, c] : g_added) n += c;
    return n;
}
int ExTestDeleteCount() {
    std::lock_guard lk(g_mu);
    return g_deleted;
}
int ExTestInitCount() {
    std::lock_guard lk(g_mu);
    return g_inits;
}
int ExTestUnInitCount() {
    std::lock_guard lk(g_mu);
    return g_uninits;
}
// Instances of ExTest deleted (freed) so far.
int ExTestFreedCount() {
    std::lock_guard lk(g_mu);
    return g_freed;
}
int ExTestLastSetup(char* buf, int size) {
    std::lock_guard lk(g_mu);
    // Cuts the copy to fit but returns the full length, so a result of size or more means
    // truncation: "TITLE=Other;" into 8 bytes gives "TITLE=O" and returns 12. A size of 0 writes
    // nothing.
    std::snprintf(buf, size_t(size), "%s", g_lastSetup.c_str());
    return int(g_lastSetup.size());
}
// Every test case starts with an empty log.
void ExTestResetLog() {
    std::lock_guard lk(g_mu);
    g_added.clear();
    // The two entry pointers are left alone: they are set only at attach, and a reset could not
    // find them again.
    g_deleted = g_inits = g_saves = g_uninits = g_freed = 0;
    g_lastSetup.clear();
}
// One bit for each method: 3 means both were found, 1 only vellSaveImmediate, 2 only
// vellLockObject.
int ExTestEntryFoundMethods() { return (g_saveImmediate ? 1 : 0) + (g_lockObject ? 2 : 0); }
// Locks through the entry point found by name at attach: the count after the lock.
ULONG ExTestLockThroughEntry(VellObject* o) { return g_lockObject ? g_lockObject(o) : 0; }
}

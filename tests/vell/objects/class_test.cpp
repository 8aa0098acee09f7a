// Classes: the host classes, a class library loaded by name through the class registry, overrides
// and parent calls, method lookup by name and by token, and the failures of loading.
#include <cstring>
#include <vector>

#include "fixture.h"

using vtest::ObjectModelTest;

namespace {

// Mirrors the data that the test library exports as ExTestClassData. The exported address is cast
// to this type, so the order and types of the fields must match the library: the class object
// first, then the token of its new method.
struct ExTestClassDataStructure {
    M_VellObject* classObject;
    VellMethodToken exTestPing;
};

// Asks for the needed size first, then fetches the list. Names are copied into strings because the
// entries live in buf, which is gone after the return.
std::vector<std::pair<std::string, std::string>> registeredClasses() {
    std::vector<std::pair<std::string, std::string>> out;
    ULONG size = 0;
    VellEnumClasses(nullptr, &size);
    // The extra bytes keep the buffer from being empty when no class is registered.
    std::vector<char> buf(size + 64);
    size = ULONG(buf.size());
    if (!VellEnumClasses(buf.data(), &size)) return out;
    // With nothing registered the call succeeds with size 0 and there is no first entry, so
    // walking buf would read an entry that was never written.
    if (!size) return out;
    for (auto* e = reinterpret_cast<VellClassListEntry*>(buf.data()); e; e = e->next)
        out.emplace_back(e->className, e->module);
    return out;
}

} // namespace

// The rows with false matter as much as the others: VellDataFile and VellFolder are both below
// VellFileSystem, yet neither descends from the other. The last row shows that metaclasses are
// found by name too and follow the same inheritance.
TEST_F(ObjectModelTest, HostClassesFormTheirHierarchy) {
    struct Case {
        const char* cls;
        const char* ancestor;
        bool descends;
    } cases[] = {
        {"VellDesktop", "VellFolder", true},  {"VellFolder", "VellFileSystem", true},
        {"VellDataFile", "VellFileSystem", true}, {"VellFileSystem", "VellObject", true},
        {"VellProgram", "VellAbstract", true}, {"VellShadow", "VellAbstract", true},
        {"VellDataFile", "VellFolder", false}, {"VellShadow", "VellFileSystem", false},
        {"M_VellFolder", "M_VellObject", true},
    };
    for (const auto& c : cases) {
        M_VellObject* cls = VellFindClass(c.cls, 1, 2);
        ASSERT_NE(cls, nullptr) << c.cls;
        EXPECT_EQ(bool(cls->vellDescendsFrom(c.ancestor)), c.descends) << c.cls << " / " << c.ancestor;
    }
    EXPECT_STREQ(VellFolderClassData.classObject->vellGetMetaclass()->vellGetName(), "M_VellFolder");
    // Asking for a class that is already built must return the existing class object, since a
    // second one would break comparisons by pointer.
    EXPECT_EQ(VellFolderNewClass(1, 2), VellFolderClassData.classObject);
}

// A method can be reached by its name on a class or by a token on an object, and both ways must
// end at the same function. The pointers come back untyped, so the casts must match the methods'
// real signatures.
TEST_F(ObjectModelTest, BaseMethodsAreFoundByNameAndToken) {
    M_VellObject* base = VellFindClass("VellObject");
    ASSERT_NE(base, nullptr);
    auto lock = reinterpret_cast<VellLockObjectFn>(VellResolveByName(base, "vellLockObject"));
    auto save = reinterpret_cast<VellSaveImmediateFn>(VellResolveByName(base, "vellSaveImmediate"));
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(save, nullptr);
    // Found on a subclass too, and through the class data's tokens.
    EXPECT_EQ(VellResolveByName(VellFindClass("VellFolder"), "vellLockObject"), reinterpret_cast<void*>(lock));
    EXPECT_EQ(VellResolveToken(desktop_, VellObjectClassData.tokens[VELL_TOKEN_LOCKOBJECT]),
              reinterpret_cast<void*>(lock));
    ULONG before = desktop_->vellQueryLockCount();
    // The count is compared with its earlier value because the desktop may already hold locks. The
    // call returns the new count.
    EXPECT_EQ(lock(desktop_), before + 1);
    EXPECT_TRUE(save(desktop_));
    // An unknown name gives null and is not fatal, so a caller can probe for a method.
    EXPECT_EQ(VellResolveByName(base, "noSuchMethod"), nullptr);
}

TEST_F(ObjectModelTest, RegisteredClassLibraryIsLoadedWhenFirstNeeded) {
    // Registering just records the name and the module. Loading happens at the find below, which
    // is why a class with a module that does not exist can be registered as well.
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    M_VellObject* cls = nullptr;
    char why[256] = "";
    ASSERT_EQ(VellClassMgrFindClass("ExTest", 1, 2, &cls, why, sizeof why), VELL_OK) << why;
    EXPECT_STREQ(cls->vellGetName(), "ExTest");
    // The same pointer as the host's own lookup, so the library's class hangs below the running
    // VellFolder and not below a copy of it.
    EXPECT_EQ(cls->vellGetParent(), VellFindClass("VellFolder"));
    EXPECT_STREQ(cls->vellGetMetaclass()->vellGetName(), "M_ExTest");
    // The class hooks of the library's metaclass run, and reach their parent's.
    EXPECT_STREQ(cls->vellclsQueryTitle(), "Test Folder");
    EXPECT_EQ(cls->vellclsQueryStyle(), VELL_CLSSTYLE_FOLDER | VELL_CLSSTYLE_NEVERCOPY);
    EXPECT_EQ(cls->vellclsQueryDefaultView(), VELL_OPEN_CONTENTS); // inherited
    // The library's entry found both host methods by name at attach.
    auto found = testExport<int (*)()>("ExTestEntryFoundMethods");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found(), 3);

    // Its new method by position in its class data, and by name.
    auto* data = testExport<ExTestClassDataStructure*>("ExTestClassData");
    ASSERT_NE(data, nullptr);
    // The class object published in the library's data must be the one the class manager handed
    // out.
    EXPECT_EQ(data->classObject, cls);
    auto ping = reinterpret_cast<ULONG (*)(VellObject*)>(VellResolveToken(desktop_, data->exTestPing));
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping(desktop_), 42u);
    EXPECT_EQ(VellResolveByName(cls, "exTestPing"), reinterpret_cast<void*>(ping));
    EXPECT_NE(VellResolveByName(cls, "vellLockObject"), nullptr); // inherited from the base
}

TEST_F(ObjectModelTest, LibraryObjectRunsOverridesAndParentHooks) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    HOBJECT h = VellCreateObject("ExTest", "Tested", "TESTNOTE=hello;", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    ASSERT_NE(h, 0u);
    VellObject* o = VellQueryObject(h);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->vellIsInstanceOf("VellFolder"));
    // Creating one object must run the class's initialization once, not once per level of
    // inheritance.
    EXPECT_EQ(testExport<int (*)()>("ExTestInitCount")(), 1);
    // The override saw the setup string and kept its own keyword; the parent made the directory.
    char note[16];
    // Holds the room in note on the way in. "hello" needs 6 bytes with its end mark, so 16 is
    // enough.
    ULONG size = sizeof note;
    ASSERT_TRUE(o->vellRestoreString("ExTest", 1, note, &size));
    EXPECT_STREQ(note, "hello");
    EXPECT_TRUE(std::filesystem::is_directory(desktopPath() + "/Tested"));
    // Style: the override adds to the parent's, which comes from the class style.
    EXPECT_EQ(o->vellQueryStyle() & (VELL_STYLE_NOSHADOW | VELL_STYLE_NOCOPY), VELL_STYLE_NOSHADOW | VELL_STYLE_NOCOPY);
    // The style flags must take effect as well as being reported: both calls refuse and return
    // null.
    EXPECT_EQ(o->vellCopy(desktop_, FALSE), nullptr);
    EXPECT_EQ(o->vellCreateShadow(desktop_, FALSE), nullptr);
    // The lock entry found by name by the library works on the object.
    auto lockThrough = testExport<ULONG (*)(VellObject*)>("ExTestLockThroughEntry");
    ULONG before = o->vellQueryLockCount();
    // The count goes up by exactly one, seen both in the value returned through the library and in
    // the object's own query below.
    EXPECT_EQ(lockThrough(o), before + 1);
    EXPECT_EQ(o->vellQueryLockCount(), before + 1);
}

// The handle is what carries over the restart, so the object has to be looked up anew. The class
// is not registered again, which shows that the registry is kept too.
TEST_F(ObjectModelTest, ClassLibraryObjectWakesAsItsClassAfterRestart) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    HOBJECT h = VellCreateObject("ExTest", "Kept", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    ASSERT_NE(h, 0u);
    restart();
    VellObject* o = VellQueryObject(h);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->vellGetClassName(), "ExTest");
    // Found through its folder too: populate wakes the directory as its class.
    desktop_->vellPopulate();
    // Comparing pointers makes sure that populate finds the object already awake for this
    // directory and does not make a second one.
    EXPECT_EQ(VellQueryObjectById((desktopPath() + "/Kept").c_str()), o);
}

TEST_F(ObjectModelTest, ClassRegistryListsAndForgets) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    // The module is never loaded in this test, so the path need not exist.
    ASSERT_TRUE(VellRegisterClass("Other", "/opt/x/OTHER.DLL"));
    auto list = registeredClasses();
    // Just the two registered classes count: the host's own classes are not part of this list.
    EXPECT_EQ(list.size(), 2u);
    // The entry is searched for, so the test does not depend on the order of the list.
    EXPECT_NE(std::find(list.begin(), list.end(), std::make_pair(std::string("ExTest"), std::string("TESTCLS"))),
              list.end());
    EXPECT_TRUE(VellDeregisterClass("Other"));
    // Removing a class that is no longer registered reports failure, which is how a caller learns
    // that nothing was removed.
    EXPECT_FALSE(VellDeregisterClass("Other"));
    list = registeredClasses();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, "ExTest");
    // A buffer too small is answered with the size needed.
    ULONG size = 4;
    char small[4];
    EXPECT_FALSE(VellEnumClasses(small, &size));
    EXPECT_GT(size, 4u);
}

// Sets up one class for each way loading can fail, then checks that each has a code and a readable
// reason. Nothing here may end the process, unlike a direct call of a class's own entry with a bad
// version.
TEST_F(ObjectModelTest, LoadFailuresAreClearErrors) {
    std::string bad = vtest::testHome() + "/NOTALIB.DLL";
    // The file exists but the loader rejects it. That gives the same code as a module that is not
    // found.
    writeFile(bad, "not an ELF file");
    ASSERT_TRUE(VellRegisterClass("Missing", "NOSUCHLIB"));
    ASSERT_TRUE(VellRegisterClass("Broken", bad.c_str()));
    ASSERT_TRUE(VellRegisterClass("NoExport", "TESTCLS")); // the library has no NoExportNewClass
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    struct Case {
        const char* name;
        const char* cls;
        ULONG major, minor;
        APIRET rc;
    } cases[] = {
        {"class never registered", "Unknown", 0, 0, VELLERR_CLASS_NOT_FOUND},
        {"module not found", "Missing", 0, 0, VELLERR_CLASS_MODULE},
        {"module not a library", "Broken", 0, 0, VELLERR_CLASS_MODULE},
        {"module without the class's export", "NoExport", 0, 0, VELLERR_CLASS_NO_EXPORT},
        {"newer minor version asked", "ExTest", 1, 3, VELLERR_CLASS_BAD_VERSION},
        {"newer major version asked", "ExTest", 2, 0, VELLERR_CLASS_BAD_VERSION},
        {"the class's own version", "ExTest", 1, 2, VELL_OK},
        {"any version", "ExTest", 0, 0, VELL_OK},
    };
    // The order of the ExTest rows is useful: 1.3 and 2.0 are refused first, then 1.2 and 0.0 must
    // still work, so a refused version does not spoil the class for later callers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back to null for each row, so that a class left from an earlier row cannot pass for
        // a result.
        M_VellObject* cls = nullptr;
        char why[512] = "";
        EXPECT_EQ(VellClassMgrFindClass(c.cls, c.major, c.minor, &cls, why, sizeof why), c.rc) << c.cls;
        if (c.rc != VELL_OK) {
            EXPECT_EQ(cls, nullptr);
            EXPECT_NE(why[0], '\0') << c.cls;
        }
    }
    APIRET rc = 0;
    EXPECT_EQ(VellCreateObject("Missing", "x", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS, &rc), 0u);
    // Creating an object reports a plain "class not found", while the class manager gave
    // VELLERR_CLASS_MODULE for the same class above. The finer reason is available only from the
    // class manager.
    EXPECT_EQ(rc, VELLERR_CLASS_NOT_FOUND);
}

using ObjectModelDeathTest = ObjectModelTest;

// Here the library's entry is called directly, past the class manager, so there is no error code
// to return and a bad version ends the process. EXPECT_EXIT runs the call in a child process,
// checks its exit code of 70 and matches the pattern against its error output.
TEST_F(ObjectModelDeathTest, BadVersionEndsInTheFatalErrorRoutine) {
    auto create = testExport<M_VellObject* (*)(ULONG, ULONG)>("ExTestNewClass");
    ASSERT_NE(create, nullptr);
    EXPECT_EXIT(create(1, 3), ::testing::ExitedWithCode(70),
                "ExTestNewClass: Error, bad version numbers.\n.*fatal error 1 \\(bad version numbers\\)");
    EXPECT_EXIT(VellFolderNewClass(2, 0), ::testing::ExitedWithCode(70), "VellFolderNewClass: Error, bad version");
    // Accepted versions build (once).
    EXPECT_NE(create(0, 0), nullptr);
    // Version 1.0 is older than the library's 1.2 and still accepted, and both calls must give the
    // same class object.
    EXPECT_EQ(create(1, 0), create(1, 2));
}

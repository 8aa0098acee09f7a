// VANTREL.DLL loaded into the object model by name: class creation with versions, the same class
// objects on every call, methods by position, the class-level hooks, and the library entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/objects/objects.h"
#include "host/sys/module.h"
#include "shell/ex_vantrel_api.h"
#include "shell/library.h"
#include "build_paths.h"

namespace {

typedef M_VellObject* (*NewClassFn)(ULONG, ULONG);

// The last argument 0 keeps a VELL_LIBPATH already set in the environment, so a run can be pointed
// at another library directory.
void useBuiltLibrary() { setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 0); }

void* symbol(HMODULE module, const char* name) {
    // The return code is dropped. Starting from nullptr, a lookup that writes no address comes out
    // as null, which the tests assert against before they use the result.
    void* address = nullptr;
    VellQueryProcAddr(module, name, &address);
    return address;
}

// Starts a fresh object model for each test, registers the class by its library name and keeps two
// things: the class object from the class manager, and a module handle of its own for looking up
// exports.
class ClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        useBuiltLibrary();
        ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
        ASSERT_TRUE(VellRegisterClass("ExVantrel", "VANTREL"));
        char why[512] = "";
        // Asks for version 1.2, the highest the tests below find accepted. The reason for a
        // failure comes back in why and is printed with the assertion.
        ASSERT_EQ(VellClassMgrFindClass("ExVantrel", 1, 2, &cls, why, sizeof why), VELL_OK) << why;
        ASSERT_EQ(VellLoadModule(nullptr, 0, "VANTREL", &module), VELL_OK);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so module may still be null. The
        // fixture's own load is given back before the object model ends.
        if (module) VellFreeModule(module);
        VellObjectModelTerm();
    }
    // A name that is not exported gives a null function pointer; check it before calling.
    NewClassFn newClass(const char* name) { return reinterpret_cast<NewClassFn>(symbol(module, name)); }

    M_VellObject* cls = nullptr;
    HMODULE module = nullptr;
};

TEST_F(ClassTest, TheClassIsBuiltOnTheFolderClassWithItsMetaclass) {
    EXPECT_STREQ(cls->vellGetName(), "ExVantrel");
    EXPECT_EQ(cls->vellGetMajorVersion(), 1u);
    EXPECT_EQ(cls->vellGetMinorVersion(), 2u);
    EXPECT_EQ(cls->vellGetParent(), VellFindClass("VellFolder"));
    ASSERT_NE(cls->vellGetMetaclass(), nullptr);
    EXPECT_STREQ(cls->vellGetMetaclass()->vellGetName(), "M_ExVantrel");
    EXPECT_EQ(cls->vellGetMetaclass()->vellGetParent(), VellFindClass("M_VellFolder"));
    // The exported records must agree with what the class manager reports, since callers can reach
    // the class either way.
    auto* cdata = static_cast<VellCClassData*>(symbol(module, "ExVantrelCClassData"));
    ASSERT_NE(cdata, nullptr);
    EXPECT_EQ(cdata->parentClass, VellFindClass("VellFolder"));
    auto* mdata = static_cast<M_ExVantrelClassDataT*>(symbol(module, "M_ExVantrelClassData"));
    ASSERT_NE(mdata, nullptr);
    EXPECT_EQ(mdata->classObject, cls->vellGetMetaclass());
    EXPECT_NE(symbol(module, "M_ExVantrelCClassData"), nullptr);
}

TEST_F(ClassTest, AcceptedVersionsReturnTheSameClassObjects) {
    NewClassFn make = newClass("ExVantrelNewClass");
    NewClassFn makeMeta = newClass("M_ExVantrelNewClass");
    ASSERT_NE(make, nullptr);
    ASSERT_NE(makeMeta, nullptr);
    // 0.0 is accepted although its major number is not 1. Only the first pair spells out its type;
    // the braced ones after it are converted to that type.
    for (auto [major, minor] : {std::pair{0u, 0u}, {1u, 0u}, {1u, 2u}}) {
        // Pointer equality shows that a repeated call hands back the existing class object and
        // builds no second one.
        EXPECT_EQ(make(major, minor), cls) << major << "." << minor;
        EXPECT_EQ(makeMeta(major, minor), cls->vellGetMetaclass()) << major << "." << minor;
    }
}

TEST_F(ClassTest, RefusedVersionsEndWithTheVersionMessage) {
    // Together with the accepted pairs above, these mark the limits: minor 3 is one past the
    // accepted 2, and major 2 fails even with minor 0.
    struct Case {
        const char* function;
        ULONG major, minor;
        const char* message;
    } cases[] = {
        {"ExVantrelNewClass", 1, 3, "ExVantrelNewClass: Error, bad version numbers."},
        {"ExVantrelNewClass", 2, 0, "ExVantrelNewClass: Error, bad version numbers."},
        {"M_ExVantrelNewClass", 1, 3, "M_ExVantrelNewClass: Error, bad version numbers."},
        {"M_ExVantrelNewClass", 2, 0, "M_ExVantrelNewClass: Error, bad version numbers."},
    };
    for (const auto& c : cases) {
        NewClassFn make = newClass(c.function);
        ASSERT_NE(make, nullptr);
        // A refusal ends the process, so the call runs in a child process, which must exit with
        // code 70 and print the message to stderr.
        EXPECT_EXIT(make(c.major, c.minor), testing::ExitedWithCode(70), c.message)
            << c.function << " " << c.major << "." << c.minor;
    }
}

TEST_F(ClassTest, TheNewMethodsAreInReleaseOrderAndCallableByPosition) {
    // The position in this list is the contract: exQueryGroupTitle is 1, exAddGroupAfter 7 and
    // exGroupListCount 15, counted from 0. A name inserted in the middle would shift every later
    // one and send callers by position to the wrong method.
    static const char* const releaseOrder[] = {
        "exSetGroupTitle", "exQueryGroupTitle", "exAddObjectHandleToGroup", "exAddObjectToGroup",
        "exRemoveObjectFromGroup", "exRemoveObjectHandleFromGroup", "exRemoveGroup", "exAddGroupAfter",
        "exMoveGroupAfter", "exMoveGroupObjectAfter", "exSortGroups", "exSortGroupContents",
        "exGroupListBeginEnum", "exGroupListEndEnum", "exGroupListNext", "exGroupListCount",
        "exGroupListIncludes", "exGroupsIncludeCount", "exGroupObjectListBeginEnum", "exGroupObjectListEndEnum",
        "exGroupObjectListNext", "exGroupObjectListCount", "exGroupObjectListIncludes", "exQueryGroupList",
        "exBeginChanges", "exEndChanges", "exAreChangesInProgress", "exNotifyOpenViews",
        "exProcessNotifications", "exQueryObjectGroup", "exQueryMiscGroup", "exQuerySelectedGroupTitle",
        "exSetSelectedGroupTitle", "exQueryHideOnOpen", "exSetHideOnOpen", "exRequestObjectMutexSem",
        "exReleaseObjectMutexSem", "exAssertObjectMutexSem",
    };
    auto* data = static_cast<ExVantrelClassDataT*>(symbol(module, "ExVantrelClassData"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->classObject, cls);
    // The bound is the number of names in releaseOrder, written out by hand; a longer list needs
    // it raised, or the added names go unchecked.
    for (ULONG i = 0; i < 38; ++i) {
        // Fatal on null, because the next line reads the token's name.
        ASSERT_NE(data->tokens[i], nullptr) << i;
        EXPECT_STREQ(data->tokens[i]->name, releaseOrder[i]) << i;
        EXPECT_EQ(cls->vellFindMethod(releaseOrder[i]), data->tokens[i]) << i;
    }

    HOBJECT h = VellCreateObject("ExVantrel", "ByPosition", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    auto* folder = static_cast<ExVantrel*>(VellQueryObject(h));
    ASSERT_NE(folder, nullptr);
    // A resolved method is a plain function that takes the object as its first argument. The casts
    // must match the real signatures, since the compiler cannot check them.
    auto add = reinterpret_cast<ExFn_exAddGroupAfter>(VellResolveToken(folder, data->tokens[EXPOS_exAddGroupAfter]));
    auto count = reinterpret_cast<ExFn_exGroupListCount>(VellResolveToken(folder, data->tokens[EXPOS_exGroupListCount]));
    auto title = reinterpret_cast<ExFn_exQueryGroupTitle>(VellResolveToken(folder, data->tokens[EXPOS_exQueryGroupTitle]));
    // Compared with a count taken beforehand, so the test does not depend on the groups a new
    // folder starts with. The result is read both by position and by an ordinary call.
    ULONG before = folder->exGroupListCount();
    Group* g = add(folder, "Games", nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(count(folder), before + 1);
    EXPECT_EQ(folder->exGroupListCount(), before + 1);
    // The method is given no buffer length, so the caller has to provide EX_TITLE_SIZE bytes.
    char buffer[EX_TITLE_SIZE];
    EXPECT_TRUE(title(folder, g, buffer));
    EXPECT_STREQ(buffer, "Games");
}

// A lookup by name (a subclass calling its parent's hook, a host that binds hooks by name) finds
// each override of the class, not the folder class's entry.
TEST_F(ClassTest, EveryOverriddenHookIsFoundByName) {
    static const char* const folderHooks[] = {
        "vellInitData", "vellUnInitData", "vellSaveState", "vellRestoreState", "vellSetFldrAttr",
        "vellSetFldrFont", "vellAddToContent", "vellDeleteFromContent", "vellQueryStyle",
        "vellCopiedFromTemplate", "vellSetup", "vellFree", "vellQueryDefaultView", "vellOpen",
    };
    M_VellObject* parent = VellFindClass("VellFolder");
    for (const char* name : folderHooks) {
        void* entry = VellResolveByName(cls, name);
        EXPECT_NE(entry, nullptr) << name;
        // An inherited hook would resolve to the parent's own entry, so a different address is the
        // sign of an override.
        EXPECT_NE(entry, VellResolveByName(parent, name)) << name;
    }
    // Class-level hooks belong to the metaclass, so they are looked up there and compared with the
    // metaclass's parent.
    static const char* const classHooks[] = {"vellclsQueryTitle", "vellclsQueryIconData", "vellclsQueryDefaultHelp",
                                             "vellclsQueryDefaultView", "vellclsQueryStyle"};
    for (const char* name : classHooks) {
        EXPECT_NE(VellResolveByName(cls->vellGetMetaclass(), name), nullptr) << name;
        EXPECT_NE(VellResolveByName(cls->vellGetMetaclass(), name),
                  VellResolveByName(cls->vellGetMetaclass()->vellGetParent(), name))
            << name;
    }

    // Called through the entries found, they are the class's own.
    HOBJECT h = VellCreateObject("ExVantrel", "ByName", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    auto* folder = static_cast<ExVantrel*>(VellQueryObject(h));
    ASSERT_NE(folder, nullptr);
    auto style = reinterpret_cast<ULONG (*)(ExVantrel*)>(VellResolveByName(cls, "vellQueryStyle"));
    auto setup = reinterpret_cast<BOOL (*)(ExVantrel*, const char*)>(VellResolveByName(cls, "vellSetup"));
    auto title = reinterpret_cast<const char* (*)(M_VellObject*)>(
        VellResolveByName(cls->vellGetMetaclass(), "vellclsQueryTitle"));
    // Checked before the calls below, which would otherwise go through a null pointer.
    ASSERT_TRUE(style && setup && title);
    EXPECT_TRUE(style(folder) & VELL_STYLE_NOCOPY);
    ULONG before = folder->exGroupListCount();
    // One NEWGROUP entry in the setup string adds one group, which shows that the entry found does
    // the class's own work.
    EXPECT_TRUE(setup(folder, "NEWGROUP=Found by name;"));
    EXPECT_EQ(folder->exGroupListCount(), before + 1);
    // For a class-level hook the object passed first is the class object itself.
    EXPECT_STREQ(title(cls), "Vantrel");
}

TEST_F(ClassTest, TheClassLevelHooksAnswerForTheClass) {
    EXPECT_STREQ(cls->vellclsQueryTitle(), "Vantrel");
    EXPECT_EQ(cls->vellclsQueryDefaultView(), 25857u);
    EXPECT_TRUE(cls->vellclsQueryStyle() & VELL_CLSSTYLE_NEVERCOPY);
    EXPECT_TRUE(cls->vellclsQueryStyle() & VELL_CLSSTYLE_FOLDER);

    // A null pointer asks for the size only; the same size is returned when a structure is filled
    // in.
    EXPECT_EQ(cls->vellclsQueryIconData(nullptr), sizeof(VellIconInfo));
    VellIconInfo info{};
    // Marker values the hook would not write by itself: it has to set format, module and resId and
    // leave cb and name as the caller had them.
    info.cb = 12345;
    std::strcpy(info.name, "untouched");
    EXPECT_EQ(cls->vellclsQueryIconData(&info), sizeof(VellIconInfo));
    EXPECT_EQ(info.format, VELL_ICON_RESOURCE);
    // The library is loaded once in the process, so the handle the class reports equals the one
    // from the fixture's own load.
    EXPECT_EQ(info.module, module);
    EXPECT_EQ(info.resId, 17925u);
    EXPECT_EQ(info.cb, 12345u);
    EXPECT_STREQ(info.name, "untouched");

    ULONG panel = 0;
    // The hook gets no length for this buffer, hence the full VELL_MAX_PATH.
    char library[VELL_MAX_PATH] = "";
    EXPECT_TRUE(cls->vellclsQueryDefaultHelp(&panel, library));
    EXPECT_EQ(panel, 17925u);
    EXPECT_STREQ(library, "VANTREL.HLP");
}

TEST_F(ClassTest, TheEntryLoadedTheSharedStringsAndPointers) {
    auto* lib = static_cast<ExLibraryState*>(symbol(module, "exLib"));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->module, module);
    EXPECT_STREQ(lib->viewTitle, "Group View");
    // This string and contentsTitleFormat carry a printf conversion, %lu and %s; a changed wording
    // has to keep it.
    EXPECT_STREQ(lib->groupTitleFormat, "Group %lu");
    EXPECT_STREQ(lib->miscTitle, "Other");
    EXPECT_STREQ(lib->contentsTitleFormat, "Contents of %s");
    EXPECT_STREQ(lib->hideText, "Hide on ~open");
    EXPECT_NE(lib->saveImmediate, nullptr);
    EXPECT_NE(lib->lockObject, nullptr);
    // An unknown reason is refused.
    auto entry = reinterpret_cast<VellModuleEntryFn>(symbol(module, "VellModuleEntry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(module, 7), 0u);
}

TEST_F(ClassTest, ANewFolderLocksItselfAwake) {
    HOBJECT h = VellCreateObject("ExVantrel", "Awake", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    VellObject* folder = VellQueryObject(h);
    ASSERT_NE(folder, nullptr);
    // A lower bound, as others may hold locks on the folder too.
    EXPECT_GE(folder->vellQueryLockCount(), 16u);
    // Idle for no time at all, it would be made dormant if it did not hold its locks.
    VellMakeDormantObjects(0);
    // The same pointer as before shows that the object stayed in memory.
    EXPECT_EQ(VellQueryObject(h), folder);
}

// Outside the object model (the installer only checks the library) the entry loads nothing.
TEST(LibraryEntryTest, LoadingWithoutTheObjectModelLoadsNothing) {
    // A plain TEST, because the ClassTest fixture would start the object model. The load runs in a
    // child process that gathers its checks in ok and exits with 0 only if all of them held, so a
    // failure shows as exit code 1 without saying which check it was.
    useBuiltLibrary();
    EXPECT_EXIT(
        {
            HMODULE module = nullptr;
            bool ok = VellLoadModule(nullptr, 0, "VANTREL", &module) == VELL_OK && !VellClassManagerActive();
            auto* lib = ok ? static_cast<ExLibraryState*>(symbol(module, "exLib")) : nullptr;
            ok = ok && lib && lib->module == nullptr && lib->classTitle[0] == '\0' && lib->groupIcon == 0;
            ok = ok && VellFreeModule(module) == VELL_OK;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

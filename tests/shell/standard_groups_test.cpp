// The standard groups on a folder where only some standard objects exist.
#include <sys/mman.h>

#include <atomic>

#include "hooks_fixture.h"
#include "host/objects/objects.h"
#include "host/objects/standard_ids.h"

namespace htest {
namespace {

// A program whose style query faults on demand: the standard-groups thread asks every object it
// copies for its style while its change batch is open.
std::atomic<bool> faultNow{false};
// A page that faults on every access: a real memory fault, where a write through a null pointer
// would be undefined behaviour the sanitizer build stops at first.
volatile int* noAccessPage() {
    static void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int*>(page);
}
class FaultyProgram : public VellProgram {
public:
    using VellProgram::VellProgram;
    ULONG vellQueryStyle() override {
        if (faultNow) *noAccessPage() = 1;
        return VellProgram::vellQueryStyle();
    }
};

void registerFaultyProgram() {
    // The class manager outlives the object model: a later case of the same process finds the class.
    if (VellFindClass("HooksFaultyProgram", 1, 2)) return;
    VellProgramNewClass(1, 2);
    M_VellObject* parent = VellFindClass("VellProgram", 1, 2);
    M_VellObject* meta = VellFindClass("M_VellProgram", 1, 2);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(meta, nullptr);
    auto* cls = new M_VellProgram("HooksFaultyProgram", 1, 2, parent, meta,
                                  [](M_VellObject* c) -> VellObject* { return new FaultyProgram(c); });
    ASSERT_TRUE(VellClassMgrRegisterClassObject(cls));
}

using StandardGroupsTest = HookTest;

HOBJECT makeStandard(const char* className, const char* title, const char* id) {
    std::string setup = std::string("OBJECTID=") + id + ";";
    HOBJECT h = VellCreateObject(className, title, setup.c_str(), VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    EXPECT_NE(h, 0u) << id;
    return h;
}

TEST_F(StandardGroupsTest, CopiesProgramsShadowsFoldersAndSkipsWhatIsMissing) {
    makeStandard("VellProgram", "Editor", VELL_ID_EDITOR);
    makeStandard("VellProgram", "Terminal", VELL_ID_TERMINAL);
    makeStandard("VellProgram", "Chess", VELL_ID_CHESS);
    HOBJECT games = makeStandard("VellFolder", "Games", VELL_ID_GAMES);
    folder->exAddGroupAfter("Mine", nullptr);

    ASSERT_TRUE(folder->vellSetup("CREATESTANDARDGROUPS=YES;"));
    ASSERT_TRUE(waitFor([&] { return groupNamed("Help") && !folder->exAreChangesInProgress(); }));

    const std::vector<std::string> expected = {"Other", "Mine", "Development", "Games", "System", "Palettes", "Misc", "Help"};
    ASSERT_EQ(groupTitles(), expected);
    auto titlesOf = [&](const char* group) {
        std::vector<std::string> out;
        for (HOBJECT h : members(groupNamed(group))) {
            VellObject* o = VellQueryObject(h);
            EXPECT_NE(o, nullptr);
            if (!o) continue;
            EXPECT_EQ(o->vellQueryFolder(), folder);
            out.push_back(o->vellGetClassName() + std::string(":") + o->vellQueryTitle());
        }
        return out;
    };
    EXPECT_EQ(titlesOf("Development"), (std::vector<std::string>{"VellProgram:Editor", "VellProgram:Terminal"}));
    std::vector<std::string> gameTitles = titlesOf("Games");
    ASSERT_EQ(gameTitles.size(), 2u);
    EXPECT_EQ(gameTitles[0], "VellProgram:Chess");
    EXPECT_EQ(gameTitles[1].rfind("VellShadow:", 0), 0u) << gameTitles[1];
    auto* shadow = static_cast<VellShadow*>(VellQueryObject(members(groupNamed("Games"))[1]));
    EXPECT_EQ(shadow->vellQueryShadowedHandle(), games);
    // The desktop is a folder: shadowed.
    ASSERT_EQ(members(groupNamed("Misc")).size(), 1u);
    EXPECT_STREQ(VellQueryObject(members(groupNamed("Misc"))[0])->vellGetClassName(), "VellShadow");
    for (const char* empty : {"System", "Palettes", "Help"}) EXPECT_TRUE(members(groupNamed(empty)).empty()) << empty;
    // The copies were placed by the thread's batches, not by content tracking.
    EXPECT_TRUE(members(groupNamed("Other")).empty());
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(StandardGroupsTest, ASecondRunAppendsASecondSet) {
    makeStandard("VellProgram", "Editor", VELL_ID_EDITOR);
    ASSERT_TRUE(folder->vellSetup("CREATESTANDARDGROUPS=YES;"));
    ASSERT_TRUE(waitFor([&] { return groupTitles().size() == 7 && !folder->exAreChangesInProgress(); }));
    ASSERT_TRUE(folder->vellSetup("CREATESTANDARDGROUPS=YES;"));
    ASSERT_TRUE(waitFor([&] { return groupTitles().size() == 13 && !folder->exAreChangesInProgress(); }));
    std::vector<std::string> titles = groupTitles();
    EXPECT_EQ(std::vector<std::string>(titles.begin() + 1, titles.begin() + 7),
              std::vector<std::string>(titles.begin() + 7, titles.end()));
    // Each run made its own copy of the editor.
    std::vector<HOBJECT> editors;
    ExListEnum* e = folder->exGroupListBeginEnum();
    Group* g = nullptr;
    while (e && folder->exGroupListNext(e, &g))
        if (std::string(g->title) == "Development")
            for (HOBJECT h : members(g)) editors.push_back(h);
    if (e) folder->exGroupListEndEnum(e);
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_NE(editors[0], editors[1]);
}

// The fault ends the thread; the batch it had open is closed, so content tracking places objects
// again and the views are not left waiting.
TEST_F(StandardGroupsTest, AFaultClosesTheOpenBatch) {
    registerFaultyProgram();
    makeStandard("HooksFaultyProgram", "Editor", VELL_ID_EDITOR);
    faultNow = true;
    ASSERT_TRUE(folder->vellSetup("CREATESTANDARDGROUPS=YES;"));
    ASSERT_TRUE(waitFor([&] { return groupNamed("Development") && !folder->exAreChangesInProgress(); }));
    faultNow = false;
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Development"}));
    VellObject* later = objectInFolder("Later");
    EXPECT_EQ(folder->exQueryObjectGroup(later), folder->exQueryMiscGroup());
}

} // namespace
} // namespace htest

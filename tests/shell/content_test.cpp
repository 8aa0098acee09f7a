// Content tracking and the background populate thread.
#include <cstdio>
#include <fstream>

#include "hooks_fixture.h"
#include "host/objects/objects.h"

namespace htest {
namespace {

using ContentTest = HookTest;

APIRET startPopulate(ExVantrel* folder, ULONG immediate) {
    auto start = reinterpret_cast<APIRET (*)(ExVantrel*, ULONG)>(mtest::librarySymbol("ExStartPopulate"));
    EXPECT_NE(start, nullptr);
    return start ? start(folder, immediate) : VELLERR_PROC_NOT_FOUND;
}

TEST_F(ContentTest, AnObjectNobodyPlacedLandsInTheMiscGroupAndStaysAwake) {
    VellObject* a = objectInFolder("A");
    EXPECT_EQ(members(folder->exQueryMiscGroup()), (std::vector<HOBJECT>{a->vellQueryHandle()}));
    EXPECT_GE(a->vellQueryLockCount(), 16u);
    EXPECT_GE(folder->vellQueryLockCount(), 16u);
}

TEST_F(ContentTest, AnObjectMadeDuringABatchIsLeftToTheBatch) {
    folder->exBeginChanges();
    VellObject* a = objectInFolder("A");
    folder->exEndChanges();
    EXPECT_EQ(folder->exGroupsIncludeCount(a), 0u);
}

TEST_F(ContentTest, ADeletedObjectLeavesAllItsGroups) {
    VellObject* a = objectInFolder("A");
    HOBJECT h = a->vellQueryHandle();
    Group* g1 = folder->exAddGroupAfter("One", nullptr);
    Group* g2 = folder->exAddGroupAfter("Two", nullptr);
    ASSERT_TRUE(folder->exAddObjectToGroup(a, g1));
    ASSERT_TRUE(folder->exAddObjectToGroup(a, g2));
    ASSERT_EQ(folder->exGroupsIncludeCount(a), 3u);
    ASSERT_TRUE(VellDestroyObject(h));
    for (Group* g : {folder->exQueryMiscGroup(), g1, g2}) EXPECT_FALSE(folder->exGroupObjectListIncludes(g, h));
}

// An object that leaves gets back exactly the locks the folder took when it joined: another
// holder's locks stay, and locks the folder never took are not given back.
TEST_F(ContentTest, LeavingGivesBackOnlyTheFolderLocks) {
    VellObject* a = newObject("A");
    const ULONG base = a->vellQueryLockCount();
    ASSERT_TRUE(a->vellMoveObject(folder));
    EXPECT_EQ(a->vellQueryLockCount(), base + 16);
    for (int i = 0; i < 3; ++i) a->vellLockObject(); // another holder
    ASSERT_TRUE(a->vellMoveObject(VellQueryDesktop()));
    EXPECT_EQ(a->vellQueryLockCount(), base + 3);

    // In the folder's contents without having passed the hook: the folder took nothing.
    VellObject* b = newObject("B");
    for (int i = 0; i < 5; ++i) b->vellLockObject();
    const ULONG held = b->vellQueryLockCount();
    ASSERT_TRUE(folder->VellFolder::vellAddToContent(b));
    folder->vellDeleteFromContent(b);
    EXPECT_EQ(b->vellQueryLockCount(), held);

    // Joined twice: both sets go back.
    ASSERT_TRUE(folder->vellAddToContent(b));
    ASSERT_TRUE(folder->vellAddToContent(b));
    EXPECT_EQ(b->vellQueryLockCount(), held + 32);
    folder->vellDeleteFromContent(b);
    EXPECT_EQ(b->vellQueryLockCount(), held);
}

// Default views the folder's members cannot open are repaired; a Vantrel folder keeps its own.
TEST_F(ContentTest, DefaultViewRepair) {
    struct Case {
        const char* className;
        ULONG view;
        ULONG expected;
    } const cases[] = {
        {"VellFolder", EX_VIEW_GROUP, VELL_OPEN_CONTENTS},
        {"ExVantrel", EX_VIEW_GROUP, EX_VIEW_GROUP},
        {"VellProgram", VELL_OPEN_PROMPT, VELL_OPEN_CONTENTS},
        {"VellFolder", VELL_OPEN_DETAILS, VELL_OPEN_DETAILS},
    };
    for (const Case& c : cases) {
        HOBJECT h = VellCreateObject(c.className, c.className, "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
        VellObject* o = VellQueryObject(h);
        ASSERT_NE(o, nullptr) << c.className;
        ASSERT_TRUE(o->vellSetDefaultView(c.view));
        ASSERT_TRUE(o->vellMoveObject(folder)) << c.className;
        EXPECT_EQ(o->vellQueryDefaultView(), c.expected) << c.className << " " << c.view;
        o->vellDelete();
    }
}

// Saved members wake where they were saved; a new file lands in the misc group; a file deleted
// on disk leaves every group it was in.
TEST_F(ContentTest, PopulateLeavesSavedMembersWhereTheyAre) {
    VellObject* a = objectInFolder("A");
    VellObject* b = objectInFolder("B");
    std::ofstream(folderPath() + "/old.txt") << "old";
    ASSERT_TRUE(folder->vellPopulate());
    std::vector<HOBJECT> placed = members(folder->exQueryMiscGroup());
    ASSERT_EQ(placed.size(), 3u);
    VellObject* old = VellQueryObject(placed[2]);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(old->vellQueryTitle(), "old.txt");
    HOBJECT ha = a->vellQueryHandle(), hb = b->vellQueryHandle(), hold = old->vellQueryHandle();
    Group* kept = folder->exAddGroupAfter("Kept", nullptr);
    Group* also = folder->exAddGroupAfter("Also", nullptr);
    for (VellObject* o : {a, b, old}) {
        ASSERT_TRUE(folder->exRemoveObjectFromGroup(o, nullptr));
        ASSERT_TRUE(folder->exAddObjectToGroup(o, kept));
    }
    ASSERT_TRUE(folder->exAddObjectToGroup(old, also));
    std::string path = folderPath();
    restart([&] { std::ofstream(path + "/notes.txt") << "new"; });
    ASSERT_EQ(startPopulate(folder, 1), VELL_OK);
    ASSERT_TRUE(waitFor([&] { return folder->vellIsPopulated() && members(folder->exQueryMiscGroup()).size() == 1; }));
    EXPECT_EQ(members(groupNamed("Kept")), (std::vector<HOBJECT>{ha, hb, hold}));
    EXPECT_EQ(members(groupNamed("Also")), (std::vector<HOBJECT>{hold}));
    VellObject* notes = VellQueryObject(members(folder->exQueryMiscGroup())[0]);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->vellQueryTitle(), "notes.txt");

    ASSERT_EQ(std::remove((path + "/old.txt").c_str()), 0);
    ASSERT_TRUE(folder->vellPopulate());
    EXPECT_EQ(members(groupNamed("Kept")), (std::vector<HOBJECT>{ha, hb}));
    EXPECT_TRUE(members(groupNamed("Also")).empty());
}

// The object model ends while a populate is under way: the end waits for it, and what it found is
// saved (before, the folder and its objects were freed under the populate).
TEST_F(ContentTest, AModelEndWaitsForARunningPopulateAndKeepsWhatItFound) {
    constexpr size_t kFiles = 3000;
    std::string path = folderPath();
    restart([&] {
        for (size_t i = 0; i < kFiles; ++i) std::ofstream(path + "/file" + std::to_string(i) + ".txt") << "x";
    });
    ASSERT_EQ(startPopulate(folder, 1), VELL_OK);
    ASSERT_TRUE(waitFor([&] { return !members(folder->exQueryMiscGroup()).empty(); }));
    restartWithoutSaving();
    EXPECT_EQ(members(folder->exQueryMiscGroup()).size(), kFiles);
}

} // namespace
} // namespace htest

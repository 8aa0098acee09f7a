// Saving and restoring the groups: the attribute's exact bytes, restarts, the fallback to the saved
// state for large folders, the older storage place, the renamed misc group, the busy save.
#include <sys/xattr.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "foundation/ex_list.h"
#include "hooks_fixture.h"
#include "host/objects/objects.h"

namespace htest {
namespace {

using Bytes = std::vector<unsigned char>;

// "Other" with 0x1A and 0x1B, then "Games" without members.
void fillExample(ExVantrel* folder) {
    Group* misc = folder->exQueryMiscGroup();
    ASSERT_NE(misc, nullptr);
    ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x1A, misc));
    ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x1B, misc));
    ASSERT_NE(folder->exAddGroupAfter("Games", nullptr), nullptr);
}

const Bytes EXAMPLE_DATA = {0x02, 0, 0, 0, 0x1A, 0, 0, 0, 0x1B, 0, 0, 0, 'O', 't', 'h', 'e',
                            'r',  0, 0, 0, 0,    0, 'G', 'a', 'm', 'e', 's', 0};

TEST_F(HookTest, SaveWritesTheAttributeBytesOfTheExample) {
    fillExample(folder);
    ASSERT_TRUE(folder->vellSaveState());
    auto value = attribute();
    ASSERT_TRUE(value.has_value());
    Bytes expected = {0xFE, 0xFF, 0x1C, 0x00};
    expected.insert(expected.end(), EXAMPLE_DATA.begin(), EXAMPLE_DATA.end());
    EXPECT_EQ(*value, expected);
    EXPECT_TRUE(savedData(6).empty());
    ULONG version = 0, hide = 1;
    EXPECT_TRUE(folder->vellRestoreLong("ExVantrel", 3, &version));
    EXPECT_EQ(version, 0x00010002u);
    EXPECT_TRUE(folder->vellRestoreLong("ExVantrel", 4, &hide));
    EXPECT_EQ(hide, 0u);
}

// The host always gives a folder its misc group, so a folder without groups is made here by taking
// the groups out of the list for one save, and putting them back for the teardown to free.
TEST_F(HookTest, AFolderWithoutGroupsKeepsTheAttributeOfAnEarlierSave) {
    fillExample(folder);
    ASSERT_TRUE(folder->vellSaveState());
    auto before = attribute();
    ASSERT_TRUE(before.has_value());

    ASSERT_EQ(folder->exRequestObjectMutexSem(10000), 0u);
    ExList* groups = folder->exQueryGroupList();
    std::vector<uintptr_t> taken;
    while (ExListCount(groups) > 0) taken.push_back(ExListRemoveFirst(groups));
    folder->exReleaseObjectMutexSem();
    ASSERT_EQ(folder->exGroupListCount(), 0u);

    EXPECT_TRUE(folder->vellSaveState());
    EXPECT_EQ(attribute(), before);
    EXPECT_TRUE(savedData(6).empty());

    ASSERT_EQ(folder->exRequestObjectMutexSem(10000), 0u);
    for (uintptr_t g : taken) ExListAddLast(groups, g);
    folder->exReleaseObjectMutexSem();
}

TEST_F(HookTest, CreateGroupSaveBuildsTheRecords) {
    auto create = reinterpret_cast<void* (*)(ExVantrel*, ULONG*)>(mtest::librarySymbol("ExCreateGroupSave"));
    ASSERT_NE(create, nullptr);
    ULONG length = 0;
    fillExample(folder);
    void* data = create(folder, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + length), EXAMPLE_DATA);
    folder->vellFreeMem(data);
}

TEST_F(HookTest, GroupsOrderTitlesAndMembersSurviveARestart) {
    fillExample(folder);
    VellObject* a = objectInFolder("Alpha");
    Group* games = groupNamed("Games");
    ASSERT_TRUE(folder->exAddObjectToGroup(a, games));
    ASSERT_TRUE(folder->exRemoveObjectFromGroup(a, groupNamed("Other")));
    ASSERT_TRUE(folder->exSetHideOnOpen(TRUE));
    HOBJECT ha = a->vellQueryHandle();
    restart();
    ASSERT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Games"}));
    // Alpha woke with the folder's contents and was left where it was saved.
    EXPECT_EQ(members(groupNamed("Other")), (std::vector<HOBJECT>{0x1A, 0x1B}));
    EXPECT_EQ(members(groupNamed("Games")), (std::vector<HOBJECT>{ha}));
    EXPECT_EQ(folder->exQueryMiscGroup(), groupNamed("Other"));
    EXPECT_TRUE(folder->exQueryHideOnOpen());
}

TEST_F(HookTest, TheRenamedMiscGroupIsFoundAgain) {
    Group* misc = folder->exQueryMiscGroup();
    ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x44, misc));
    ASSERT_TRUE(folder->exSetGroupTitle(misc, "Help"));
    restart();
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Help"}));
    EXPECT_STREQ(folder->exInstanceData().miscTitle, "Help");
    EXPECT_EQ(folder->exQueryMiscGroup(), groupNamed("Help"));
    EXPECT_EQ(members(groupNamed("Help")), (std::vector<HOBJECT>{0x44}));
}

// A folder saved the older way holds its groups in key 1 and restores them from there, whatever
// its attribute says. Key 1 is never written again and stays in the saved state: from the first
// save of groups on, what the user changed since is what comes back.
TEST_F(HookTest, KeyOneWinsUntilTheFirstSaveOfGroups) {
    fillExample(folder);
    ASSERT_TRUE(folder->vellSaveState());
    VellFlushDeferredSaves(); // nothing pending that would write a record at the restart
    ASSERT_TRUE(attribute().has_value());
    const Bytes older = {1, 0, 0, 0, 0x77, 0, 0, 0, 'O', 'l', 'd', 0};
    ASSERT_TRUE(folder->vellSaveData("ExVantrel", 1, older.data(), ULONG(older.size())));
    ASSERT_TRUE(folder->vellSaveData("ExVantrel", 7, nullptr, 0)); // the older way wrote no save record
    restartWithoutSaving();
    // The misc group "Other" is not among the old groups, so a new one follows them.
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Old", "Other"}));
    EXPECT_EQ(members(groupNamed("Old")), (std::vector<HOBJECT>{0x77}));

    ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x78, groupNamed("Old")));
    ASSERT_NE(folder->exAddGroupAfter("Newer", nullptr), nullptr);
    restart();
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Old", "Other", "Newer"}));
    EXPECT_EQ(members(groupNamed("Old")), (std::vector<HOBJECT>{0x77, 0x78}));
    EXPECT_FALSE(savedData(1).empty()) << "key 1 is left as the older way wrote it";
}

// A group saved with an empty title (the model once let direct editing give one) comes back with
// the default title and its members, rather than being dropped.
TEST_F(HookTest, AGroupSavedWithAnEmptyTitleComesBackWithTheDefaultTitle) {
    const Bytes older = {1, 0, 0, 0, 0x77, 0, 0, 0, 0, 1, 0, 0, 0, 0x78, 0, 0, 0, 'B', 0};
    ASSERT_TRUE(folder->vellSaveData("ExVantrel", 1, older.data(), ULONG(older.size())));
    ASSERT_TRUE(folder->vellSaveData("ExVantrel", 7, nullptr, 0));
    restartWithoutSaving();
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Group 1", "B", "Other"}));
    EXPECT_EQ(members(groupNamed("Group 1")), (std::vector<HOBJECT>{0x77}));
}

// An ext4 attribute holds about 4 KB: 2,000 members (8 KB) go to key 6, and back to the attribute
// once the folder shrinks; each save empties the other place.
TEST_F(HookTest, TwoThousandMembersSurviveARestartOnExt4) {
    Group* misc = folder->exQueryMiscGroup();
    for (HOBJECT h = 0x1000; h < 0x1000 + 2000; ++h) ASSERT_TRUE(folder->exAddObjectHandleToGroup(h, misc));
    Group* games = folder->exAddGroupAfter("Games", nullptr);
    ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x1000, games));
    restart();
    EXPECT_FALSE(attribute().has_value());
    EXPECT_EQ(savedData(6).size(), 2u * 4 + 2001 * 4 + 6 + 6);
    ASSERT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Games"}));
    std::vector<HOBJECT> all = members(groupNamed("Other"));
    ASSERT_EQ(all.size(), 2000u);
    for (ULONG i = 0; i < 2000; ++i) ASSERT_EQ(all[i], 0x1000 + i);

    misc = folder->exQueryMiscGroup();
    for (HOBJECT h = 0x1000 + 10; h < 0x1000 + 2000; ++h) ASSERT_TRUE(folder->exRemoveObjectHandleFromGroup(h, misc));
    restart();
    EXPECT_TRUE(attribute().has_value());
    EXPECT_TRUE(savedData(6).empty()) << "a stale key 6 would outlive the attribute's newer data";
    EXPECT_EQ(members(groupNamed("Other")).size(), 10u);
    EXPECT_EQ(members(groupNamed("Games")), (std::vector<HOBJECT>{0x1000}));
}

// Titles need not be unique: a group titled like the misc group and placed before it does not take
// the misc group's place after a restart.
TEST_F(HookTest, TheMiscGroupKeepsItsIdentityWhenTitlesRepeat) {
    Group* misc = folder->exQueryMiscGroup();
    ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x1A, misc));
    Group* twin = folder->exAddGroupAfter("Other", nullptr);
    ASSERT_NE(twin, nullptr);
    ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x2B, twin));
    ASSERT_TRUE(folder->exMoveGroupAfter(twin, nullptr));
    restart();
    ASSERT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Other"}));
    EXPECT_EQ(members(folder->exQueryMiscGroup()), (std::vector<HOBJECT>{0x1A}));
}

// A folder whose attribute can be neither written nor removed (immutable, or read-only) keeps the
// attribute of an earlier save; the newer groups, stored in the saved state, are the ones restored.
TEST_F(HookTest, AStaleAttributeNeverHidesNewerGroups) {
    fillExample(folder);
    ASSERT_TRUE(folder->vellSaveState());
    auto earlier = attribute();
    ASSERT_TRUE(earlier.has_value());
    {
        AttributesLocked locked(folderPath());
        if (!locked.available()) GTEST_SKIP() << locked.whyNot();
        ASSERT_NE(folder->exAddGroupAfter("Newer", nullptr), nullptr);
        restart();
        EXPECT_EQ(attribute(), earlier) << "the folder kept its old attribute";
        EXPECT_FALSE(savedData(6).empty());
        EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Games", "Newer"}));
    }
    // Writable again: the attribute holds the newest groups and the saved-state copy is emptied.
    ASSERT_TRUE(folder->exRemoveGroup(groupNamed("Newer")));
    ASSERT_NE(folder->exAddGroupAfter("Latest", nullptr), nullptr);
    restart();
    EXPECT_TRUE(savedData(6).empty());
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Games", "Latest"}));
}

// Both places filled, as a failed emptying leaves them: the save record names the copy a save
// wrote last; a folder saved before there was a record takes the saved-state copy, the one place
// that is always emptied when the attribute takes the groups.
TEST_F(HookTest, RestoreTakesTheCopyTheSaveRecordNames) {
    const Bytes older = {1, 0, 0, 0, 0x77, 0, 0, 0, 'O', 'l', 'd', 0};
    struct Case {
        const char* what;
        bool keepRecord;
        std::vector<std::string> restored;
    } const cases[] = {
        {"record names the attribute", true, {"Other", "Games"}},
        {"no record: the saved-state copy", false, {"Old", "Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder = newFolder();
        ASSERT_NE(folder, nullptr);
        ASSERT_NE(folder->exAddGroupAfter("Games", nullptr), nullptr);
        ASSERT_TRUE(folder->vellSaveImmediate());
        VellFlushDeferredSaves();
        ASSERT_TRUE(attribute().has_value());
        ASSERT_TRUE(folder->vellSaveData("ExVantrel", 6, older.data(), ULONG(older.size())));
        if (!c.keepRecord) ASSERT_TRUE(folder->vellSaveData("ExVantrel", 7, nullptr, 0));
        restartWithoutSaving();
        EXPECT_EQ(groupTitles(), c.restored);
    }
}

// Damaged attribute data restores the whole records before the damage and nothing after it, and
// never more than the data holds.
TEST_F(HookTest, DamagedAttributeRestoresTheWholeRecordsBeforeTheDamage) {
    const Bytes value = {0xFE, 0xFF, 0, 0, 1, 0, 0, 0, 0x2A, 0, 0, 0, 'A', 0,
                         0xFF, 0xFF, 0xFF, 0x3F, 0x2B, 0, 0, 0, 'B', 0};
    std::string path = folderPath();
    restart([&] { ASSERT_EQ(setxattr(path.c_str(), "user.VANTREL.CONTENTLIST", value.data(), value.size(), 0), 0); });
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"A", "Other"}));
    EXPECT_EQ(members(groupNamed("A")), (std::vector<HOBJECT>{0x2A}));
}

TEST_F(HookTest, ASaveWhileTheFolderIsBusyIsDeferred) {
    Group* misc = folder->exQueryMiscGroup();
    ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x1A, misc));
    VellFlushDeferredSaves();
    removexattr(folderPath().c_str(), "user.VANTREL.CONTENTLIST");

    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        ASSERT_EQ(folder->exRequestObjectMutexSem(1000), VELL_OK);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        done = true;
        folder->exReleaseObjectMutexSem();
    });
    while (!held) std::this_thread::yield();
    EXPECT_TRUE(folder->vellSaveState()) << "the parent's answer";
    EXPECT_FALSE(done.load()) << "the save waited for the lock";
    EXPECT_FALSE(attribute().has_value());
    holder.join();
    VellFlushDeferredSaves();
    EXPECT_TRUE(waitFor([&] { return attribute().has_value(); }));
}

} // namespace
} // namespace htest

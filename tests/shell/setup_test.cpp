// The class's setup-string keywords, applied through the folder's vellSetup hook.
#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "hooks_fixture.h"
#include "host/objects/objects.h"
#include "host/objects/setup_report.h"
#include "host/sys/shm.h"
#include "support/temp_home.h"

namespace htest {
namespace {

// Applies setup strings to a folder through vellSetup and checks the groups, their members, the
// answer and the refused keywords that result. Handles travel inside the strings as hexadecimal
// text, which hex builds, while longAt reads back the 32-bit words that the group content queries
// write into shared memory. Tests that run a table of cases against one folder either restore the
// groups between rows or expect each row to change nothing. The later tests share a named memory
// block with the folder and check its layout, its size limits and a fault during writing.
std::string hex(HOBJECT h) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", unsigned(h));
    return text;
}

ULONG longAt(const void* block, ULONG offset) {
    ULONG v = 0;
    // Copying the four bytes makes any offset valid, aligned or not.
    std::memcpy(&v, static_cast<const char*>(block) + offset, 4);
    return v;
}

using SetupTest = HookTest;

TEST_F(SetupTest, NewGroupTwiceMakesOneGroup) {
    EXPECT_TRUE(folder->vellSetup("NEWGROUP=Games;"));
    // A title that already exists still answers TRUE: the group asked for is there, and no second
    // one is made.
    EXPECT_TRUE(folder->vellSetup("NEWGROUP=Games;"));
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Games"}));
}

TEST_F(SetupTest, NewGroupOfFortyEightCharactersIsRefused) {
    // 47 characters is the longest title accepted. One more is refused outright rather than cut,
    // and no message box may appear for it.
    std::string longest(47, 'x'), tooLong(48, 'y');
    EXPECT_TRUE(folder->vellSetup(("NEWGROUP=" + longest + ";").c_str()));
    EXPECT_FALSE(folder->vellSetup(("NEWGROUP=" + tooLong + ";").c_str()));
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", longest}));
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(SetupTest, CreateObjectLandsInTheNamedGroupNotInTheMiscGroup) {
    ASSERT_TRUE(folder->vellSetup("NEWGROUP=Games;CREATEOBJECT=Chess;CLASS=VellProgram;INGROUP=Games;"));
    Group* games = groupNamed("Games");
    ASSERT_NE(games, nullptr);
    std::vector<HOBJECT> placed = members(games);
    ASSERT_EQ(placed.size(), 1u);
    VellObject* chess = VellQueryObject(placed[0]);
    ASSERT_NE(chess, nullptr);
    EXPECT_EQ(chess->vellQueryTitle(), "Chess");
    EXPECT_EQ(chess->vellQueryFolder(), folder);
    // A count of 1 shows that the object is in Games alone and was not also put in the misc group.
    EXPECT_EQ(folder->exGroupsIncludeCount(chess), 1u);
    EXPECT_FALSE(folder->exAreChangesInProgress());
}

TEST_F(SetupTest, CreateObjectWithoutInGroupGoesToTheMiscGroup) {
    // INGROUP is present here but names no group, so the new object falls back to the misc group
    // instead of being left out or refused.
    ASSERT_TRUE(folder->vellSetup("CREATEOBJECT=Loose;CLASS=VellProgram;INGROUP=Nowhere;"));
    ASSERT_EQ(groupTitles(), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(members(groupNamed("Other")).size(), 1u);
}

// Nothing asked for was done, so the answer is FALSE.
TEST_F(SetupTest, CreateObjectWithoutClassCreatesNothing) {
    EXPECT_FALSE(folder->vellSetup("CREATEOBJECT=Nothing;"));
    EXPECT_EQ(folder->vellQueryContentCount(), 0u);
}

// IFEXISTS=UPDATE with the object id of an object in another folder: the host updates that object
// as asked, but it joins no group of this folder.
TEST_F(SetupTest, CreateObjectUpdatingAnotherFoldersObjectPlacesItNowhere) {
    HOBJECT h = VellCreateObject("VellProgram", "Elsewhere", "OBJECTID=<HOOKS_ELSEWHERE>;", VELL_DESKTOP_ID,
                                 VELL_CO_FAILIFEXISTS);
    ASSERT_NE(h, 0u);
    folder->exAddGroupAfter("Games", nullptr);
    // Constructed before vellSetup runs, so that it can collect the names of the keywords refused
    // during the call.
    VellSetupRefusals refusals;
    EXPECT_TRUE(folder->vellSetup("CREATEOBJECT=Elsewhere;CLASS=VellProgram;IFEXISTS=UPDATE;"
                                  "OBJECTID=<HOOKS_ELSEWHERE>;TITLE=Updated;INGROUP=Games;"));
    // The update itself succeeds, hence the TRUE answer, while INGROUP alone is reported because
    // the object lives in another folder.
    EXPECT_EQ(refusals.keywords(), (std::vector<std::string>{"INGROUP"}));
    VellObject* o = VellQueryObject(h);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->vellQueryTitle(), "Updated");
    EXPECT_NE(o->vellQueryFolder(), folder);
    EXPECT_EQ(folder->exGroupsIncludeCount(o), 0u);
    EXPECT_EQ(folder->vellQueryContentCount(), 0u);
}

// The nested CREATEOBJECT changes nothing outside the desktop: an object id whose folder was
// swapped for a link to another place since names nothing it may update or replace there.
TEST_F(SetupTest, CreateObjectReachesNothingThroughAFolderSwappedForALink) {
    struct Case {
        const char* name;
        const char* ifExists;
        bool folderObject; // the object id names the subfolder, else the file
    } cases[] = {
        {"update renames a file", "UPDATE", false},
        {"replace trashes a file", "REPLACE", false},
        {"replace removes a folder", "REPLACE", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vtest::TempDir canary("vell-canary");
        const std::string desk = VellQueryDesktop()->vellQueryPath();
        const std::string swapped = desk + "/Swapped" + std::to_string(++n);
        // Both trees get the same names, so that after the swap the object's old path leads to a
        // real file or folder in the canary. Without matching names the keywords would find
        // nothing to harm and the test would prove nothing.
        for (const std::string& dir : {canary.path(), swapped}) {
            std::filesystem::create_directories(dir + "/sub");
            std::ofstream(dir + "/victim.txt") << "outside";
            std::ofstream(dir + "/sub/inner.txt") << "outside";
        }
        const auto before = vtest::fileTree(canary.path());
        const std::string id = "<HOOKS_VICTIM" + std::to_string(n) + ">";
        // The object gets its id while the path is still a real directory. Only afterwards is that
        // directory renamed and a link to the canary put in its place.
        HOBJECT h = VellQueryObjectHandle((swapped + (c.folderObject ? "/sub" : "/victim.txt")).c_str());
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(VellSetObjectData(h, ("OBJECTID=" + id + ";").c_str()));
        std::filesystem::rename(swapped, swapped + ".real");
        std::filesystem::create_directory_symlink(canary.path(), swapped);

        // The answer is left unchecked on purpose of scope: what counts is that the canary's tree
        // is the same before and after.
        folder->vellSetup(("CREATEOBJECT=x;CLASS=VellDataFile;IFEXISTS=" + std::string(c.ifExists) +
                           ";OBJECTID=" + id + ";TITLE=renamed;")
                              .c_str());
        EXPECT_EQ(vtest::fileTree(canary.path()), before);
    }
}

using Keywords = std::vector<std::string>;

// Each keyword that did nothing is named to whoever applies the string; the answer is FALSE only
// when nothing asked for was done.
TEST_F(SetupTest, RefusedKeywordsAreNamedAndTheAnswerSaysWhetherAnythingWasDone) {
    const std::string tooLong(48, 'y');
    struct Case {
        const char* what;
        std::string setup;
        BOOL answer;
        Keywords refused;
        std::vector<std::string> groups;
    } const cases[] = {
        {"empty NEWGROUP", "NEWGROUP=;", FALSE, {"NEWGROUP"}, {"Other"}},
        {"empty RENAMEDEFAULTGROUP", "RENAMEDEFAULTGROUP=;", FALSE, {"RENAMEDEFAULTGROUP"}, {"Other"}},
        {"long NEWGROUP alone", "NEWGROUP=" + tooLong + ";", FALSE, {"NEWGROUP"}, {"Other"}},
        {"long NEWGROUP, CREATEOBJECT done", "NEWGROUP=" + tooLong + ";CREATEOBJECT=Made;CLASS=VellProgram;", TRUE,
         {"NEWGROUP"}, {"Other"}},
        {"unknown VIEWGROUP", "VIEWGROUP=Nowhere;", FALSE, {"VIEWGROUP"}, {"Other"}},
        {"a value too long to read whole", "VIEWGROUP=" + std::string(1024, 'v') + ";", FALSE, {"VIEWGROUP"},
         {"Other"}},
        {"unreadable handle", "ADDOBJECTHANDLETOGROUP=zz,Other;", FALSE, {"ADDOBJECTHANDLETOGROUP"}, {"Other"}},
        {"refused rename, host keyword applied", "RENAMEDEFAULTGROUP=;TITLE=Renamed folder;", TRUE,
         {"RENAMEDEFAULTGROUP"}, {"Other"}},
        {"unknown INGROUP: the misc group", "CREATEOBJECT=Loose;CLASS=VellProgram;INGROUP=Nowhere;", TRUE,
         {"INGROUP"}, {"Other"}},
        {"VIEWGROUP runs before NEWGROUP", "NEWGROUP=Games;VIEWGROUP=Games;", TRUE, {"VIEWGROUP"},
         {"Other", "Games"}},
        {"all done", "NEWGROUP=Games;RENAMEDEFAULTGROUP=Other;", TRUE, {}, {"Other", "Games"}},
    };
    // All rows run on one folder. Groups are put back after each row, but created objects and the
    // folder's title stay, which the checks after the loop rely on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh collector for each row keeps the refusals of one string out of the next.
        VellSetupRefusals refusals;
        EXPECT_EQ(folder->vellSetup(c.setup.c_str()), c.answer);
        EXPECT_EQ(refusals.keywords(), c.refused);
        EXPECT_EQ(groupTitles(), c.groups);
        EXPECT_STREQ(folder->exInstanceData().miscTitle, "Other");
        // Only some rows make Games. Removing it lets the next row start from Other alone, as its
        // expected list assumes.
        if (Group* games = groupNamed("Games")) folder->exRemoveGroup(games);
    }
    EXPECT_EQ(folder->vellQueryTitle(), "Renamed folder");
    // Two rows create an object, one beside a refused NEWGROUP and one with an unknown INGROUP,
    // and both objects end up in the misc group.
    EXPECT_EQ(members(folder->exQueryMiscGroup()).size(), 2u) << "Made and Loose";
}

// NEWGROUP looks the title up and adds the group under one hold of the folder lock, so strings
// applied at the same time never make a title twice.
TEST_F(SetupTest, ConcurrentNewGroupsMakeEachTitleOnce) {
    constexpr int THREADS = 4, TITLES = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([this] {
            // Each thread asks for the same titles in the same order, so the threads compete for
            // the same title at nearly the same time.
            for (int i = 0; i < TITLES; ++i) folder->vellSetup(("NEWGROUP=T" + std::to_string(i) + ";").c_str());
        });
    for (auto& t : threads) t.join();
    std::vector<std::string> titles = groupTitles();
    // The 240 requests must leave 60 groups, plus the misc group that was there from the start:
    // 61.
    EXPECT_EQ(titles.size(), size_t(TITLES) + 1);
    // Sorting puts equal titles side by side, where adjacent_find sees them. The count alone would
    // not notice one title made twice while another was lost.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(std::adjacent_find(titles.begin(), titles.end()), titles.end());
}

// A new ExVantrel receives the whole setup string; it must not create a folder inside itself.
TEST_F(SetupTest, CreateObjectOfThisClassDoesNotRecurse) {
    ASSERT_TRUE(folder->vellSetup("CREATEOBJECT=Inner;CLASS=ExVantrel;"));
    std::vector<HOBJECT> placed = members(folder->exQueryMiscGroup());
    ASSERT_EQ(placed.size(), 1u);
    auto* inner = static_cast<VellFolder*>(VellQueryObject(placed[0]));
    ASSERT_NE(inner, nullptr);
    // The inner folder is populated before it is counted, so that an object created inside it
    // would show up.
    inner->vellPopulate();
    EXPECT_EQ(inner->vellQueryContentCount(), 0u);
}

TEST_F(SetupTest, MoveFindsATitleWithACommaWhole) {
    VellObject* a = objectInFolder("A");
    Group* target = folder->exAddGroupAfter("Tools, old", nullptr);
    // Only the first comma separates the handle from the title; the rest, "Tools, old", is the
    // title, comma and space included.
    ASSERT_TRUE(folder->vellSetup(("MOVEOBJECTHANDLETOGROUP=" + hex(a->vellQueryHandle()) + ",Tools, old;").c_str()));
    EXPECT_EQ(members(target), (std::vector<HOBJECT>{a->vellQueryHandle()}));
    // A move takes the object out of its former group as well, so it is left in exactly one.
    EXPECT_EQ(folder->exGroupsIncludeCount(a), 1u);
}

TEST_F(SetupTest, HandleKeywordsThatFindNothingDoNothing) {
    // An object made in the folder starts in the misc group, which is the single membership that
    // every row must leave unchanged.
    VellObject* inside = objectInFolder("Inside");
    VellObject* outside = newObject("Outside");
    Group* games = folder->exAddGroupAfter("Games", nullptr);
    const struct {
        const char* name;
        std::string setup;
    } cases[] = {
        {"another folder's object", "ADDOBJECTHANDLETOGROUP=" + hex(outside->vellQueryHandle()) + ",Games;"},
        {"no comma", "ADDOBJECTHANDLETOGROUP=" + hex(inside->vellQueryHandle()) + ";"},
        {"unreadable handle", "ADDOBJECTHANDLETOGROUP=zz,Games;"},
        {"titles match exactly", "ADDOBJECTHANDLETOGROUP=" + hex(inside->vellQueryHandle()) + ",games;"},
        {"no object", "MOVEOBJECTHANDLETOGROUP=" + hex(deadHandle()) + ",Games;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder->vellSetup(c.setup.c_str());
        EXPECT_TRUE(members(games).empty()) << c.setup;
        EXPECT_EQ(folder->exGroupsIncludeCount(inside), 1u) << c.setup;
    }
}

TEST_F(SetupTest, RemoveNeverEmptiesTheLastGroup) {
    VellObject* a = objectInFolder("A");
    Group* misc = folder->exQueryMiscGroup();
    std::string h = hex(a->vellQueryHandle());
    // Other is the object's only group here, so the removal does nothing. Once the object is in
    // Games too, the same keyword succeeds below.
    folder->vellSetup(("REMOVEOBJECTHANDLEFROMGROUP=" + h + ",Other;").c_str());
    EXPECT_EQ(members(misc), (std::vector<HOBJECT>{a->vellQueryHandle()}));

    Group* games = folder->exAddGroupAfter("Games", nullptr);
    ASSERT_TRUE(folder->vellSetup(("ADDOBJECTHANDLETOGROUP=" + h + ",Games;").c_str()));
    EXPECT_TRUE(folder->vellSetup(("REMOVEOBJECTHANDLEFROMGROUP=" + h + ",Other;").c_str()));
    EXPECT_TRUE(members(misc).empty());
    EXPECT_EQ(members(games), (std::vector<HOBJECT>{a->vellQueryHandle()}));
}

// The group keywords a file-system view of the groups asks for (tools/vell-mount): each row on
// Other {c}, Work {a, b}, Play {b}, Empty {}, with the answer and the groups (members by title) after.
TEST_F(SetupTest, GroupKeywordsRenameMoveDeleteAndUngroup) {
    VellObject* a = objectInFolder("a");
    VellObject* b = objectInFolder("b");
    VellObject* c = objectInFolder("c");
    std::map<HOBJECT, std::string> titles = {
        {a->vellQueryHandle(), "a"}, {b->vellQueryHandle(), "b"}, {c->vellQueryHandle(), "c"}};
    const std::string ha = hex(a->vellQueryHandle()), hb = hex(b->vellQueryHandle()), hc = hex(c->vellQueryHandle());
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Reads the whole state as titles in group order, each with its members' titles in member
    // order, so one comparison covers renames, moves and membership.
    auto groups = [&] {
        Groups out;
        for (const std::string& t : groupTitles()) {
            std::vector<std::string> m;
            for (HOBJECT h : members(groupNamed(t.c_str()))) m.push_back(titles[h]);
            out.emplace_back(t, m);
        }
        return out;
    };
    // Back to the start: every group but the misc group removed (their members go to it), then made again.
    auto reset = [&] {
        Group* misc = folder->exQueryMiscGroup();
        // An earlier row may have renamed the misc group. The group is therefore found by asking
        // for it, not by title, and gets its title back here.
        folder->exSetGroupTitle(misc, "Other");
        for (const std::string& t : groupTitles())
            if (Group* g = groupNamed(t.c_str()); g != misc) folder->exRemoveGroup(g);
        Group* work = folder->exAddGroupAfter("Work", misc);
        Group* play = folder->exAddGroupAfter("Play", work);
        folder->exAddGroupAfter("Empty", play);
        for (VellObject* o : {a, b}) {
            // Removing the groups sent a and b back to the misc group, so they are taken out of it
            // before they join Work. That leaves c alone in Other, as start requires.
            folder->exRemoveObjectFromGroup(o, misc);
            folder->exAddObjectToGroup(o, work);
        }
        folder->exAddObjectToGroup(b, play);
    };
    const Groups start = {{"Other", {"c"}}, {"Work", {"a", "b"}}, {"Play", {"b"}}, {"Empty", {}}};
    const struct {
        const char* name;
        std::string setup;
        bool answer;
        Groups after;
    } cases[] = {
        {"rename", "RENAMEGROUP=Work;NEWTITLE=Job;", true, {{"Other", {"c"}}, {"Job", {"a", "b"}}, {"Play", {"b"}}, {"Empty", {}}}},
        {"rename the misc group", "RENAMEGROUP=Other;NEWTITLE=Loose;", true,
         {{"Loose", {"c"}}, {"Work", {"a", "b"}}, {"Play", {"b"}}, {"Empty", {}}}},
        {"rename to the misc group's title", "RENAMEGROUP=Work;NEWTITLE=Other;", false, start},
        {"rename to a title taken", "RENAMEGROUP=Work;NEWTITLE=Play;", false, start},
        {"rename without a new title", "RENAMEGROUP=Work;", false, start},
        {"rename to 48 characters", "RENAMEGROUP=Work;NEWTITLE=" + std::string(48, 'x') + ";", false, start},
        {"move after a group", "MOVEGROUP=Empty;AFTERGROUP=Other;", true,
         {{"Other", {"c"}}, {"Empty", {}}, {"Work", {"a", "b"}}, {"Play", {"b"}}}},
        {"move first", "MOVEGROUP=Play;", true, {{"Play", {"b"}}, {"Other", {"c"}}, {"Work", {"a", "b"}}, {"Empty", {}}}},
        {"move after itself", "MOVEGROUP=Play;AFTERGROUP=Play;", false, start},
        {"move after no such group", "MOVEGROUP=Play;AFTERGROUP=None;", false, start},
        {"delete an empty group", "DELETEGROUP=Empty;", true, {{"Other", {"c"}}, {"Work", {"a", "b"}}, {"Play", {"b"}}}},
        {"delete a group with members", "DELETEGROUP=Play;", false, start},
        {"ungroup from one of two groups", "UNGROUPOBJECTHANDLE=" + hb + ",Work;", true,
         {{"Other", {"c"}}, {"Work", {"a"}}, {"Play", {"b"}}, {"Empty", {}}}},
        {"ungroup from the last group goes to the misc group", "UNGROUPOBJECTHANDLE=" + ha + ",Work;", true,
         {{"Other", {"c", "a"}}, {"Work", {"b"}}, {"Play", {"b"}}, {"Empty", {}}}},
        {"ungroup from the misc group alone", "UNGROUPOBJECTHANDLE=" + hc + ",Other;", false, start},
        {"ungroup from a group that does not hold it", "UNGROUPOBJECTHANDLE=" + ha + ",Play;", false, start},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        // Checked before each keyword, so that a reset that went wrong is not mistaken for a fault
        // of the keyword. It also gives the refused rows their meaning, since they expect start
        // again.
        ASSERT_EQ(groups(), start);
        EXPECT_EQ(folder->vellSetup(k.setup.c_str()), k.answer ? TRUE : FALSE) << k.setup;
        EXPECT_EQ(groups(), k.after) << k.setup;
    }
    // The misc group is never deleted, empty or not.
    reset();
    // Moving c to Empty leaves the misc group without members, so the refusal below cannot come
    // from the rule that a group with members is not deleted.
    folder->exRemoveObjectFromGroup(c, folder->exQueryMiscGroup());
    folder->exAddObjectToGroup(c, groupNamed("Empty"));
    EXPECT_FALSE(folder->vellSetup("DELETEGROUP=Other;"));
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Work", "Play", "Empty"}));
}

TEST_F(SetupTest, RenameDefaultGroupRenamesTheMiscGroup) {
    folder->vellSetup("RENAMEDEFAULTGROUP=Loose ends;");
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Loose ends"}));
    // The title is kept in the instance data as well as in the group, and both must change
    // together.
    EXPECT_STREQ(folder->exInstanceData().miscTitle, "Loose ends");
    // 48 characters is one too many, so the earlier title stays.
    folder->vellSetup(("RENAMEDEFAULTGROUP=" + std::string(48, 'z') + ";").c_str());
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Loose ends"}));
}

TEST_F(SetupTest, ViewGroupSelectsTheGroupAndTellsTheViews) {
    Group* games = folder->exAddGroupAfter("Games", nullptr);
    // The view is opened before the keyword is applied, because it has to be there to receive the
    // messages.
    auto& view = openView();
    folder->vellSetup("VIEWGROUP=Games;");
    char selected[EX_TITLE_SIZE] = "";
    folder->exQuerySelectedGroupTitle(selected);
    EXPECT_STREQ(selected, "Games");
    ASSERT_EQ(view.messages(), (std::vector<ULONG>{EXM_BATCH_BEGIN, EXM_SELECT_GROUP, EXM_BATCH_END}));
    // The selection is the second message, between the batch marks, and its first parameter
    // carries the address of the group.
    EXPECT_EQ(view.received()[1].mp1, MPARAM(games));
}

// Gives the folder two groups, Other with the handles 0x1A and 0x1B and an empty Games, and offers
// a named shared block for the answer. A keyword carries only the block's name, so a test first
// calls share and then applies the string that query builds. The block is freed after the test if
// one was made.
class GroupContentTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        Group* misc = folder->exQueryMiscGroup();
        folder->exAddObjectHandleToGroup(0x1A, misc);
        folder->exAddObjectHandleToGroup(0x1B, misc);
        folder->exAddGroupAfter("Games", nullptr);
    }
    void TearDown() override {
        // The pointer stays null in a test that never calls share.
        if (block) VellFreeMem(block);
        SetupTest::TearDown();
    }
    void* share(ULONG size) {
        EXPECT_EQ(VellAllocSharedMem(&block, name.c_str(), size), VELL_OK);
        // The filling marks bytes the folder has not written, so the tests can tell an untouched
        // byte from a zero in the answer.
        std::memset(block, 0xAB, size);
        return block;
    }
    std::string query(const char* keyword) { return std::string(keyword) + "=" + name + ";"; }
    const std::string name = vtest::uniqueName("hooks.groupcontent");
    void* block = nullptr;
};

TEST_F(GroupContentTest, LengthAndBlockOfTheExample) {
    // The answer takes 52 bytes: 4 for the length, 4 for the group count, 12 for each of the two
    // groups, 4 for each of the two handles, and 6 for each title with its zero. The remaining 12
    // bytes show whether anything is written past the end.
    share(64);
    folder->vellSetup(query("QUERYGROUPCONTENTLENGTH").c_str());
    EXPECT_EQ(longAt(block, 0), 52u);
    EXPECT_EQ(longAt(block, 4), 0xABABABABu) << "the length query writes offset 0 alone";

    folder->vellSetup(query("QUERYGROUPCONTENT").c_str());
    // The answer holds addresses as 32-bit values, so the block's own address is narrowed the same
    // way before offsets are added.
    const ULONG base = ULONG(reinterpret_cast<uintptr_t>(block));
    EXPECT_EQ(longAt(block, 0), 52u);
    EXPECT_EQ(longAt(block, 4), 2u);
    // "Other": title at 40, two members at 32.
    EXPECT_EQ(longAt(block, 8), base + 40);
    EXPECT_EQ(longAt(block, 12), 2u);
    EXPECT_EQ(longAt(block, 16), base + 32);
    // "Games": title at 46, no members, address 0.
    EXPECT_EQ(longAt(block, 20), base + 46);
    EXPECT_EQ(longAt(block, 24), 0u);
    EXPECT_EQ(longAt(block, 28), 0u);
    EXPECT_EQ(longAt(block, 32), 0x1Au);
    EXPECT_EQ(longAt(block, 36), 0x1Bu);
    // The 12 bytes compared include the zero after each title.
    EXPECT_EQ(std::memcmp(static_cast<char*>(block) + 40, "Other\0Games\0", 12), 0);
    // Offset 52 is the first byte after the answer and must still hold the filling.
    EXPECT_EQ(static_cast<unsigned char*>(block)[52], 0xAB);
}

TEST_F(GroupContentTest, ABlockTooSmallGetsTheLengthAlone) {
    // One byte less than the answer needs. The length is still written, so a client can learn what
    // size to ask for, but no part of the groups follows it.
    share(51);
    folder->vellSetup(query("QUERYGROUPCONTENT").c_str());
    EXPECT_EQ(longAt(block, 0), 52u);
    for (ULONG i = 4; i < 51; ++i) ASSERT_EQ(static_cast<unsigned char*>(block)[i], 0xAB) << i;
}

TEST_F(GroupContentTest, ABlockTooSmallForTheLengthGetsNothing) {
    // Three bytes cannot hold even the 4-byte length, so nothing at all is written.
    share(3);
    folder->vellSetup(query("QUERYGROUPCONTENT").c_str());
    for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(static_cast<unsigned char*>(block)[i], 0xAB) << i;
}

// A block that cannot be written past its first page, as when a client shrinks its block while the
// shell writes: the answer faults inside its walks, and the fault ends the walks and frees the lock.
TEST_F(GroupContentTest, AFaultWhileWritingEndsTheWalksAndFreesTheFolder) {
    Group* games = groupNamed("Games");
    ASSERT_NE(games, nullptr);
    // With the two handles in Other this makes 1,102 handles, or 4,408 bytes. They start at offset
    // 32 and end at 4,440, past a page of 4,096 bytes, and the two titles fill the last 12 bytes.
    for (HOBJECT h = 0x1000; h < 0x1000 + 1100; ++h) folder->exAddObjectHandleToGroup(h, games);
    const long page = sysconf(_SC_PAGESIZE);
    share(ULONG(2 * page)); // the answer needs 4,452 bytes: its handles cross into the second page
    char* second = static_cast<char*>(block) + page;
    // The second page can still be read, but a write to it now faults.
    ASSERT_EQ(mprotect(second, size_t(page), PROT_READ), 0);
    folder->vellSetup(query("QUERYGROUPCONTENT").c_str());
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    // Both lists must show no walk in progress: the list of groups and the members of Games.
    EXPECT_EQ(folder->exInstanceData().groupList->enumCount, 0u);
    EXPECT_EQ(games->members->enumCount, 0u);
    // Writing is allowed again, so the second query can finish, which it could not do if the first
    // had left the folder locked.
    ASSERT_EQ(mprotect(second, size_t(page), PROT_READ | PROT_WRITE), 0);
    folder->vellSetup(query("QUERYGROUPCONTENT").c_str());
    EXPECT_EQ(longAt(block, 4), 2u) << "the folder answers again";
}

TEST_F(GroupContentTest, AnUnknownNameWritesNothingAndTheRestRuns) {
    // No block of this name has been shared. The query finds nowhere to write, yet NEWGROUP in the
    // same string is still carried out and makes the answer TRUE.
    EXPECT_TRUE(folder->vellSetup("QUERYGROUPCONTENT=hooks.nobody;NEWGROUP=More;"));
    EXPECT_NE(groupNamed("More"), nullptr);
}

} // namespace
} // namespace htest

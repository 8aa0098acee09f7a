// The folder driven by setup strings from another process, read back with vantrel-groups: that the
// keywords reach the folder through the bus and the shell. Their rules are tested in-process in
// tests/shell/setup_test.cpp.
#include <cstring>

#include "host/client.h"
#include "host/sys/shm.h"
#include "vantrel_fixture.h"

namespace vtest {
namespace {

using Members = std::vector<std::string>;

TEST_F(VantrelShell, NewGroupAndCreateObjectPlaceTheObjectInTheNamedGroup) {
    EXPECT_TRUE(setup("NEWGROUP=Games;CREATEOBJECT=Chess notes;CLASS=VellDataFile;INGROUP=Games;"));
    std::string notes;
    std::vector<VellClientContent> contents;
    ASSERT_TRUE(VellClientListContents("<VANTREL>", &contents)) << VellClientErrorText();
    for (auto& c : contents)
        if (c.title == "Chess notes") notes = hexHandle(c.handle);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(membersOf("Games"), Members{notes});
    for (auto& g : groups())
        if (g.title != "Games") {
            EXPECT_TRUE(g.members.empty()) << g.title;
        }

    // The same title again makes no second group; without CLASS nothing is created: nothing done.
    EXPECT_TRUE(setup("NEWGROUP=Games;"));
    EXPECT_FALSE(setup("CREATEOBJECT=Nothing;"));
    int games = 0;
    for (auto& g : groups())
        games += g.title == "Games";
    EXPECT_EQ(games, 1);
    ASSERT_TRUE(VellClientListContents("<VANTREL>", &contents));
    EXPECT_EQ(contents.size(), 1u);
}

// A refused keyword beside one that did its work: vell setup answers TRUE and names the refused one
// on standard error, so a script writer can tell.
TEST_F(VantrelShell, SetupNamesTheRefusedKeywordAndStillAnswersTrue) {
    RunResult r = session.vell(
        {"setup", "<VANTREL>", "NEWGROUP=" + std::string(48, 'x') + ";CREATEOBJECT=Made;CLASS=VellDataFile;"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "TRUE\n");
    EXPECT_EQ(r.err, "vell: the object refused NEWGROUP\n");
    EXPECT_EQ(membersOf("Other").size(), 1u);
    EXPECT_EQ(groups().size(), 1u);
}

TEST_F(VantrelShell, RemovingFromAGroupThatDoesNotHoldTheObjectRemovesNothing) {
    std::string h = createInFolder("Twice");
    setup("NEWGROUP=Second;");
    setup("NEWGROUP=Third;");
    setup("ADDOBJECTHANDLETOGROUP=" + digits(h) + ",Second;");
    auto before = groups();
    EXPECT_EQ(session.shellErr().find("message box"), std::string::npos) << session.shellErr();
    setup("REMOVEOBJECTHANDLEFROMGROUP=" + digits(h) + ",Third;");
    EXPECT_EQ(groups(), before);
    // The model reports the broken expectation (headless: one line on the shell's standard error).
    EXPECT_NE(session.shellErr().find("Assertion failed"), std::string::npos) << session.shellErr();
}

TEST_F(VantrelShell, RenamedMiscGroupStillTakesNewObjects) {
    createInFolder("First");
    setup("RENAMEDEFAULTGROUP=Unsorted;");
    std::string second = createInFolder("Second");
    auto g = groups();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].title, "Unsorted");
    EXPECT_EQ(g[0].members.size(), 2u);
    EXPECT_EQ(g[0].members.back(), second);
}

// A block of the test's own, read after the folder wrote into it from the shell's process.
struct Shared {
    explicit Shared(ULONG size) : size(size) {
        static int n = 0;
        name = "vantrel-e2e." + std::to_string(getpid()) + "." + std::to_string(++n);
        EXPECT_EQ(VellAllocSharedMem(&base, name.c_str(), size), VELL_OK);
    }
    ~Shared() {
        if (base) VellFreeMem(base);
    }
    ULONG at(ULONG offset) const {
        ULONG v;
        std::memcpy(&v, static_cast<const char*>(base) + offset, 4);
        return v;
    }
    ULONG address() const { return ULONG(reinterpret_cast<uintptr_t>(base)); }
    std::string name;
    void* base = nullptr;
    ULONG size;
};

TEST_F(VantrelShell, GroupContentOfTwoGroupsIsFiftyTwoBytes) {
    std::string a = createInFolder("A"), b = createInFolder("B");
    EXPECT_TRUE(setup("NEWGROUP=Games;"));

    Shared length(4);
    setup("QUERYGROUPCONTENTLENGTH=" + length.name + ";");
    EXPECT_EQ(length.at(0), 52u);

    Shared block(52);
    setup("QUERYGROUPCONTENT=" + block.name + ";");
    ULONG base = block.address();
    EXPECT_EQ(block.at(0), 52u);
    EXPECT_EQ(block.at(4), 2u);
    EXPECT_EQ(block.at(8), base + 40); // "Other"
    EXPECT_EQ(block.at(12), 2u);
    EXPECT_EQ(block.at(16), base + 32); // its two handles
    EXPECT_EQ(block.at(20), base + 46); // "Games"
    EXPECT_EQ(block.at(24), 0u);
    EXPECT_EQ(block.at(28), 0u); // no members, no address
    EXPECT_EQ(hexHandle(block.at(32)), a);
    EXPECT_EQ(hexHandle(block.at(36)), b);
    EXPECT_EQ(std::memcmp(static_cast<char*>(block.base) + 40, "Other\0Games\0", 12), 0);
}

} // namespace
} // namespace vtest

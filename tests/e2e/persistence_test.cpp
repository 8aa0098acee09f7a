// A folder's groups across a restart of the shell, and content tracking as files come and go.
#include <csignal>
#include <fstream>

#include "host/client.h"
#include "vantrel_fixture.h"

namespace vtest {
namespace {

using Members = std::vector<std::string>;

std::string folderPath() {
    VellClientObjectInfo info;
    EXPECT_TRUE(VellClientQueryObject("<VANTREL>", &info)) << VellClientErrorText();
    return info.path;
}

bool listed(const std::string& handle) {
    std::vector<VellClientContent> contents;
    EXPECT_TRUE(VellClientListContents("<VANTREL>", &contents)) << VellClientErrorText();
    for (auto& c : contents)
        if (hexHandle(c.handle) == handle) return true;
    return false;
}

TEST_F(VantrelShell, GroupsTitlesOrderAndMembersComeBackAfterARestart) {
    std::string a = createInFolder("Alpha"), b = createInFolder("Beta"), c = createInFolder("Gamma");
    // The title holds a comma; in MOVEOBJECTHANDLETOGROUP below just the first comma ends the
    // handle, and the rest up to the semicolon is the title.
    setup("NEWGROUP=Zeta, last;");
    setup("NEWGROUP=Empty;");
    setup("NEWGROUP=Twice;");
    setup("MOVEOBJECTHANDLETOGROUP=" + digits(c) + ",Zeta, last;");
    setup("ADDOBJECTHANDLETOGROUP=" + digits(a) + ",Twice;");
    setup("ADDOBJECTHANDLETOGROUP=" + digits(c) + ",Twice;");
    setup("RENAMEDEFAULTGROUP=Loose ends;");
    auto before = groups();
    ASSERT_EQ(before.size(), 4u);
    // ADD leaves the object in its other groups while MOVE takes it out: Alpha is here and in
    // Twice, Gamma has left for Zeta.
    EXPECT_EQ(before[0], (GroupLine{"Loose ends", {a, b}}));
    EXPECT_EQ(before[3], (GroupLine{"Twice", {a, c}}));

    ASSERT_TRUE(restartShell()) << session.shellErr();
    // Read before the contents are listed, so this shows the groups as the restart alone left
    // them; the same check follows after the listing.
    EXPECT_EQ(groups(), before);
    // Populating the folder wakes every object; each finds its saved groups and stays there.
    EXPECT_TRUE(listed(a) && listed(b) && listed(c));
    EXPECT_EQ(groups(), before);
    // The renamed misc group is still the misc group.
    std::string d = createInFolder("Delta");
    // Delta names no group, so it joins at the end of whichever group is the misc one.
    EXPECT_EQ(membersOf("Loose ends"), (Members{a, b, d}));
}

TEST_F(VantrelShell, AFileMadeOutsideTheShellLandsInTheMiscGroup) {
    std::string kept = createInFolder("Kept");
    setup("NEWGROUP=Mine;");
    setup("MOVEOBJECTHANDLETOGROUP=" + digits(kept) + ",Mine;");
    std::ofstream(folderPath() + "/dropped.txt") << "from another program\n";
    std::vector<VellClientContent> contents;
    // Just the file's name is known here, so its handle has to come from the listing, which is
    // asked for before the groups are read.
    ASSERT_TRUE(VellClientListContents("<VANTREL>", &contents)) << VellClientErrorText();
    std::string dropped;
    for (auto& c : contents)
        if (c.title == "dropped.txt") dropped = hexHandle(c.handle);
    ASSERT_FALSE(dropped.empty());
    EXPECT_EQ(membersOf("Other"), Members{dropped});
    EXPECT_EQ(membersOf("Mine"), Members{kept});
}

TEST_F(VantrelShell, ADeletedFileLeavesEveryGroup) {
    std::string gone = createInFolder("Gone"), stays = createInFolder("Stays");
    setup("NEWGROUP=One;");
    setup("NEWGROUP=Two;");
    setup("ADDOBJECTHANDLETOGROUP=" + digits(gone) + ",One;");
    setup("ADDOBJECTHANDLETOGROUP=" + digits(gone) + ",Two;");
    setup("ADDOBJECTHANDLETOGROUP=" + digits(stays) + ",Two;");
    // Gone is in three groups by now: Other, where it landed when made, and One and Two.
    ASSERT_TRUE(VellClientDestroyObject(gone.c_str())) << VellClientErrorText();
    auto g = groups();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0], (GroupLine{"Other", {stays}}));
    // A group emptied this way stays in the list.
    EXPECT_EQ(g[1], (GroupLine{"One", {}}));
    EXPECT_EQ(g[2], (GroupLine{"Two", {stays}}));
    // And it stays gone after a restart.
    ASSERT_TRUE(restartShell()) << session.shellErr();
    // Compared with the state before the restart, so a member brought back from saved groups would
    // show.
    EXPECT_EQ(groups(), g);
}

} // namespace
} // namespace vtest

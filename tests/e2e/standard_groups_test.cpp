// "CREATESTANDARDGROUPS" against the shell's real standard objects: six groups in table order,
// copies of programs and shadows of folders and of one-of-a-kind objects, and a role whose
// program is not installed left out without a word.
#include <algorithm>
#include <filesystem>

#include "host/client.h"
#include "host/objects/standard_ids.h"
#include "vantrel_fixture.h"

namespace vtest {
namespace {

const std::vector<std::pair<std::string, size_t>> kFullTable = {
    {"Development", 6}, {"Games", 4}, {"System", 3}, {"Palettes", 3}, {"Misc", 5}, {"Help", 4}};

// "Help" comes last in the table and its four members exist on every system: once it is full, the
// thread is done.
bool hasHelp(const std::vector<GroupLine>& g) {
    return std::any_of(g.begin(), g.end(),
                       [](auto& x) { return x.title == "Help" && x.members.size() == 4; });
}

std::vector<GroupLine> standardGroups(const std::vector<GroupLine>& all) {
    std::vector<GroupLine> out;
    for (auto& g : all)
        if (g.title != "Other") out.push_back(g);
    return out;
}

TEST_F(VantrelShell, StandardGroupsHoldTwentyFiveMembersOnAFullSystem) {
    EXPECT_TRUE(setup("CREATESTANDARDGROUPS=YES;"));
    auto all = waitForGroups(hasHelp);
    auto groups = standardGroups(all);
    ASSERT_EQ(groups.size(), kFullTable.size());
    size_t total = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].title, kFullTable[i].first);
        EXPECT_EQ(groups[i].members.size(), kFullTable[i].second) << groups[i].title;
        total += groups[i].members.size();
    }
    EXPECT_EQ(total, 25u);
    // Each standard object is placed by the thread, none of them left to the misc group.
    for (auto& g : all)
        if (g.title == "Other") {
            EXPECT_TRUE(g.members.empty());
        }

    // Programs are copied; folders and the one-of-a-kind stand-ins are shadowed.
    ASSERT_EQ(groups[0].members.size(), 6u);
    EXPECT_EQ(classOf(groups[0].members[0]), "VellProgram"); // the text editor
    EXPECT_EQ(classOf(groups[1].members[3]), "VellShadow");  // the games folder
    for (auto& m : groups[3].members)
        EXPECT_EQ(classOf(m), "VellShadow"); // the palettes
    for (auto& m : groups[4].members)
        EXPECT_EQ(classOf(m), "VellShadow"); // templates ... desktop
}

TEST_F(VantrelShell, EveryStandardIdNamesAnObjectOnAFullSystem) {
    const char* ids[] = {VELL_ID_EDITOR,
                         VELL_ID_FIND_FILES,
                         VELL_ID_TERMINAL,
                         VELL_ID_CONSOLE,
                         VELL_ID_COMMAND_REFERENCE,
                         VELL_ID_ICON_EDITOR,
                         VELL_ID_SOLITAIRE,
                         VELL_ID_REVERSI,
                         VELL_ID_CHESS,
                         VELL_ID_GAMES,
                         VELL_ID_SYSTEM,
                         VELL_ID_STARTUP,
                         VELL_ID_SYSTEM_SETTINGS,
                         VELL_ID_COLOR_PALETTE,
                         VELL_ID_FONT_PALETTE,
                         VELL_ID_SCHEME_PALETTE,
                         VELL_ID_TEMPLATES,
                         VELL_ID_MINIMIZED_VIEWER,
                         VELL_ID_SHREDDER,
                         VELL_ID_DRIVES,
                         VELL_ID_DESKTOP,
                         VELL_ID_HELP_INDEX,
                         VELL_ID_INFORMATION,
                         VELL_ID_START_HERE,
                         VELL_ID_GLOSSARY};
    for (const char* id : ids) {
        VellClientObjectInfo info;
        EXPECT_TRUE(VellClientQueryObject(id, &info)) << id << ": " << VellClientErrorText();
    }
    // The trash the shell throws files into is the shredder, in the shell's own XDG data folder.
    VellClientObjectInfo shredder;
    ASSERT_TRUE(VellClientQueryObject(VELL_ID_SHREDDER, &shredder));
    EXPECT_EQ(shredder.path, scratch.path() + "/data/Trash");
    // The user's trash is no object to throw away: destroying it is refused and it stays.
    EXPECT_FALSE(VellClientDestroyObject(VELL_ID_SHREDDER));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path() + "/data/Trash/files"));
    EXPECT_EQ(VellClientQueryObjectHandle(VELL_ID_SHREDDER), shredder.handle);
    // The second start finds every id and makes nothing twice.
    HOBJECT editor = VellClientQueryObjectHandle(VELL_ID_EDITOR);
    ASSERT_TRUE(restartShell()) << session.shellErr();
    EXPECT_EQ(VellClientQueryObjectHandle(VELL_ID_EDITOR), editor);
}

class VantrelShellWithoutChess : public VantrelShell {
  protected:
    std::vector<std::string> installedPrograms() const override {
        auto all = allStandardPrograms();
        all.erase(std::remove(all.begin(), all.end(), "gnome-chess"), all.end());
        return all;
    }
};

TEST_F(VantrelShellWithoutChess, GamesHaveThreeMembersAndNothingIsReported) {
    EXPECT_EQ(VellClientQueryObjectHandle(VELL_ID_CHESS), 0u);
    EXPECT_TRUE(setup("CREATESTANDARDGROUPS=YES;"));
    auto groups = standardGroups(waitForGroups(hasHelp));
    ASSERT_EQ(groups.size(), 6u);
    EXPECT_EQ(groups[1].title, "Games");
    EXPECT_EQ(groups[1].members.size(), 3u);
    EXPECT_EQ(session.shellErr().find("message box"), std::string::npos) << session.shellErr();
}

} // namespace
} // namespace vtest

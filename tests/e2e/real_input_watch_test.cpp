// Files other programs make, rename and remove show in the views a person has open: the desktop,
// a folder opened with a double-click, and the misc group shown in the Group View. This test
// program is the other program: it changes the files with plain system calls while the shell runs.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/client.h"
#include "real_input_fixture.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

class LiveFolders : public OnTheDisplay {
  protected:
    int firstDisplay() const override { return 290; }

    static void write(const fs::path& p) { std::ofstream(p) << "x\n"; }
    // The names a list shows, waited for until pred holds them.
    template <class Pred> bool listShows(const AtspiNode& list, Pred pred) {
        return waitUntil([&] { return pred(names(list)); }, 60000);
    }
    static bool has(const std::vector<std::string>& v, const std::string& n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    }
    // The misc group's member handles, as vantrel-groups prints them.
    std::vector<std::string> miscMembers() { return membersOf("Other"); }
};

TEST_F(LiveFolders, FilesOtherProgramsMakeRenameAndRemoveShowInOpenViewsAndTheMiscGroup) {
    const fs::path desktop = desktopPath(), vantrel = desktop / "Vantrel";
    // A folder another program makes on the desktop shows there, and opens with a double-click.
    fs::create_directory(desktop / "Inbox");
    AtspiNode inboxIcon = item(desktopList, "Inbox", 60000);
    ASSERT_TRUE(inboxIcon.valid()) << "a folder made by another program never showed on the desktop: "
                                   << ::testing::PrintToString(names(desktopList));
    doubleClickOn(inboxIcon);
    AtspiNode inbox = frame("Inbox");
    ASSERT_TRUE(inbox.valid()) << "a double-click on Inbox opened no view";
    AtspiNode inboxList = list(inbox);
    ASSERT_TRUE(inboxList.valid()) << client->dump(inbox);
    // Out of the way of the desktop's icons, which the Group View is opened from.
    ASSERT_TRUE(moveWindow("Inbox", 900, 450));

    // The misc group shown as a person does: the Group View opened by a double-click on the desktop,
    // "Other" shown by a double-click on its record.
    openGroupView();
    if (HasFatalFailure()) return;
    AtspiNode other = item(groupPane, "Other");
    ASSERT_TRUE(other.valid()) << ::testing::PrintToString(names(groupPane));
    doubleClickOn(other);
    ASSERT_TRUE(waitUntil([&] { return client->name(contentsPane) == "Contents of Other"; }))
        << client->name(contentsPane).toStdString();

    struct Case {
        const char* name;
        fs::path dir;
        AtspiNode* list;
    } cases[] = {
        {"a folder opened with a double-click", desktop / "Inbox", &inboxList},
        {"the desktop", desktop, &desktopList},
        {"the Vantrel folder's misc group", vantrel, &contentsPane},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AtspiNode& view = *c.list;
        write(c.dir / "made.txt");
        ASSERT_TRUE(listShows(view, [](auto n) { return has(n, "made.txt"); }))
            << "made.txt never showed: " << ::testing::PrintToString(names(view));
        std::string handle;
        if (c.dir == vantrel) {
            // Placed in the misc group, where vantrel-groups reads it too.
            ASSERT_TRUE(waitUntil([&] { return has(memberTitles("Other"), "made.txt"); }))
                << ::testing::PrintToString(memberTitles("Other"));
            handle = hexHandle(VellClientQueryObjectHandle((c.dir / "made.txt").c_str()));
        }

        fs::rename(c.dir / "made.txt", c.dir / "renamed.txt");
        ASSERT_TRUE(listShows(view, [](auto n) { return has(n, "renamed.txt") && !has(n, "made.txt"); }))
            << "the rename never showed: " << ::testing::PrintToString(names(view));
        if (c.dir == vantrel) {
            // The same object: its handle, and so its place in the misc group, stays.
            EXPECT_EQ(hexHandle(VellClientQueryObjectHandle((c.dir / "renamed.txt").c_str())), handle);
            EXPECT_TRUE(has(miscMembers(), handle)) << ::testing::PrintToString(miscMembers());
            EXPECT_TRUE(has(memberTitles("Other"), "renamed.txt")) << ::testing::PrintToString(memberTitles("Other"));
        }

        fs::remove(c.dir / "renamed.txt");
        ASSERT_TRUE(listShows(view, [](auto n) { return !has(n, "renamed.txt"); }))
            << "the removal never showed: " << ::testing::PrintToString(names(view));
        if (c.dir == vantrel)
            EXPECT_TRUE(waitUntil([&] { return !has(memberTitles("Other"), "renamed.txt"); }))
                << ::testing::PrintToString(memberTitles("Other"));
    }
}

} // namespace
} // namespace vtest

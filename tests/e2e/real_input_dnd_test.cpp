// Drag and drop with a real mouse between the desktop, a folder's view, the Group View and another
// program (dnd_peer, plain Qt, none of our drag and drop): what arrives where.
#include <X11/keysym.h>

#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_paths.h"
#include "host/client.h"
#include "real_input_fixture.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

class DragAndDrop : public OnTheDisplay {
  protected:
    int firstDisplay() const override { return 270; }
    void SetUp() override {
        OnTheDisplay::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(setup("NEWGROUP=Work;"));
        createInFolder("report.txt", "INGROUP=Work;");
        ASSERT_NE(VellClientCreateObject("VellFolder", "Letters", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u);
        // Made by the shell, as the desktop's views show what it makes at once.
        for (const char* f : {"to-letters.txt", "to-group.txt"})
            ASSERT_NE(VellClientCreateObject("VellDataFile", f, "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u) << f;
        ASSERT_NE(VellClientCreateObject("VellDataFile", "letter.txt", "", (desktopPath() + "/Letters").c_str(),
                                         VELL_CO_FAILIFEXISTS), 0u);
        ASSERT_TRUE(item(desktopList, "to-group.txt").valid()) << ::testing::PrintToString(names(desktopList));
        // The views one above the other, clear of each other and of the desktop's icons at the
        // upper left (a new view is three fifths of the screen: 960 x 600 here).
        openGroupView();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(moveWindow(client->name(groupView).toStdString(), 640, 30));
        doubleClickOn(item(desktopList, "Letters"));
        letters = frame("Letters");
        ASSERT_TRUE(letters.valid()) << "Letters did not open";
        ASSERT_TRUE(moveWindow("Letters", 640, 680));
        lettersList = list(letters);
        ASSERT_TRUE(item(lettersList, "letter.txt").valid());
        AtspiNode work = item(groupPane, "Work");
        doubleClickOn(work);
        bool shown = waitUntil([&] { return names(contentsPane) == std::vector<std::string>{"report.txt"}; });
        if (!shown) input->grabScreen().save("/tmp/dnd_fail.png");
        ASSERT_TRUE(shown)
            << ::testing::PrintToString(names(contentsPane));
    }
    // A point of a list's background, clear of its records (icons flow from the upper left).
    bool freeSpot(const AtspiNode& l, int* px, int* py) {
        int left, top, w, h;
        if (!client->extents(l, left, top, w, h)) return false;
        *px = left + w - 40;
        *py = top + std::min(h - 20, 200);
        return true;
    }
    // The other program as a drop target: what it received, once it received something.
    std::string received(const std::string& out) {
        std::string text;
        waitUntil([&] {
            std::ifstream in(out);
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            return text.find("end\n") != std::string::npos;
        }, 20000);
        return text;
    }
    AtspiNode letters, lettersList;
};

TEST_F(DragAndDrop, ObjectsDraggedFromTheDesktopLandInAFolderViewAndInTheDisplayedGroup) {
    int fx, fy;
    // Into a folder's view: the file moves there (one file system, no key).
    ASSERT_TRUE(freeSpot(lettersList, &fx, &fy));
    int sx, sy;
    ASSERT_TRUE(centre(item(desktopList, "to-letters.txt"), &sx, &sy));
    input->drag(sx, sy, fx, fy);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(desktopPath() + "/Letters/to-letters.txt"); }))
        << "the file did not move into Letters";
    EXPECT_FALSE(fs::exists(desktopPath() + "/to-letters.txt"));
    EXPECT_TRUE(item(lettersList, "to-letters.txt").valid()) << ::testing::PrintToString(names(lettersList));

    // Into the Group View's contents pane: into the folder, and a member of the displayed group.
    ASSERT_TRUE(freeSpot(contentsPane, &fx, &fy));
    ASSERT_TRUE(centre(item(desktopList, "to-group.txt"), &sx, &sy));
    input->drag(sx, sy, fx, fy);
    std::vector<std::string> expected{"report.txt", "to-group.txt"};
    EXPECT_TRUE(waitUntil([&] { return memberTitles("Work") == expected; })) << ::testing::PrintToString(memberTitles("Work"));
    EXPECT_TRUE(fs::exists(desktopPath() + "/Vantrel/to-group.txt"));
    EXPECT_TRUE(waitUntil([&] { return names(contentsPane) == expected; })) << ::testing::PrintToString(names(contentsPane));
}

TEST_F(DragAndDrop, AFileDraggedOutArrivesInAnotherProgramAsItsUrl) {
    TempDir outside("peer");
    std::string out = outside.path() + "/received.txt";
    ASSERT_GT(startProgram({VANTREL_BUILD_DIR "/bin/dnd_peer", "--target", out}), 0);
    ASSERT_TRUE(moveWindow("Drop target", 100, 600)) << "the other program's window did not show";
    XTopLevel target;
    ASSERT_TRUE(input->findWindow("Drop target", &target));
    struct Case {
        const char* name;
        AtspiNode* list;
        const char* record;
        std::string path;
    } cases[] = {
        {"from the Group View", &contentsPane, "report.txt", desktopPath() + "/Vantrel/report.txt"},
        {"from a folder's view", &lettersList, "letter.txt", desktopPath() + "/Letters/letter.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(out);
        int sx, sy;
        ASSERT_TRUE(centre(item(*c.list, c.record), &sx, &sy));
        input->drag(sx, sy, target.x + target.cx / 2, target.y + target.cy / 2);
        std::string got = received(out);
        std::string url = QUrl::fromLocalFile(QString::fromStdString(c.path)).toString().toStdString();
        EXPECT_NE(got.find("url " + url + "\n"), std::string::npos) << "received:\n" << got;
        EXPECT_NE(got.find("format text/uri-list"), std::string::npos) << got;
        // Handed over, not taken away: the file stays where it is.
        EXPECT_TRUE(fs::exists(c.path));
    }
}

TEST_F(DragAndDrop, FilesDraggedInFromAnotherProgramLandInAFolderViewAndInTheDisplayedGroup) {
    TempDir outside("peer");
    for (const char* f : {"from-peer-1.txt", "from-peer-2.txt"}) std::ofstream(outside.path() + "/" + f) << f;
    struct Case {
        const char* name;
        const char* file;
        bool group; // into the Group View's contents pane, else into Letters
    } cases[] = {{"into a folder's view", "from-peer-1.txt", false}, {"into the displayed group", "from-peer-2.txt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = std::string("Drag source");
        pid_t peer = startProgram({VANTREL_BUILD_DIR "/bin/dnd_peer", "--source", outside.path() + "/" + c.file});
        ASSERT_GT(peer, 0);
        ASSERT_TRUE(moveWindow(title, 100, 600));
        XTopLevel source;
        ASSERT_TRUE(input->findWindow(title, &source));
        int fx, fy;
        ASSERT_TRUE(freeSpot(c.group ? contentsPane : lettersList, &fx, &fy));
        input->drag(source.x + source.cx / 2, source.y + source.cy / 2, fx, fy);
        std::string landed = desktopPath() + (c.group ? "/Vantrel/" : "/Letters/") + c.file;
        EXPECT_TRUE(waitUntil([&] { return fs::exists(landed); })) << landed;
        if (c.group)
            EXPECT_TRUE(waitUntil([&] {
                auto m = memberTitles("Work");
                return std::find(m.begin(), m.end(), c.file) != m.end();
            })) << ::testing::PrintToString(memberTitles("Work"));
        else
            EXPECT_TRUE(item(lettersList, c.file).valid()) << ::testing::PrintToString(names(lettersList));
        kill(peer, SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return !input->findWindow(title, nullptr); }));
    }
}

} // namespace
} // namespace vtest

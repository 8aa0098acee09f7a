// The demo on a real X display: the test starts its own Xvfb, runs the demo, and checks the
// screenshot shows the window the demo drew.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/temp_home.h"
#include "support/xvfb.h"
#include "build_paths.h"

extern char** environ;

namespace {

using vtest::Xvfb;

// Starts a program, returning its pid (0 on failure).
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    return vtest::spawnProgram(args, extraEnv);
}

TEST(XvfbDemo, AFrameWithAClientAppearsOnARealDisplay) {
    // No window manager: the frame stays exactly where the demo put it.
    vtest::XvfbOptions bare;
    bare.windowManager = false;
    Xvfb x(bare);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start (scripts/install-deps installs it)";
    vtest::TempDir dir("ws-shot");
    std::string png = dir.path() + "/shot.png";
    pid_t demo = spawn({VANTREL_BUILD_DIR "/bin/vell_ws_demo", png},
                       {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb"});
    ASSERT_NE(demo, 0);
    int status = 0;
    ASSERT_EQ(waitpid(demo, &status, 0), demo);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull());
    ASSERT_GE(shot.width(), 400);
    ASSERT_GE(shot.height(), 300);
    // Not blank: the client's dark-blue field and its red square are where the frame put them
    // (frame at 40,40; no window manager, so no decorations shift it).
    EXPECT_EQ(shot.pixelColor(40 + 60, 40 + 60), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(40 + 200, 40 + 60), QColor(0, 0, 0x80));
    EXPECT_NE(shot.pixelColor(5, 5), QColor(0, 0, 0x80)); // outside the window: the bare screen
}

// Test programs side by side start their servers from the same number: each must end up with a
// display of its own (one used to take the other's socket for its own while its server was dying).
TEST(XvfbDemo, ServersStartedTogetherEachGetADisplayOfTheirOwn) {
    constexpr int kServers = 4;
    std::vector<std::unique_ptr<Xvfb>> servers(kServers);
    std::vector<std::thread> starters;
    for (int i = 0; i < kServers; ++i)
        starters.emplace_back([&, i] {
            vtest::XvfbOptions bare;
            bare.firstDisplay = 230;
            bare.windowManager = false;
            servers[i] = std::make_unique<Xvfb>(bare);
        });
    for (auto& t : starters) t.join();
    std::set<std::string> displays;
    for (auto& x : servers) {
        ASSERT_TRUE(x->ready());
        displays.insert(x->display());
    }
    EXPECT_EQ(displays.size(), size_t(kServers));
}

// The controls under Xvfb with its window manager, so that the windows carry their title bars: the
// demo saves a screenshot of each and every one shows something.
TEST(XvfbControls, MenusADialogAndHelpAppearOnARealDisplay) {
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb or openbox did not start (scripts/install-deps installs them)";
    vtest::TempDir dir("controls-shots");
    pid_t demo = spawn({VANTREL_BUILD_DIR "/bin/vell_ws_controls_demo", dir.path()},
                       {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb"});
    ASSERT_NE(demo, 0);
    int status = 0;
    ASSERT_EQ(waitpid(demo, &status, 0), demo);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (const char* name : {"menubar.png", "popup.png", "dialog.png", "help.png"}) {
        QImage shot(QString::fromStdString(dir.path() + "/" + name));
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_GE(shot.width(), 200) << name;
        EXPECT_GE(shot.height(), 120) << name;
        // Text and controls, not an empty field: many colours (anti-aliased text) in the picture.
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int xx = 0; xx < shot.width(); xx += 2)
                colours.insert(shot.pixel(xx, y));
        EXPECT_GT(colours.size(), 20u) << name;
    }
}

} // namespace

// The Group View on a real X display: the test starts its own Xvfb with its window manager, runs
// view_demo, and checks the three screenshots show a filled view.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "support/shell_session.h"
#include "support/temp_home.h"
#include "support/xvfb.h"
#include "build_paths.h"

extern char** environ;

namespace vtest {
namespace {

// Starts a program in a process group of its own with its output in a file; 0 on failure.
pid_t spawnGroup(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                 const std::string& output) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Side by side with the window-system display tests, which start from display 90.
constexpr int kFirstDisplay = 140;

size_t colours(const QImage& shot) {
    std::set<QRgb> seen;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) seen.insert(shot.pixel(x, y));
    return seen.size();
}

TEST(GroupViewOnADisplay, TheStandardGroupsTheDraggedSplitAndOwnerDrawnShadowsAppear) {
    Xvfb x(kFirstDisplay);
    ASSERT_TRUE(x.ready()) << "Xvfb or openbox did not start (scripts/install-deps installs them)";
    TempDir home("view-home"), shots("view-shots");
    RunResult r = runProgram({VANTREL_BUILD_DIR "/bin/view_demo", home.path(), shots.path()},
                             {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "HOME=" + home.path(),
                              "VELL_LIBPATH=" VANTREL_BUILD_DIR "/lib"},
                             home.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const char* const names[] = {"groupview.png",      "groupview_dragged.png", "groupview_ownerdraw.png",
                                 "groupview_menu.png", "groupview_drag.png",    "groupview_keymenu.png",
                                 "groupview_menubar.png"};
    for (const char* name : names) {
        QImage shot(QString::fromStdString(shots.path() + "/" + name));
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_GE(shot.width(), 600) << name;
        EXPECT_GT(colours(shot), 20u) << name << ": text and icons, not an empty field";
    }
    for (const char* name : names) keepShot(shots.path() + "/" + name, name);
}

// The README's main command on a display: the demo installs the class, fills the folder Vantrel with
// the standard groups and opens its Group View; the first open shows the product information, which
// the user dismisses with Enter. The picture is the README's (VANTREL_KEEP_SHOTS keeps it).
TEST(GroupViewOnADisplay, TheDemoOpensTheVantrelFolderInItsGroupView) {
    Xvfb x(kFirstDisplay);
    ASSERT_TRUE(x.ready()) << "Xvfb or openbox did not start (scripts/install-deps installs them)";
    TempDir scratch("view-readme");
    // Without the test's own platform: the shell the demo starts shows its windows on the display.
    std::string log = scratch.path() + "/demo.txt";
    pid_t demo = spawnGroup({"/bin/bash", std::string(VANTREL_SOURCE_DIR) + "/scripts/demo", VANTREL_BUILD_DIR},
                            {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=",
                             "HOME=" + scratch.path(),
                             "XDG_DATA_HOME=" + scratch.path() + "/data",
                             "XDG_CONFIG_HOME=" + scratch.path() + "/config"},
                            log);
    ASSERT_NE(demo, 0);
    bool running = false;
    for (int i = 0; i < 1200 && !running; ++i) {
        running = readFile(log).find("demo: the shell runs") != std::string::npos;
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string png = scratch.path() + "/readme.png";
    // The Group View's own window, grabbed until its panes show (the product information comes
    // over it once it is open, and Enter dismisses it): the panes' white fields are counted inside
    // its rectangle only, so the desktop around it cannot stand in for it.
    auto whiteShare = [&] {
        if (runProgram({VANTREL_BUILD_DIR "/bin/view_demo", "--grab-window", "Group View", png},
                       {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb"}, scratch.path())
                .status != 0)
            return 0.0;
        QImage shot(QString::fromStdString(png));
        if (shot.isNull() || shot.width() < 200 || shot.height() < 150) return 0.0;
        size_t white = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) white += shot.pixel(x, y) == qRgb(255, 255, 255);
        return double(white) / (double(shot.width()) * shot.height());
    };
    double share = 0;
    for (int i = 0; running && i < 60 && share < 0.3; ++i) {
        runProgram({VANTREL_BUILD_DIR "/bin/view_demo", "--press-enter"}, {"DISPLAY=" + x.display()}, scratch.path());
        share = whiteShare();
        if (share < 0.3) std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the next look
    }
    kill(-demo, SIGTERM);
    waitpid(demo, nullptr, 0);
    ASSERT_TRUE(running) << readFile(log);
    std::string out = readFile(log);
    EXPECT_NE(out.find("\nHelp\t"), std::string::npos) << out;
    EXPECT_EQ(out.find("did not open"), std::string::npos) << out;
    QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull()) << "no window titled Group View on the display";
    EXPECT_GT(colours(shot), 20u) << "the view's panes, titles and icons";
    EXPECT_GE(share, 0.3) << "the Group View's panes do not show inside its window";
    keepShot(png, "readme.png");
}

} // namespace
} // namespace vtest

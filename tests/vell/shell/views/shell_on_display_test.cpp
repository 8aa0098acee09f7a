// `vell shell` on a real X display: the shell shows the desktop by itself, a frame titled with the
// desktop's title whose container holds the desktop's objects.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/shell_session.h"
#include "support/temp_home.h"
#include "support/xvfb.h"
#include "build_paths.h"

namespace {

// Beside the other display tests (90 and up for the window system, 140 for the Group View).
constexpr int kFirstDisplay = 170;

struct Geometry {
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string mapState; // as xwininfo says it (IsViewable, IsUnMapped, ...)
};

// Runs a program found on PATH (runProgram takes a path).
vtest::RunResult inPath(const std::vector<std::string>& args, const std::string& scratch) {
    std::string line = "exec";
    for (const std::string& a : args) line += " '" + a + "'";
    return vtest::runProgram({"/bin/sh", "-c", line}, {}, scratch);
}

// The top-level window with exactly this name, from xwininfo's tree of the display.
bool findWindow(const std::string& display, const std::string& name, Geometry* g, const std::string& scratch) {
    vtest::RunResult r = inPath({"xwininfo", "-display", display, "-name", name}, scratch);
    if (r.status != 0) return false;
    std::smatch m;
    if (std::regex_search(r.out, m, std::regex("Map State:\\s+(\\w+)"))) g->mapState = m[1];
    auto number = [&](const char* label, int* out) {
        std::regex re(std::string(label) + ":\\s+(-?[0-9]+)");
        if (!std::regex_search(r.out, m, re)) return false;
        *out = std::stoi(m[1]);
        return true;
    };
    return number("Absolute upper-left X", &g->x) && number("Absolute upper-left Y", &g->y) &&
           number("Width", &g->cx) && number("Height", &g->cy) && r.out.find("IsViewable") != std::string::npos;
}

TEST(ShellOnADisplay, TheShellShowsTheDesktopWithItsObjects) {
    vtest::Xvfb x(kFirstDisplay);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start (scripts/install-deps installs it)";
    vtest::ShellSession session; // a private bus for the shell and the `vell` commands
    ASSERT_TRUE(session.ok()) << session.error();
    const std::string home = vtest::testHome();
    vtest::TempDir scratch("shell-display");
    std::filesystem::create_directories(home + "/Desktop/Letters");
    std::ofstream(home + "/Desktop/notes.txt") << "Monday\n";

    // The shell inherits these (the test's own offscreen platform would make it headless); the
    // test itself shows nothing.
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 1);
    pid_t shell = vtest::spawnProgram({VANTREL_BUILD_DIR "/bin/vell", "shell"});
    ASSERT_NE(shell, 0);
    auto stopShell = [&] {
        if (shell <= 0) return;
        kill(shell, SIGTERM);
        waitpid(shell, nullptr, 0);
    };

    // Shown, and over most of the screen (800x600), as the desktop opens the first time.
    // The bounds are for a machine loaded with other builds and tests: a first start there loads Qt,
    // the icon theme and the MIME database slowly. Waiting longer costs nothing when it is quick.
    Geometry g;
    bool shown = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180); !shown;) {
        shown = findWindow(x.display(), "Desktop", &g, scratch.path()) && g.cx >= 600 && g.cy >= 400;
        if (shown || std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string shellState = "running";
    if (!shown) {
        int ws = 0;
        if (waitpid(shell, &ws, WNOHANG) == shell) {
            shellState = WIFSIGNALED(ws) ? "killed by signal " + std::to_string(WTERMSIG(ws))
                                         : "ended with status " + std::to_string(WEXITSTATUS(ws));
            shell = 0;
        }
        if (shell) stopShell();
    }
    ASSERT_TRUE(shown) << "no window titled Desktop over most of " << x.display() << " (last seen " << g.cx << "x"
                       << g.cy << ", " << (g.mapState.empty() ? "never" : g.mapState) << "); the shell: " << shellState;

    // The objects: icons and titles in the container, not a blank field. The upper part of the
    // desktop (a window without a title bar, placed over the work area once shown), where the
    // first row of icons lies, is looked at once the records are in.
    std::string png = scratch.path() + "/screen.png";
    size_t inked = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
         inked < 400 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        findWindow(x.display(), "Desktop", &g, scratch.path());
        if (inPath({"scrot", "-o", png}, scratch.path()).status != 0) continue;
        QImage shot(QString::fromStdString(png));
        if (shot.isNull()) continue;
        inked = 0;
        const QRgb background = shot.pixel(g.x + g.cx - 20, g.y + g.cy / 2);
        for (int y = g.y; y < std::min(g.y + 160, shot.height()); ++y)
            for (int x0 = g.x + 4; x0 < std::min(g.x + g.cx - 4, shot.width()); ++x0) inked += shot.pixel(x0, y) != background;
    }
    stopShell();
    EXPECT_GE(inked, 400u) << "the desktop's icons and titles";
    vtest::keepShot(png, "shell_desktop.png");
}

} // namespace

// `vell shell` on a real X display ends on SIGTERM whatever windows it shows: its windows leave
// closing to their frame's procedure, which must not keep the shell from ending.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/shell_session.h"
#include "support/temp_home.h"
#include "support/xvfb.h"

namespace {

// Beside the other display tests (90 and up for the window system, 140 for the Group View, 170
// for the desktop).
constexpr int kFirstDisplay = 180;

struct Case {
    const char* name;
    std::vector<std::string> open; // `vell open` arguments; empty: the desktop alone
};

TEST(ShellOnADisplay, SigtermEndsTheShellWithViewsOpen) {
    const std::string home = vtest::testHome();
    std::filesystem::create_directories(home + "/Desktop/Letters");
    const Case cases[] = {
        {"the desktop alone", {}},
        {"a folder's contents view", {home + "/Desktop/Letters", "CONTENTS"}},
        {"a folder's settings view", {home + "/Desktop/Letters", "SETTINGS"}},
    };
    vtest::Xvfb x(kFirstDisplay);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start (scripts/install-deps installs it)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vtest::ShellSession session;
        ASSERT_TRUE(session.ok()) << session.error();
        session.showOnDisplay(x.display());
        ASSERT_TRUE(session.startShell()) << session.shellErr();
        if (!c.open.empty()) {
            std::vector<std::string> args{"open"};
            args.insert(args.end(), c.open.begin(), c.open.end());
            vtest::RunResult r = session.vell(args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // shown, and the window manager has it
        // 0: it ended by itself within 20 s; -1: it had to be killed.
        EXPECT_EQ(session.stopShell(SIGTERM), 0) << session.shellErr();
    }
}

} // namespace

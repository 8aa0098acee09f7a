// Test main: every test case runs with a VELL_HOME of its own and Qt's offscreen platform, so cases
// never see each other's profile, desktop or shell, tests never touch the user's profile and never
// need a display unless they start one. A program therefore passes run whole, shuffled or repeated,
// as well as one case per process under ctest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/sys/profile.h"
#include "support/temp_home.h"
#include "build_paths.h"

extern char** environ;

namespace vtest {
namespace {
std::unique_ptr<TempDir> g_home;
std::string g_homePath;

void useHome(std::unique_ptr<TempDir> home) {
    g_home = std::move(home);
    g_homePath = g_home ? g_home->path() : std::string();
    if (g_home) setenv("VELL_HOME", g_homePath.c_str(), 1);
}

std::vector<std::string> environment() {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    return vars;
}

// Puts the environment back as it was (cases set HOME, XDG folders, the bus address, ...).
void restoreEnvironment(const std::vector<std::string>& saved) {
    for (const std::string& var : environment())
        if (std::find(saved.begin(), saved.end(), var) == saved.end())
            unsetenv(var.substr(0, var.find('=')).c_str());
    for (const std::string& var : saved) {
        size_t eq = var.find('=');
        setenv(var.substr(0, eq).c_str(), var.c_str() + eq + 1, 1);
    }
}

// Each case starts from the same environment with a fresh home. After it, the profile of its home
// is closed (the next open finds the next home), its home is removed and its environment undone.
// Suite-level set-up and tear-down run in a home of their own.
class FreshCase : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        saved_ = environment();
        useHome(std::make_unique<TempDir>("vell-home"));
    }
    void OnTestEnd(const testing::TestInfo&) override {
        VellPrfClose();
        restoreEnvironment(saved_);
        useHome(std::make_unique<TempDir>("vell-home"));
    }
    std::vector<std::string> saved_;
};
} // namespace

const std::string& testHome() { return g_homePath; }
} // namespace vtest

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the program; "threadsafe" keeps that sound in programs that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vtest::useHome(std::make_unique<vtest::TempDir>("vell-home"));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Class libraries and test modules built with the tests are found by name.
    setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 0);
    testing::UnitTest::GetInstance()->listeners().Append(new vtest::FreshCase);
    int rc = RUN_ALL_TESTS();
    VellPrfClose();
    vtest::useHome(nullptr);
    return rc;
}

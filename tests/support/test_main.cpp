// Test main: every test program runs with its own temporary VELL_HOME and Qt's offscreen platform,
// so tests never touch the user's profile and never need a display unless they start one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/temp_home.h"

namespace vtest {
namespace {
std::unique_ptr<TempDir> g_home;
std::string g_homePath;
} // namespace

const std::string& testHome() { return g_homePath; }
} // namespace vtest

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the program; "threadsafe" keeps that sound in programs that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vtest::g_home = std::make_unique<vtest::TempDir>("vell-home");
    vtest::g_homePath = vtest::g_home->path();
    setenv("VELL_HOME", vtest::g_homePath.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Class libraries and test modules built with the tests are found by name.
    setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 0);
    int rc = RUN_ALL_TESTS();
    vtest::g_home.reset();
    return rc;
}

// The README's main command after the build: scripts/demo starts its own bus and shell, installs
// the class library with vantrelinst, waits for the folder Vantrel's standard groups and prints
// them; --once ends it cleanly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/shell_session.h"
#include "support/temp_home.h"
#include "build_paths.h"

namespace vtest {
namespace {

TEST(Demo, PrintsTheSixStandardGroupsAndEndsCleanly) {
    TempDir scratch("vantrel-demo");
    // A bus of its own (dbus-run-session), and the user's trash and templates left alone.
    std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=", "HOME=" + scratch.path(),
                                 "XDG_DATA_HOME=" + scratch.path() + "/data",
                                 "XDG_CONFIG_HOME=" + scratch.path() + "/config"};
    std::vector<std::string> demo{"/bin/bash", std::string(VANTREL_SOURCE_DIR) + "/scripts/demo",
                                  VANTREL_BUILD_DIR, "--once"};
    RunResult first = runProgram(demo, env, scratch.path());
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.err.find("About to install Vantrel using DLL 'VANTREL'.  Continue?\nVantrel created.\n"),
              std::string::npos)
        << first.err;
    for (const char* title :
         {"\nDevelopment\t", "\nGames\t", "\nSystem\t", "\nPalettes\t", "\nMisc\t", "\nHelp\t"})
        EXPECT_NE(first.out.find(title), std::string::npos) << title << " in\n" << first.out;
    EXPECT_NE(first.out.find("demo: the shell ended cleanly"), std::string::npos) << first.out;

    // A second run finds the folder and its groups and adds no second set.
    RunResult second = runProgram(demo, env, scratch.path());
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("it has the standard groups already"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("\nHelp\t"), second.out.rfind("\nHelp\t")) << second.out;
}

} // namespace
} // namespace vtest

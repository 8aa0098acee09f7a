// The command line: the same install and uninstall without a display, the messages on standard
// error, questions answered only with --yes.
#include "build_paths.h"
#include "host/client.h"
#include "installer/installer.h"
#include "installer_fixture.h"

namespace vtest {
namespace {

// The rows run in order against one shell, and each starts from the registration the previous one
// left. Moving or removing a row changes what the following ones find: "uninstall without --yes",
// for example, needs the install before it.
TEST_F(InstallerTest, TheCommandLineInstallsAndUninstalls) {
    const std::string lib = folderWithLibrary("lib");
    const std::string confirm = "About to install Vantrel using DLL '" + lib + "/VANTREL.DLL'.  Continue?";
    const std::string ask =
        "About to uninstall.  Be certain that all instances of the Vantrel are deleted before choosing Yes to continue.";
    // Status 0 means done, 1 means refused or failed, and 2 means that the command line itself was
    // wrong. The rows with status 2 follow a successful install and expect the class to be
    // registered still, so a bad command line changes nothing.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> lines; // standard error, in order (each must appear)
        bool registeredAfter;
    } cases[] = {
        {"install without --yes", {"--install", lib}, 1, {confirm, "vantrelinst: not confirmed"}, false},
        {"install a missing folder", {"--install", scratchPath("gone"), "--yes"}, 1,
         {"Path '" + scratchPath("gone") + "' is not valid."}, false},
        {"install", {"--install", "--yes", lib}, 0, {confirm, "Vantrel created."}, true},
        {"uninstall without --yes", {"--uninstall"}, 1, {ask, "vantrelinst: not confirmed"}, true},
        {"uninstall", {"--uninstall", "--yes"}, 0, {ask, "Successfully uninstalled."}, false},
        {"uninstall what is not there", {"--uninstall", "--yes"}, 1, {ask, "Unable to deregister Vantrel."}, false},
        {"install from the library path", {"--install", "--yes"}, 0,
         {"About to install Vantrel using DLL 'VANTREL'.  Continue?", "Vantrel created."}, true},
        {"an unknown option", {"--install", "--force"}, 2, {"vantrelinst: unknown option '--force'", "usage:"}, true},
        {"two folders", {"--install", lib, lib}, 2, {"usage:"}, true},
        {"an unknown mode", {"--remove"}, 2, {"usage:"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = installer(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The search goes on behind the last match, which enforces the order of the lines. A
        // missing line leaves the position alone, so the lines after it are still looked for.
        size_t at = 0;
        for (const std::string& line : c.lines) {
            size_t found = r.err.find(line, at);
            EXPECT_NE(found, std::string::npos) << "missing \"" << line << "\" in:\n" << r.err;
            if (found != std::string::npos) at = found + line.size();
        }
        EXPECT_EQ(vantrelinst::IsClassRegistered(), c.registeredAfter);
    }
}

TEST_F(InstallerTest, WithoutADisplayTheDialogIsNotTriedAndTheUsageIsShown) {
    // Empty values take both display systems and the Qt platform choice away from the child
    // process. The status is 1, not the 2 of a wrong command line, although the usage is printed
    // as well.
    RunResult r = runProgram({std::string(VANTREL_BUILD_DIR) + "/bin/vantrelinst"},
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, scratch.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vantrelinst: no display for the dialog; use --install or --uninstall\nusage:"),
              std::string::npos)
        << r.err;
}

TEST_F(InstallerTest, HelpPrintsTheUsage) {
    RunResult r = installer({"--help"});
    EXPECT_EQ(r.status, 0);
    // Help that was asked for goes to standard output with status 0; the usage shown after a
    // mistake goes to standard error.
    EXPECT_NE(r.out.find("vantrelinst --install [DIR] [--yes]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("vantrelinst --uninstall [--yes]"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(InstallerTest, WithoutAShellTheRegistrationFailsWithTheReason) {
    ASSERT_EQ(session.stopShell(SIGTERM), 0);
    RunResult r = installer({"--install", folderWithLibrary("lib"), "--yes"});
    EXPECT_EQ(r.status, 1);
    // The failed step comes first and the reason on a line of its own. The wording of the reason
    // is left open; only its prefix is checked.
    EXPECT_NE(r.err.find("Unable to register Vantrel class.\nvantrelinst: "), std::string::npos) << r.err;
}

} // namespace
} // namespace vtest

// A class library whose class build faults, aborts or exits the process is never kept registered,
// and one left registered (by an older shell) is reported once at start and skipped: the shell
// serves, so it can be deregistered.
#include <csignal>

#include "host/objects/objects.h"
#include "host/sys/profile.h"
#include "shell_fixture.h"
#include "build_paths.h"

namespace vtest {
namespace {

const std::string kFaultyModule = std::string(VANTREL_BUILD_DIR) + "/lib/FAULTY.DLL";

struct FaultyCase {
    const char* name;
    const char* className;
    const char* says;  // what the refusal of the registration says
    bool endsProcess;  // the build takes its process down (what the shell skips at start)
};
const FaultyCase kFaulty[] = {
    {"memory fault", "FaultyFault", "crashed while building class FaultyFault", true},
    {"abort", "FaultyAbort", "crashed while building class FaultyAbort", true},
    {"exit", "FaultyExit", "ended the process while building class FaultyExit (exit status 3)", true},
    {"no class", "FaultyNothing", "built no class", false},
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ShellProcess, AClassWhoseBuildFailsIsNeitherKeptNorTheShellsEnd) {
    for (const FaultyCase& c : kFaulty) {
        SCOPED_TRACE(c.name);
        RunResult r = vell({"register", c.className, kFaultyModule});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(session.shellAlive());
        RunResult classes = vell({"classes"});
        EXPECT_EQ(classes.status, 0) << classes.err;
        EXPECT_EQ(classes.out.find(c.className), std::string::npos);
    }
}

TEST_F(ShellProcess, AFaultingClassLeftRegisteredIsReportedOnceAndSkipped) {
    ASSERT_EQ(session.stopShell(SIGTERM), 0);
    // As an earlier shell, which kept a registration before building the class, left it.
    VellPrfClose();
    for (const FaultyCase& c : kFaulty) ASSERT_TRUE(VellRegisterClass(c.className, kFaultyModule.c_str()));
    VellPrfClose();
    ASSERT_TRUE(session.startShell()) << session.shellErr();
    const std::string err = session.shellErr();
    for (const FaultyCase& c : kFaulty) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(count(err, std::string("class ") + c.className + " is not available"), 1u) << err;
        if (c.endsProcess) {
            EXPECT_NE(err.find(std::string("vell deregister ") + c.className), std::string::npos) << err;
        }
        // The shell serves, and the class can be removed through it.
        RunResult gone = vell({"deregister", c.className});
        EXPECT_EQ(gone.status, 0) << gone.err;
    }
    EXPECT_EQ(vell({"classes"}).out.find("Faulty"), std::string::npos);
    EXPECT_TRUE(session.shellAlive());
}

} // namespace
} // namespace vtest

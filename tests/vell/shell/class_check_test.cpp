// Registering a class checks the module without running it: a module that cannot serve the class,
// or that would take the place of a host class, is refused before any of its code runs.
#include <sys/stat.h>

#include "shell_fixture.h"
#include "support/temp_home.h"
#include "build_paths.h"

namespace vtest {
namespace {

const std::string kMarkerModule = std::string(VANTREL_BUILD_DIR) + "/lib/MARKER.DLL";

class ClassCheck : public ShellProcess {
protected:
    std::vector<std::string> shellEnv() const override { return {"VELL_TEST_MARKER=" + marker()}; }
    std::string marker() const { return scratch.path() + "/marked"; }
    bool marked() const {
        struct stat st;
        return ::stat(marker().c_str(), &st) == 0;
    }
    TempDir scratch{"vell-marker"};
};

TEST_F(ClassCheck, ModuleIsRefusedWithoutRunningIt) {
    struct Case {
        const char* name;
        const char* className;
        const char* says;
    };
    const Case cases[] = {
        {"no export for the class", "Marker", "does not export MarkerNewClass"},
        {"a host class's name", "VellFolder", "is the host's own"},
        {"a host metaclass's name", "M_VellFolder", "is the host's own"},
    };
    for (const Case& c : cases) {
        RunResult r = vell({"register", c.className, kMarkerModule});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(marked()) << c.name << ": the module ran";
        EXPECT_EQ(vell({"classes"}).out.find(c.className), std::string::npos) << c.name;
    }
    // The marker does show a load: a class the module exports passes the check, the class manager
    // loads the module to build it (which fails, so it is not kept).
    RunResult loaded = vell({"register", "ShMarker", kMarkerModule});
    EXPECT_EQ(loaded.status, 1);
    EXPECT_TRUE(marked());
    EXPECT_EQ(vell({"classes"}).out.find("ShMarker"), std::string::npos);
}

} // namespace
} // namespace vtest

/*
 * Loads a test library, TESTMOD.DLL, from the build's lib folder through the module calls and
 * checks handles, reference counts, error codes and search order. The fixture points VELL_LIBPATH
 * at that folder before each test, and environment variables steer the library itself: TESTMOD_LOG
 * names the file in which its attach and detach show up, and TESTMOD_REFUSE makes its attach fail.
 * Since the environment belongs to the whole process, what one test sets there stays until it is
 * set again or unset.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/errors.h"
#include "host/sys/module.h"
#include "support/temp_home.h"
#include "build_paths.h"

namespace {

const std::string kLibDir = std::string(VANTREL_BUILD_DIR) + "/lib";

// A file that can't be opened reads as an empty string, so a log that was never created compares
// equal to "".
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tests name their library path themselves rather than relying on the runner's environment.
class Modules : public testing::Test {
  protected:
    // The last argument overwrites an existing value, which also undoes the other paths that the
    // search-order test sets.
    void SetUp() override { setenv("VELL_LIBPATH", kLibDir.c_str(), 1); }
};

TEST_F(Modules, LoadedTwiceIsOneModuleAttachedOnce) {
    vtest::TempDir dir;
    const std::string log = dir.path() + "/log";
    setenv("TESTMOD_LOG", log.c_str(), 1);
    HMODULE byName = nullptr, byBareName = nullptr, byPath = nullptr;
    char fail[256];
    ASSERT_EQ(VellLoadModule(fail, sizeof fail, "TESTMOD.DLL", &byName), VELL_OK) << fail;
    ASSERT_EQ(VellLoadModule(fail, sizeof fail, "TESTMOD", &byBareName), VELL_OK) << fail; // ".DLL" added
    // The detour through "/../lib/" spells the same file differently, so the equal handles below
    // show that a module is known by its resolved file and not by the text of its name.
    ASSERT_EQ(VellLoadModule(fail, sizeof fail, (kLibDir + "/../lib/TESTMOD.DLL").c_str(), &byPath), VELL_OK);
    EXPECT_EQ(byName, byBareName);
    EXPECT_EQ(byName, byPath);
    EXPECT_EQ(readFile(log), "attach\n");

    char name[4096];
    ASSERT_EQ(VellQueryModuleName(byName, sizeof name, name), VELL_OK);
    char real[4096];
    ASSERT_NE(realpath((kLibDir + "/TESTMOD.DLL").c_str(), real), nullptr);
    EXPECT_STREQ(name, real);
    // Five bytes can't hold an absolute path ending in "/TESTMOD.DLL", which alone takes 12
    // characters and a closing zero.
    EXPECT_EQ(VellQueryModuleName(byName, 5, name), VELLERR_BUFFER_OVERFLOW);

    void* fn = nullptr;
    ASSERT_EQ(VellQueryProcAddr(byName, "TestModAnswer", &fn), VELL_OK);
    EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 42);
    EXPECT_EQ(VellQueryProcAddr(byName, "NoSuchExport", &fn), VELLERR_PROC_NOT_FOUND);

    // Three loads succeeded above, so three frees are due: the first two take the count from 3 to
    // 1 and must leave the log as it was.
    EXPECT_EQ(VellFreeModule(byName), VELL_OK);
    EXPECT_EQ(VellFreeModule(byName), VELL_OK);
    EXPECT_EQ(readFile(log), "attach\n");
    EXPECT_EQ(VellFreeModule(byName), VELL_OK); // the last free detaches
    EXPECT_EQ(readFile(log), "attach\ndetach\n");
    // The variable still holds the old handle value, and both calls must recognise it as stale and
    // answer with an error.
    EXPECT_EQ(VellFreeModule(byName), VELLERR_INVALID_HANDLE);
    EXPECT_EQ(VellQueryProcAddr(byName, "TestModAnswer", &fn), VELLERR_INVALID_HANDLE);
}

TEST_F(Modules, FailuresAreToldApart) {
    vtest::TempDir dir;
    const std::string garbage = dir.path() + "/GARBAGE.DLL", script = dir.path() + "/script.DLL";
    std::ofstream(garbage) << "this is not a shared object, just text long enough to read a header from";
    std::ofstream(script) << "#!/bin/sh\n";
    mkdir((dir.path() + "/folder.DLL").c_str(), 0700);
    // A well-formed ELF header that dlopen still refuses: the loader's own failure.
    const std::string truncated = dir.path() + "/TRUNC.DLL";
    {
        std::ifstream in(kLibDir + "/TESTMOD.DLL", std::ios::binary);
        // 256 bytes take in the whole ELF header but not the contents it describes, so the file
        // passes a look at its header and fails only when it is really loaded.
        std::string head(256, '\0');
        in.read(head.data(), head.size());
        std::ofstream(truncated, std::ios::binary) << head;
    }
    struct Case {
        std::string name;
        APIRET rc;
    } cases[] = {
        {dir.path() + "/missing.DLL", VELLERR_FILE_NOT_FOUND},
        {dir.path() + "/no-such-folder/TESTMOD.DLL", VELLERR_PATH_NOT_FOUND},
        {"NOSUCHMODULE", VELLERR_FILE_NOT_FOUND},
        {garbage, VELLERR_BAD_FORMAT},
        {script, VELLERR_BAD_FORMAT},
        {dir.path() + "/folder.DLL", VELLERR_BAD_FORMAT},
        {truncated, VELLERR_MODULE_FAILED},
    };
    for (const auto& c : cases) {
        // Starting from a non-null handle and a marked buffer shows that a failed load clears the
        // handle and writes a reason, and doesn't just leave both alone.
        HMODULE m = reinterpret_cast<HMODULE>(1);
        char fail[256] = "untouched";
        EXPECT_EQ(VellLoadModule(fail, sizeof fail, c.name.c_str(), &m), c.rc) << c.name;
        EXPECT_EQ(m, nullptr) << c.name;
        EXPECT_NE(std::string(fail), "untouched") << c.name;
        EXPECT_NE(std::string(fail), "") << c.name;
    }
}

// The export check reads the dynamic symbol table and runs nothing: the module is never attached.
TEST_F(Modules, ExportCheckReadsTheSymbolTableWithoutLoading) {
    vtest::TempDir dir;
    const std::string log = dir.path() + "/log";
    setenv("TESTMOD_LOG", log.c_str(), 1);
    const std::string garbage = dir.path() + "/GARBAGE.DLL";
    std::ofstream(garbage) << "this is not a shared object, just text long enough to read a header from";
    // A valid ELF header whose section headers lie past the end of the file.
    const std::string truncated = dir.path() + "/TRUNC.DLL";
    {
        std::ifstream in(kLibDir + "/TESTMOD.DLL", std::ios::binary);
        std::string head(4096, '\0');
        in.read(head.data(), head.size());
        std::ofstream(truncated, std::ios::binary) << head;
    }
    // The refusals pin down the lookup: "TestMod" begins the exported name TestModAnswer, so whole
    // names must be compared, and "fopen" has an entry in the table only as an import, so finding
    // the name isn't enough. The cut-short file gives VELLERR_BAD_FORMAT here, whereas a load that
    // gets as far as dlopen gives VELLERR_MODULE_FAILED.
    struct Case {
        const char* name;
        std::string module;
        const char* symbol;
        APIRET rc;
    } cases[] = {
        {"exported function", "TESTMOD", "TestModAnswer", VELL_OK},
        {"the entry point", kLibDir + "/TESTMOD.DLL", "VellModuleEntry", VELL_OK},
        {"name absent", "TESTMOD", "NoSuchClassNewClass", VELLERR_PROC_NOT_FOUND},
        {"a prefix of an export", "TESTMOD", "TestMod", VELLERR_PROC_NOT_FOUND},
        {"imported, not defined", "TESTMOD", "fopen", VELLERR_PROC_NOT_FOUND},
        {"module missing", dir.path() + "/missing.DLL", "TestModAnswer", VELLERR_FILE_NOT_FOUND},
        {"not a module", garbage, "TestModAnswer", VELLERR_BAD_FORMAT},
        {"cut short", truncated, "TestModAnswer", VELLERR_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        char fail[256] = "untouched";
        EXPECT_EQ(VellCheckModuleExport(fail, sizeof fail, c.module.c_str(), c.symbol), c.rc) << c.name << ": " << fail;
        if (c.rc != VELL_OK) {
            EXPECT_NE(std::string(fail), "untouched") << c.name;
        }
    }
    EXPECT_EQ(readFile(log), "") << "the module was attached";
    unsetenv("TESTMOD_LOG");
}

TEST_F(Modules, SearchFollowsTheLibraryPathInOrder) {
    vtest::TempDir dir;
    // An earlier folder on the path with a garbage file of the same name wins the search.
    std::ofstream(dir.path() + "/TESTMOD.DLL") << "garbage";
    setenv("VELL_LIBPATH", (dir.path() + ":" + kLibDir).c_str(), 1);
    HMODULE m = nullptr;
    // The search stops at the first file with the right name even if it is unusable; going on to
    // the good copy in the next folder would give VELL_OK. A null buffer of size 0 is accepted
    // when the caller wants no reason.
    EXPECT_EQ(VellLoadModule(nullptr, 0, "TESTMOD", &m), VELLERR_BAD_FORMAT);
    // A folder that doesn't exist and the empty entry between the two colons are both passed over.
    setenv("VELL_LIBPATH", ("/nonexistent::" + kLibDir).c_str(), 1);
    ASSERT_EQ(VellLoadModule(nullptr, 0, "TESTMOD", &m), VELL_OK);
    EXPECT_EQ(VellFreeModule(m), VELL_OK);
}

TEST_F(Modules, RefusedAttachFailsTheLoad) {
    setenv("TESTMOD_REFUSE", "1", 1);
    HMODULE m = nullptr;
    char fail[256];
    EXPECT_EQ(VellLoadModule(fail, sizeof fail, "TESTMOD.DLL", &m), VELLERR_MODULE_FAILED);
    EXPECT_EQ(m, nullptr);
    // This has to come before the second load, which would otherwise be refused as well.
    unsetenv("TESTMOD_REFUSE");
    ASSERT_EQ(VellLoadModule(fail, sizeof fail, "TESTMOD.DLL", &m), VELL_OK); // nothing stuck
    EXPECT_EQ(VellFreeModule(m), VELL_OK);
}

} // namespace

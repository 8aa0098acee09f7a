// Bad requests end to end: each is refused with a message that says what was wrong, and the shell
// goes on serving.
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "host/client.h"
#include "shell_fixture.h"
#include "support/temp_home.h"
#include "build_paths.h"

namespace vtest {
namespace {

// Sends requests that cannot be met to a running shell and checks both the refusal and that the
// shell survives it. A table of command lines has its placeholders filled in at run time; each row
// is then run through the command and matched against exit status 1 and a piece of the error text.
// Separate tests cover an oversized setup string through the client API, mistakes in the command
// line itself, which exit with 2, and file names that are not valid UTF-8.
struct BadCase {
    const char* what;
    std::vector<std::string> args; // "{thing}", "{outside}", "{desktop}" and "{lib}" are filled in
    const char* message;           // expected in standard error
};

// Rows run in order against one shell and share one object, so a new row must leave "{thing}" in
// place and titled "Thing" for the checks after the loop. Messages are matched as substrings.
const BadCase kBadCases[] = {
    {"unknown class", {"create", "NoSuchClass", "T", "", "<VELL_DESKTOP>"}, "class NoSuchClass is neither built nor registered"},
    {"module file missing", {"register", "ShTestThing", "{lib}/NOSUCH.DLL"}, "not found"},
    {"module folder missing", {"register", "ShTestThing", "/nonexistent-vell-dir/SHELLTEST.DLL"}, "its folder does not exist"},
    {"module without the class", {"register", "NoSuchClass", "{lib}/SHELLTEST.DLL"}, "does not export NoSuchClassNewClass"},
    {"unknown object id", {"query", "<NO_SUCH_OBJECT>"}, "no object has the id <NO_SUCH_OBJECT>"},
    {"unknown handle", {"destroy", "0xFFFFFF"}, "no object has the handle 0xFFFFFF"},
    {"handle with a bad digit", {"query", "0x1G"}, "'0x1G' is not an object name"},
    {"handle of nine digits", {"setup", "123456789", "TITLE=x;"}, "'123456789' is not an object name"},
    {"id without its bracket", {"query", "<VELL_DESKTOP"}, "is malformed"},
    {"file of another folder", {"query", "{outside}"}, "is not inside the desktop"},
    {"path climbing out of the desktop", {"destroy", "{desktop}/../Desktop/../profile.db"}, "has a '..' part"},
    {"contents of an object that is no folder", {"contents", "{thing}"}, "is not a folder"},
    {"location that is no folder", {"create", "ShTestThing", "T", "", "{thing}"}, "is not a folder"},
    {"setup string over the limit", {"setup", "{thing}", std::string(100 * 1024, 'x')}, "setup string of 102400 bytes is longer than the limit of 65536"},
    {"title over the limit", {"create", "ShTestThing", std::string(2000, 't'), "", "<VELL_DESKTOP>"}, "title of 2000 bytes"},
    {"unknown view", {"open", "<VELL_DESKTOP>", "SIDEWAYS"}, "unknown view 'SIDEWAYS'"},
    {"view nobody opens", {"open", "{thing}", "12345"}, "view 12345 of Thing did not open"},
    {"desktop destroyed", {"destroy", "<VELL_DESKTOP>"}, "the desktop cannot be destroyed"},
};

// Replaces every occurrence of every key, searching from the start again after each replacement. A
// value that contains its own key would therefore loop forever. With "{desktop}" as /h/Desktop,
// "{desktop}/../x" becomes "/h/Desktop/../x".
std::string fill(std::string arg, const std::map<std::string, std::string>& values) {
    for (auto& [key, value] : values)
        for (size_t at; (at = arg.find(key)) != std::string::npos;) arg.replace(at, key.size(), value);
    return arg;
}

TEST_F(ShellProcess, BadRequestsAreRefusedClearlyAndTheShellGoesOn) {
    TempDir elsewhere("vell-elsewhere");
    std::string outside = elsewhere.path() + "/letter.txt";
    // The file has to exist, so that the refusal is about where it lies and not about a missing
    // file.
    std::ofstream(outside) << "not the shell's";
    std::map<std::string, std::string> values{{"{thing}", createThing("Thing")},
                                              {"{outside}", outside},
                                              {"{desktop}", queried("<VELL_DESKTOP>", "path")},
                                              {"{lib}", std::string(VANTREL_BUILD_DIR) + "/lib"}};
    for (const BadCase& c : kBadCases) {
        std::vector<std::string> args;
        for (auto& a : c.args) args.push_back(fill(a, values));
        RunResult r = vell(args);
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // Stops at the first row that kills the shell, because the rows after it would fail for
        // that reason alone. The checks above only record a failure and go on.
        ASSERT_TRUE(session.shellAlive()) << c.what << "\n" << session.shellErr();
    }
    // Nothing outside was touched, and the shell still answers real requests.
    EXPECT_TRUE(std::ifstream(outside).good());
    // Several rows aimed at this object, one with an oversized setup string; the unchanged title
    // shows that none of them renamed it.
    EXPECT_EQ(queried(values["{thing}"], "title"), "Thing");
}

TEST_F(ShellProcess, SetupStringOfOneMegabyteIsRefusedThroughTheClientApi) {
    std::string thing = createThing("Thing");
    std::string huge(1024 * 1024, 'x');
    // With "TITLE=" and the semicolon this is 1048583 bytes, sixteen times the limit and more.
    EXPECT_FALSE(VellClientSetObjectData(thing.c_str(), ("TITLE=" + huge + ";").c_str()));
    EXPECT_EQ(VellClientLastError(), VELLERR_INVALID_PARAMETER);
    EXPECT_NE(std::string(VellClientErrorText()).find("longer than the limit of 65536"), std::string::npos)
        << VellClientErrorText();
    EXPECT_TRUE(session.shellAlive());
    // The old title shows the string was refused whole, not cut to the limit and applied.
    EXPECT_EQ(queried(thing, "title"), "Thing");
}

TEST_F(ShellProcess, UsageErrorsExitWithTwo) {
    // The fault here is in the form of the command line, such as a missing argument or an unknown
    // option, so the names need not exist.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"create", "A", "B"},
        {"create", "A", "B", "C", "D", "--sideways"},
        {"setup", "x", "y", "--shm", "nocolon"},
        {"setup", "x", "y", "--shm", "name:0"},
        {"query"},
        {"shell", "--bogus"},
    };
    for (auto& args : cases) {
        RunResult r = vell(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args) << r.err;
        EXPECT_NE(r.err.find("vell --help"), std::string::npos) << r.err;
    }
    RunResult help = vell({"--help"});
    // Help that was asked for is a success on standard output, while a usage error only points to
    // it on standard error.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("contents FOLDER"), std::string::npos);
}

// File names need not be UTF-8 and the bus carries nothing else: a title reaches the client with
// each byte that starts no valid character as U+FFFD and the rest as it is.
TEST_F(ShellProcess, TitlesThatAreNoUtf8ArriveWithReplacementCharacters) {
    const std::string R = "\xEF\xBF\xBD"; // U+FFFD
    struct Case {
        const char* what;
        // Raw bytes of the file name. A literal is split where a hex digit follows an escape, as
        // in "a\xFF" "b", because \xFFb would be read as one escape.
        std::string file;
        // Expects one mark for each bad byte, not one for each broken sequence: ED A0 80 gives
        // three, and the cut-short E2 82 gives two.
        std::string title;
    } cases[] = {
        {"two-byte character", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"four-byte character", "g\xF0\x9F\x98\x80", "g\xF0\x9F\x98\x80"},
        {"stray byte", "a\xFF" "b", "a" + R + "b"},
        {"overlong slash", "c\xC0\xAF" "d", "c" + R + R + "d"},
        {"surrogate", "e\xED\xA0\x80", "e" + R + R + R},
        {"past U+10FFFF", "f\xF4\x90\x80\x80", "f" + R + R + R + R},
        {"cut short", "h\xE2\x82", "h" + R + R},
    };
    const std::string desktop = queried("<VELL_DESKTOP>", "path");
    // The files are written straight into the folder without a request to the shell, so the
    // listing is polled until they show up.
    for (const Case& c : cases) std::ofstream(desktop + "/" + c.file) << "x";
    std::string listed;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto allListed = [&] {
        // Refreshes the outer variable on each try, so the checks after the loop see the last
        // listing. The tab and newline around a title make it match the whole column, not part of
        // a longer name.
        listed = vell({"contents", "<VELL_DESKTOP>"}).out;
        for (const Case& c : cases)
            if (listed.find("\t" + c.title + "\n") == std::string::npos) return false;
        return true;
    };
    while (!allListed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Running out of time fails nothing by itself; these checks do, and name each title that is
    // missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(listed.find("\t" + c.title + "\n"), std::string::npos) << listed;
    }
    EXPECT_TRUE(session.shellAlive());
}

} // namespace
} // namespace vtest

// Which installed program the shell picks for each standard program id, on a PATH of stubs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host/objects/standard_ids.h"
#include "support/temp_home.h"
#include "vell/shell/standard_programs.h"

namespace vtest {
namespace {

using vell::shell::findStandardProgram;

// A PATH of its own with stub programs, and VISUAL / EDITOR as given; the old values come back.
class StubPath {
  public:
    // The old values are copied into strings before the first setenv, because a pointer from
    // getenv may not outlive a change to the environment. An unset variable is saved as "" and so
    // comes back set but empty. PATH then names only the stub folder, which keeps the programs of
    // the machine running the test out of the result.
    StubPath(std::initializer_list<const char*> programs, const char* visual = "", const char* editor = "") {
        for (const char* v : {"PATH", "VISUAL", "EDITOR"})
            saved_.emplace_back(v, std::getenv(v) ? std::getenv(v) : "");
        for (const char* p : programs)
            add(p);
        setenv("PATH", dir_.path().c_str(), 1);
        setenv("VISUAL", visual, 1);
        setenv("EDITOR", editor, 1);
    }
    // The body of a destructor runs before the members are destroyed, so PATH stops naming the
    // stub folder while dir_ still exists.
    ~StubPath() {
        for (auto& [k, v] : saved_)
            setenv(k.c_str(), v.c_str(), 1);
    }
    // The temporary stream is closed at the end of its statement, so the script is complete before
    // the mode is set. A later call may add a stub while PATH already names the folder.
    std::string add(const std::string& name) {
        std::string p = dir_.path() + "/" + name;
        std::ofstream(p) << "#!/bin/sh\n";
        ::chmod(p.c_str(), 0755);
        return p;
    }
    // Builds the path only and creates nothing, so it also serves for names that have no stub yet.
    std::string at(const std::string& name) const { return dir_.path() + "/" + name; }
    const std::string& dir() const { return dir_.path(); }

  private:
    TempDir dir_{"stub-path"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

// One row of the table: the stubs and VISUAL that go in, and the program and parameters that must
// come out. exe is a bare stub name, which the test turns into a full path.
struct Choice {
    const char* what;
    std::initializer_list<const char*> installed;
    const char* visual;
    const char* id;
    const char* exe; // "" when nothing fits
    const char* params;
};

TEST(StandardPrograms, EachRoleTakesTheFirstFittingProgram) {
    const Choice cases[] = {
        {"a windowed editor runs by itself", {"xterm", "nano", "gedit"}, "", VELL_ID_EDITOR, "gedit", ""},
        {"VISUAL comes first", {"xterm", "gedit", "kate"}, "kate --new", VELL_ID_EDITOR, "kate", ""},
        {"a terminal editor runs in the terminal",
         {"xterm", "nano"},
         "",
         VELL_ID_EDITOR,
         "xterm",
         "-e {nano}"},
        {"a terminal editor without a terminal is no editor", {"nano"}, "", VELL_ID_EDITOR, "", ""},
        {"VISUAL that is not installed is passed over",
         {"gedit"},
         "no-such-editor",
         VELL_ID_EDITOR,
         "gedit",
         ""},
        {"gnome-terminal takes its command after --",
         {"gnome-terminal", "man"},
         "",
         VELL_ID_COMMAND_REFERENCE,
         "gnome-terminal",
         "-- {man} intro"},
        {"yelp reads the manual pages itself",
         {"xterm", "man", "yelp"},
         "",
         VELL_ID_COMMAND_REFERENCE,
         "yelp",
         "man:intro"},
        {"no man, no command reference", {"xterm"}, "", VELL_ID_COMMAND_REFERENCE, "", ""},
        {"the console is the terminal in full screen",
         {"konsole"},
         "",
         VELL_ID_CONSOLE,
         "konsole",
         "--fullscreen"},
        {"a terminal without a known option", {"lxterminal"}, "", VELL_ID_CONSOLE, "lxterminal", ""},
        {"no chess game installed", {"xterm", "iagno"}, "", VELL_ID_CHESS, "", ""},
        {"xboard when gnome-chess is missing", {"xboard"}, "", VELL_ID_CHESS, "xboard", ""},
        {"folders are no programs", {"xterm"}, "", VELL_ID_GAMES, "", ""},
    };
    for (const Choice& c : cases) {
        // A new folder and environment for each row, undone at the end of the pass, also on
        // continue, so no stub leaks into the next row. EDITOR stays empty throughout.
        StubPath path(c.installed, c.visual);
        auto got = findStandardProgram(c.id);
        // An empty exe means that no program may be chosen; the row ends here because there is no
        // result to dereference below.
        if (!*c.exe) {
            EXPECT_FALSE(got) << c.what << ": " << (got ? got->exe : "");
            continue;
        }
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->exe, path.at(c.exe)) << c.what;
        // "{name}" in the expected parameters stands for the stub's full path.
        std::string params = c.params;
        // For "-e {nano}" open is 3 and close is 8: six characters are replaced, and the four
        // between the braces name the stub. Only the first pair of braces is handled, so a row can
        // hold one placeholder.
        if (auto open = params.find('{'); open != std::string::npos) {
            auto close = params.find('}', open);
            params.replace(open, close - open + 1, path.at(params.substr(open + 1, close - open - 1)));
        }
        EXPECT_EQ(got->params, params) << c.what;
    }
}

TEST(StandardPrograms, OnlyExecutableFilesOnAbsolutePathEntriesCount) {
    StubPath path({});
    std::string plain = path.add("gedit");
    ::chmod(plain.c_str(), 0644);
    EXPECT_EQ(vell::shell::findExecutable("gedit"), "");
    // A directory normally carries execute bits too, so a check of the permission alone would
    // accept this one.
    std::filesystem::create_directory(path.at("xterm"));
    EXPECT_EQ(vell::shell::findExecutable("xterm"), "");
    // PATH is set directly here; the destructor of path still puts the old value back. kate exists
    // only in the absolute entry, so finding it shows that the relative entry before it does not
    // end the search.
    setenv("PATH", ("relative:" + path.dir()).c_str(), 1);
    path.add("kate");
    EXPECT_EQ(vell::shell::findExecutable("kate"), path.at("kate"));
}

} // namespace
} // namespace vtest

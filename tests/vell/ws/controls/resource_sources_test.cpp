// The resource generator: readable sources become a module's table, and a source it cannot read
// stops the build with a message that names the file and the line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_home.h"
#include "build_paths.h"

namespace {

// Each test hands generate() a small source text, which is written to a temporary folder and run
// through the CMake script in a child process. The exit status, the messages and the table that
// was written come back together in one value. The tests look for fragments of these, so the
// layout of the rest of the table may change freely.
struct Generated {
    int status;
    std::string output;
    std::string generated;
};

// Runs the generator on one source file of the given name and text.
Generated generate(const std::string& file, const std::string& text) {
    vtest::TempDir dir("resources");
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the generator reads it.
    std::ofstream(dir.path() + "/" + file) << text;
    std::string out = dir.path() + "/table.cpp";
    // The script gets the folder and not the file, so it has to recognise the source by its name.
    // Error output is merged into the pipe because the messages are checked too.
    std::string command = std::string(VANTREL_CMAKE_COMMAND) + " -DSRC=" + dir.path() + " -DOUT=" + out +
                          " -P " VANTREL_SOURCE_DIR "/resources/make_resources.cmake 2>&1";
    // A status of -1 remains if the command cannot be started, so this does not pass for a
    // successful run.
    Generated run{-1, "", ""};
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            run.output += buffer;
        // This is the wait status and not the plain exit code, so it is compared with zero and
        // nothing else.
        run.status = pclose(p);
    }
    // If the generator stopped before writing the table, the stream does not open and generated
    // stays empty.
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    run.generated = ss.str();
    return run;
}

TEST(ResourceSources, ReadableSourcesBecomeTableEntries) {
    // The numbers after "at" and "size" become the fields 1, 2, 30, 40 of the dialog, and "limit
    // 12" ends up as the last field of the entry.
    Generated r = generate("dialogs.txt", "dialog 7 \"Title\" at 1 2 size 30 40 titlebar\n"
                                    "  entry 70 \"x\" at 1 1 size 20 8 margin limit 12\n"
                                    "  pushbutton 1 \"~OK\" at 1 20 size 10 10 default\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.generated.find("{VELL_RT_DIALOG, 7, &dlg_7, sizeof dlg_7}"), std::string::npos);
    EXPECT_NE(r.generated.find("\"Title\", 0 | VFCF_TITLEBAR, 1, 2, 30, 40"), std::string::npos) << r.generated;
    EXPECT_NE(r.generated.find("VES_MARGIN, 1, 1, 20, 8, 12}"), std::string::npos) << r.generated;
    EXPECT_NE(r.generated.find("VBS_PUSHBUTTON | VBS_DEFAULT"), std::string::npos);
    Generated m = generate("menus.txt", "menu 5\n  item 51 \"A\" checked disabled\n  separator 52\n");
    ASSERT_EQ(m.status, 0) << m.output;
    // Attributes start from 0u and each word adds its flag, so an item without any still gets a
    // valid expression.
    EXPECT_NE(m.generated.find("{0, 51, VELL_MIS_TEXT, \"A\", 0u | VMIA_CHECKED | VMIA_DISABLED}"), std::string::npos)
        << m.generated;
}

TEST(ResourceSources, ALineTheGeneratorCannotReadStopsItWithTheFileAndLine) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"unknown item attribute", "menus.txt", "menu 5\n  item 51 \"A\" greyed\n", "unknown item attribute 'greyed'"},
        {"item outside a menu", "menus.txt", "  item 51 \"A\"\n", "menus.txt: cannot read line:"},
        {"unknown control kind", "dialogs.txt", "dialog 7 \"T\" at 0 0 size 9 9\n  slider 3 \"\" at 0 0 size 1 1\n",
         "unknown control kind 'slider'"},
        {"dialog without size", "dialogs.txt", "dialog 7 \"T\" at 0 0\n", "dialogs.txt: cannot read line: dialog 7"},
        {"unknown dialog option", "dialogs.txt", "dialog 7 \"T\" at 0 0 size 9 9 modal\n",
         "unknown dialog option 'modal'"},
        {"string without quotes", "strings.txt", "12 Hello\n", "strings.txt: cannot read line: 12 Hello"},
    };
    for (const Case& c : cases) {
        // The name of the file matters as much as its text here, since some expected messages
        // begin with it.
        Generated r = generate(c.file, c.text);
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": " << r.output;
    }
}

} // namespace

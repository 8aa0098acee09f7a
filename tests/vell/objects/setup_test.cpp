// Setup strings: the scanner and the host keywords every class understands.
#include "fixture.h"

using vtest::ObjectModelTest;
namespace fs = std::filesystem;

TEST(SetupScanner, FindsValuesAsDocumented) {
    struct Case {
        const char* name;
        const char* setup;
        const char* key;
        const char* value; // nullptr: not found
    } cases[] = {
        {"plain pair", "TITLE=Hello;", "TITLE", "Hello"},
        {"keywords ignore case", "title=lower;", "TITLE", "lower"},
        {"the last pair needs no ';'", "A=1;B=2;C=3", "C", "3"},
        {"key asked in other case", "A=1;B=2;", "b", "2"},
        {"^; is a literal ;", "A=x^;y;B=2;", "A", "x;y"},
        {"^^ is a literal ^ and the ; ends the value", "A=x^^;B=2;", "A", "x^"},
        {"the pair after ^^; is found", "A=x^^;B=2;", "B", "2"},
        {"an escaped ; keeps the next key inside the value", "A=x^;B=2;", "B", nullptr},
        {"^ before another character is dropped", "A=^a^b;", "A", "ab"},
        {"present and empty", "A=;", "A", ""},
        {"a key without '=' is not a value", "A;B=1;", "A", nullptr},
        {"a longer key does not match a prefix", "AB=1;", "A", nullptr},
        {"the first of two wins", "A=1;A=2;", "A", "1"},
        {"'=' inside a value", "NAME=a=b;", "NAME", "a=b"},
        {"blanks belong to the key", " A=1;", "A", nullptr},
        {"empty string", "", "A", nullptr},
        {"line break inside a value", "TITLE=Line\nTwo;", "TITLE", "Line\nTwo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Prefilled so that a found but empty value, as in "A=;", passes only if the scanner
        // really writes an empty string over it.
        char value[32] = "unchanged";
        BOOL found = VellScanSetupString(c.setup, c.key, value, sizeof value);
        EXPECT_EQ(bool(found), c.value != nullptr) << c.setup << " / " << c.key;
        if (c.value) {
            EXPECT_STREQ(value, c.value) << c.setup << " / " << c.key;
            // The length is that of the unescaped value without its terminator: "A=x^;y;" gives 3
            // for "x;y".
            EXPECT_EQ(VellSetupValueLength(c.setup, c.key), LONG(std::strlen(c.value)));
        } else {
            // A missing key gives -1, which keeps it apart from a key that is present and empty,
            // where the length is 0.
            EXPECT_EQ(VellSetupValueLength(c.setup, c.key), -1);
        }
    }
}

TEST(SetupScanner, CutsToTheBufferAndEscapesValues) {
    // Room for three characters and the terminator, so "abcdef" is cut to "abc" and the scan still
    // reports the key as found.
    char small[4];
    EXPECT_TRUE(VellScanSetupString("K=abcdef;", "K", small, sizeof small));
    EXPECT_STREQ(small, "abc");
    // With no buffer and size 0 the call only tells whether the key is there.
    EXPECT_TRUE(VellScanSetupString("K=abcdef;", "K", nullptr, 0));
    EXPECT_FALSE(VellScanSetupString(nullptr, "K", small, sizeof small));

    char escaped[32];
    // The five characters gain one caret before the ';' and one before the '^', which makes 7. The
    // terminator is not counted.
    EXPECT_EQ(VellEscapeSetupValue("a;b^c", escaped, sizeof escaped), 7u);
    EXPECT_STREQ(escaped, "a^;b^^c");
    // The second pair follows so that the value has to end at the plain ';' and not at the escaped
    // one inside it.
    std::string setup = std::string("K=") + escaped + ";N=1;";
    char back[32];
    ASSERT_TRUE(VellScanSetupString(setup.c_str(), "K", back, sizeof back));
    EXPECT_STREQ(back, "a;b^c");
}

TEST_F(ObjectModelTest, TitleRenamesTheObject) {
    HOBJECT f = VellCreateObject("VellFolder", "Before", "", VELL_DESKTOP_ID, 0);
    HOBJECT p = VellCreateObject("VellProgram", "Prog", "", VELL_DESKTOP_ID, 0);
    ASSERT_TRUE(VellSetObjectData(f, "TITLE=After;"));
    // Covers a lower-case keyword and an escaped ';' at once, on an object whose title is not a
    // directory name.
    ASSERT_TRUE(VellSetObjectData(p, "title=New^; name;"));
    EXPECT_FALSE(fs::exists(desktopPath() + "/Before"));
    EXPECT_TRUE(fs::is_directory(desktopPath() + "/After"));
    EXPECT_EQ(VellQueryObject(f)->vellQueryTitle(), "After");
    EXPECT_EQ(VellQueryObject(p)->vellQueryTitle(), "New; name");
    // A title taken in the folder is refused and nothing changes.
    ASSERT_NE(VellCreateObject("VellFolder", "Taken", "", VELL_DESKTOP_ID, 0), 0u);
    // The clash has to be found before anything is renamed, as the title must still be "After"
    // both now and after the restart.
    EXPECT_FALSE(VellSetObjectData(f, "TITLE=Taken;"));
    EXPECT_EQ(VellQueryObject(f)->vellQueryTitle(), "After");
    restart();
    EXPECT_EQ(VellQueryObject(f)->vellQueryTitle(), "After");
    EXPECT_EQ(VellQueryObject(p)->vellQueryTitle(), "New; name");
}

// The style's check and the title's write go together: a fixed title refuses the rename in memory
// and in the profile alike, and freeing the title lets the next rename through.
TEST_F(ObjectModelTest, AFixedTitleRefusesTheRenameAndKeepsTheTitle) {
    HOBJECT p = VellCreateObject("VellProgram", "Fixed", "", VELL_DESKTOP_ID, 0);
    ASSERT_NE(p, 0u);
    char app[32];
    // The profile section is named after the handle in eight upper-case hex digits, padded with
    // zeros: 0x1A would give "Vell:Object:0000001A". That is at most 20 characters, which fits the
    // buffer.
    std::snprintf(app, sizeof app, "Vell:Object:%08X", unsigned(p));
    ULONG style = VELL_STYLE_NORENAME;
    // Written straight to the profile, without going through the object. The rename that follows
    // must be refused even though no restart has come in between.
    ASSERT_TRUE(VellPrfWriteData(app, "Style", &style, sizeof style));
    EXPECT_FALSE(VellSetObjectData(p, "TITLE=Moved;"));
    EXPECT_EQ(VellQueryObject(p)->vellQueryTitle(), "Fixed");
    restart();
    EXPECT_EQ(VellQueryObject(p)->vellQueryTitle(), "Fixed");
    // Zero clears the whole style, not just the NORENAME bit.
    style = 0;
    ASSERT_TRUE(VellPrfWriteData(app, "Style", &style, sizeof style));
    EXPECT_TRUE(VellSetObjectData(p, "TITLE=Moved;"));
    restart();
    EXPECT_EQ(VellQueryObject(p)->vellQueryTitle(), "Moved");
}

TEST_F(ObjectModelTest, ObjectIdIsFoundThroughTheLocationTable) {
    HOBJECT h = VellCreateObject("VellFolder", "Identified", "OBJECTID=<MY_FOLDER>;", VELL_DESKTOP_ID, 0);
    ASSERT_NE(h, 0u);
    HOBJECT stored = 0;
    ULONG size = sizeof stored;
    // The location table maps the id text to the handle, stored as a 4-byte value.
    ASSERT_TRUE(VellPrfQueryData(VELL_APP_LOCATION, "<MY_FOLDER>", &stored, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(stored, h);
    EXPECT_EQ(VellQueryObjectById("<MY_FOLDER>"), VellQueryObject(h));
    // Objects can be created by id as location.
    HOBJECT inside = VellCreateObject("VellProgram", "Inside", "", "<MY_FOLDER>", 0);
    EXPECT_EQ(VellQueryObject(inside)->vellQueryFolder(), VellQueryObject(h));
    // An id held by another object is not taken over; a new id replaces the old one.
    EXPECT_FALSE(VellSetObjectData(inside, "OBJECTID=<MY_FOLDER>;"));
    EXPECT_EQ(VellQueryObjectHandle("<MY_FOLDER>"), h);
    EXPECT_TRUE(VellSetObjectData(h, "OBJECTID=<RENAMED_ID>;"));
    // Each object has one id here: setting the new one must also remove the old entry, or both
    // names would find the folder.
    EXPECT_EQ(VellQueryObjectHandle("<MY_FOLDER>"), 0u);
    EXPECT_EQ(VellQueryObjectHandle("<RENAMED_ID>"), h);
    restart();
    EXPECT_EQ(VellQueryObjectHandle("<RENAMED_ID>"), h);
}

TEST_F(ObjectModelTest, SubclassSeesEverySetupStringFirst) {
    // The class has to be registered from its module before an object of it can be created by
    // name.
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    HOBJECT h = VellCreateObject("ExTest", "Sub", "TESTNOTE=one;TITLE=Subbed;", VELL_DESKTOP_ID, 0);
    ASSERT_NE(h, 0u);
    // Fetches a function from the test module by name. The type given here must match that
    // function, as the name alone carries no type to check.
    auto last = testExport<int (*)(char*, int)>("ExTestLastSetup");
    char seen[128];
    last(seen, sizeof seen);
    // The subclass sees the string whole and unparsed, with its own keyword and the parent's TITLE
    // still in it.
    EXPECT_STREQ(seen, "TESTNOTE=one;TITLE=Subbed;");
    EXPECT_TRUE(fs::is_directory(desktopPath() + "/Subbed")); // and the parent still applied TITLE
    ASSERT_TRUE(VellSetObjectData(h, "DEFAULTVIEW=DETAILS;"));
    // The buffer still holds the first string, so it has to be fetched again to see what the
    // second call passed.
    last(seen, sizeof seen);
    EXPECT_STREQ(seen, "DEFAULTVIEW=DETAILS;");
    EXPECT_EQ(VellQueryObject(h)->vellQueryDefaultView(), VELL_OPEN_DETAILS);
}

TEST_F(ObjectModelTest, DefaultViewAndTemplateKeywords) {
    HOBJECT h = VellCreateObject("VellFolder", "Kw", "", VELL_DESKTOP_ID, 0);
    struct Case {
        const char* setup;
        bool ok;
        ULONG view;
    } cases[] = {{"DEFAULTVIEW=TREE;", true, VELL_OPEN_TREE}, {"DEFAULTVIEW=25857;", true, 25857},
                 {"DEFAULTVIEW=nonsense;", false, 25857}, {"DEFAULTVIEW=contents;", true, VELL_OPEN_CONTENTS}};
    // The rows run in order on one object and build on each other: the refused "nonsense" row
    // expects 25857 because the row before it set that view.
    for (const auto& c : cases) {
        EXPECT_EQ(bool(VellSetObjectData(h, c.setup)), c.ok) << c.setup;
        EXPECT_EQ(VellQueryObject(h)->vellQueryDefaultView(), c.view) << c.setup;
    }
    ASSERT_TRUE(VellSetObjectData(h, "TEMPLATE=YES;"));
    EXPECT_TRUE(VellQueryObject(h)->vellQueryStyle() & VELL_STYLE_TEMPLATE);
    ASSERT_TRUE(VellSetObjectData(h, "TEMPLATE=NO;"));
    EXPECT_FALSE(VellQueryObject(h)->vellQueryStyle() & VELL_STYLE_TEMPLATE);
    // A value other than YES or NO makes the call fail instead of being read as one of them.
    EXPECT_FALSE(VellSetObjectData(h, "TEMPLATE=maybe;"));
}

TEST_F(ObjectModelTest, ProgramKeywordsAreKeptAsGiven) {
    // The escaped ';' becomes part of the parameters, while the quotes and the $(...) are plain
    // text that is stored and not run or expanded.
    HOBJECT h = VellCreateObject("VellProgram", "Echo", "EXENAME=/bin/echo;PARAMETERS=a^;b \"c d\" $(rm -rf x);",
                                 VELL_DESKTOP_ID, 0);
    auto* p = dynamic_cast<VellProgram*>(VellQueryObject(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->vellQueryExecutable(), "/bin/echo");
    EXPECT_EQ(p->vellQueryParameters(), "a;b \"c d\" $(rm -rf x)");
    // An empty value clears the parameters rather than being skipped. EXENAME is not named in this
    // string, so it must keep its value.
    ASSERT_TRUE(VellSetObjectData(h, "PARAMETERS=;"));
    restart();
    // Looked up again by handle, since the pointer from before the restart is no longer usable.
    p = dynamic_cast<VellProgram*>(VellQueryObject(h));
    EXPECT_EQ(p->vellQueryExecutable(), "/bin/echo");
    EXPECT_EQ(p->vellQueryParameters(), "");
}

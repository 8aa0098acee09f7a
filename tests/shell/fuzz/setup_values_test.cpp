// How vellSetup reads its keywords' values: whole, or refused when too long; "handle,title" split
// at the first comma with a handle that fits 32 bits.
#include <gtest/gtest.h>

#include <string>

#include "host/objects/model.h"
#include "shell/setup_values.h"

namespace {

using exsetup::ValueRead;

TEST(SetupValues, AValueIsReadWholeOrRefused) {
    // A 1024-byte buffer holds 1023 characters and the closing zero, so these two lengths sit on
    // either side of the limit.
    const std::string long1023(1023, 'x'), long1024(1024, 'x');
    struct Case {
        const char* what;
        std::string setup;
        ValueRead read;
        std::string value;
    } const cases[] = {
        {"absent", "TITLE=x;", ValueRead::Absent, ""},
        {"without '='", "NEWGROUP;", ValueRead::Absent, ""},
        {"empty", "NEWGROUP=;", ValueRead::Read, ""},
        {"escaped", "NEWGROUP=a^;b;", ValueRead::Read, "a;b"},
        {"the longest that fits", "NEWGROUP=" + long1023, ValueRead::Read, long1023},
        {"one too long", "NEWGROUP=" + long1024, ValueRead::TooLong, ""},
    };
    for (const Case& c : cases) {
        // The buffer starts with text in it, so the absent and too-long rows also show that
        // readValue leaves an empty string behind. The return value is then what tells
        // "NEWGROUP=;" (Read) from "NEWGROUP;" (Absent).
        char value[1024] = "junk";
        EXPECT_EQ(exsetup::readValue(c.setup.c_str(), "NEWGROUP", value, sizeof value), c.read) << c.what;
        EXPECT_EQ(std::string(value), c.value) << c.what;
    }
}

// The handle is read as hex without a prefix, and 0 counts as no handle. 100000000 is one more
// than FFFFFFFF, the largest accepted; twenty F digits do not fit 64 bits either, so an
// overflowing number must be refused as well.
TEST(SetupValues, HandleAndTitle) {
    struct Case {
        const char* what;
        const char* value;
        bool split;
        HOBJECT handle;
        const char* title;
    } const cases[] = {
        {"hex handle", "1A2B,Games", true, 0x1A2B, "Games"},
        {"title with commas", "ff,a,b", true, 0xFF, "a,b"},
        {"empty title", "7,", true, 7, ""},
        {"no comma", "1A2B", false, 0, nullptr},
        {"no handle", ",Games", false, 0, nullptr},
        {"handle 0", "0,Games", false, 0, nullptr},
        {"not hex", "zz,Games", false, 0, nullptr},
        {"the largest handle", "FFFFFFFF,x", true, 0xFFFFFFFF, "x"},
        {"beyond 32 bits", "100000000,x", false, 0, nullptr},
        {"far beyond", "FFFFFFFFFFFFFFFFFFFF,x", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        HOBJECT handle = 0;
        const char* title = nullptr;
        EXPECT_EQ(exsetup::splitHandleAndTitle(c.value, &handle, &title), c.split) << c.what;
        // After a refusal the handle and title are not compared, so callers must look at the
        // return value first.
        if (!c.split) continue;
        EXPECT_EQ(handle, c.handle) << c.what;
        EXPECT_STREQ(title, c.title) << c.what;
    }
}

// The option's value is matched without regard to case but as a whole: REPLACEALL starts with
// REPLACE and still gives the default, the same as a string without IFEXISTS. The closing
// semicolon may be missing.
TEST(SetupValues, IfExistsOption) {
    EXPECT_EQ(exsetup::existsOption("IFEXISTS=replace;"), VELL_CO_REPLACEIFEXISTS);
    EXPECT_EQ(exsetup::existsOption("IFEXISTS=UPDATE"), VELL_CO_UPDATEIFEXISTS);
    EXPECT_EQ(exsetup::existsOption("IFEXISTS=REPLACEALL"), VELL_CO_FAILIFEXISTS);
    EXPECT_EQ(exsetup::existsOption("TITLE=x"), VELL_CO_FAILIFEXISTS);
}

} // namespace

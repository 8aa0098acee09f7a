// The host's resource loader on VANTREL.DLL's own table, and the XPM decoding behind pointers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/ws/pointer.h"
#include "host/ws/resource.h"
#include "support/gui_app.h"
#include "vell/ws/resource/xpm.h"
#include "build_paths.h"

namespace {

// Loads strings, pointers and menus by numeric id from the VANTREL module and compares them with
// the expected values, then decodes small XPM images held in the code. The fixture loads the
// module before each resource test and frees it afterwards, so every lookup goes through the same
// handle. The XPM tests need no module and call the decoder directly. Decoded images are released
// with VellFreePointerImage once their pixels have been checked.
class ResourceTest : public vtest::GuiTest {
protected:
    void SetUp() override {
        // The last argument 0 keeps a VELL_LIBPATH that is already set, so a caller can point the
        // tests at another directory. It must be set before the module is loaded by name.
        setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 0);
        GuiTest::SetUp();
        ASSERT_EQ(VellLoadModule(nullptr, 0, "VANTREL", &module), VELL_OK);
    }
    void TearDown() override {
        // The module goes first, while what GuiTest set up still exists.
        VellFreeModule(module);
        GuiTest::TearDown();
    }
    HMODULE module = nullptr;
};

TEST_F(ResourceTest, StringsLoadByIdIntoTheCallersBuffer) {
    struct Case {
        ULONG id;
        const char* text;
    } cases[] = {
        {17925, "Vantrel"},  {18432, "Group View"},     {18433, "Group %lu"},
        {18434, "Groups"},   {18435, "Contents"},       {18436, "Other"},
        {18437, "Contents of %s"}, {18438, "Minimize on ~open"}, {18439, "Hide on ~open"},
    };
    for (const auto& c : cases) {
        char buffer[48];
        EXPECT_EQ(VellLoadString(module, c.id, sizeof buffer, buffer), std::string(c.text).size()) << c.id;
        EXPECT_STREQ(buffer, c.text) << c.id;
    }
    // Six bytes hold five characters and the zero, so "Group View" is cut to "Group" and the
    // result counts the characters stored, not the full length. The x filling shows that the
    // terminator was really written.
    char small[6] = "xxxxx";
    EXPECT_EQ(VellLoadString(module, 18432, sizeof small, small), 5u);
    EXPECT_STREQ(small, "Group");
    char missing[8] = "xxxxxxx";
    EXPECT_EQ(VellLoadString(module, 4711, sizeof missing, missing), 0u);
    EXPECT_STREQ(missing, "");
}

TEST_F(ResourceTest, PointersDecodeToThirtyTwoByThirtyTwoImages) {
    for (ULONG id : {17925u, 20480u, 20481u, 20482u, 20483u}) {
        VellPointerImage image;
        ASSERT_TRUE(VellLoadPointerImage(module, id, &image)) << id;
        EXPECT_EQ(image.cx, 32u) << id;
        EXPECT_EQ(image.cy, 32u) << id;
        bool opaque = false, clear = false;
        // The top byte of a pixel is its alpha. Each of the 1,024 pixels sets one of the two
        // flags, so an image that is wholly opaque or wholly transparent fails.
        for (ULONG i = 0; i < 32 * 32; ++i) (image.argb[i] >> 24 ? opaque : clear) = true;
        EXPECT_TRUE(opaque && clear) << id << ": drawn on a transparent ground";
        VellFreePointerImage(&image);
        HPOINTER ptr = VellLoadPointer(module, id);
        EXPECT_NE(ptr, 0u) << id;
        VellDestroyPointer(ptr);
    }
    VellPointerImage split;
    ASSERT_TRUE(VellLoadPointerImage(module, 20481, &split));
    EXPECT_EQ(split.xHot, 16u);
    EXPECT_EQ(split.yHot, 16u);
    VellFreePointerImage(&split);
    VellPointerImage none;
    EXPECT_FALSE(VellLoadPointerImage(module, 4711, &none));
    EXPECT_EQ(VellLoadPointer(module, 4711), 0u);
}

TEST_F(ResourceTest, MenusKeepTheirItemsInOrderWithSubmenusOneLevelDeeper) {
    const VellMenuTemplate* record = VellLoadMenuTemplate(module, 16896);
    ASSERT_NE(record, nullptr);
    std::vector<std::pair<ULONG, ULONG>> got; // id, level
    // The template is a flat list: a submenu's items follow it at level 1, so order and level
    // together describe the tree.
    for (ULONG i = 0; i < record->count; ++i) got.emplace_back(record->items[i].id, record->items[i].level);
    std::vector<std::pair<ULONG, ULONG>> want = {{17928, 0}, {17922, 0}, {17940, 0}, {17923, 0}, {17933, 0}, {16901, 0},
                                                 {17930, 1}, {17935, 1}, {17936, 1}, {17932, 1}, {17931, 1}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(record->items[4].style, VELL_MIS_SEPARATOR);
    EXPECT_EQ(record->items[5].style, VELL_MIS_SUBMENU);
    EXPECT_STREQ(record->items[6].text, "Change ~group to %s");

    const VellMenuTemplate* bar = VellLoadMenuTemplate(module, 17925);
    ASSERT_NE(bar, nullptr);
    std::vector<ULONG> pulldowns;
    for (ULONG i = 0; i < bar->count; ++i)
        if (bar->items[i].level == 0) pulldowns.push_back(bar->items[i].id);
    EXPECT_EQ(pulldowns, (std::vector<ULONG>{16898, 16908, 16902, 16899}));
    for (ULONG id : {16897u, 16900u, 16904u, 16905u}) EXPECT_NE(VellLoadMenuTemplate(module, id), nullptr) << id;
    EXPECT_EQ(VellLoadMenuTemplate(module, 4711), nullptr);
}

TEST(XpmTest, AGoodImageDecodesWithItsColoursTransparencyAndHotSpot) {
    // The header reads width 3, height 2, two colours, one character per pixel, hot spot 2,1. One
    // header, two colour lines and two rows make the 5 lines passed in.
    static const char* const xpm[] = {"3 2 2 1 2 1", ". c None", "# c #FF8000", "#.#", ".#."};
    VellPointerImage image;
    ASSERT_TRUE(VellDecodeXpm(xpm, 5, &image));
    EXPECT_EQ(image.cx, 3u);
    EXPECT_EQ(image.cy, 2u);
    EXPECT_EQ(image.xHot, 2u);
    EXPECT_EQ(image.yHot, 1u);
    std::vector<uint32_t> pixels(image.argb, image.argb + 6);
    // Pixels run row by row as ARGB: a colour gets alpha FF, and None becomes 0.
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFFFF8000, 0, 0xFFFF8000, 0, 0xFFFF8000, 0}));
    VellFreePointerImage(&image);
}

TEST(XpmTest, MalformedImagesAreRefused) {
    struct Case {
        const char* what;
        std::vector<const char*> lines;
    } cases[] = {
        {"no header", {"", "a c None", "a"}},
        {"zero width", {"0 1 1 1", "a c None", ""}},
        {"rows missing", {"1 2 1 1", "a c None", "a"}},
        {"unknown pixel", {"1 1 1 1", "a c None", "b"}},
        {"short row", {"2 1 1 1", "a c None", "a"}},
        {"colour without c key", {"1 1 1 1", "a s mask", "a"}},
        {"bad colour", {"1 1 1 1", "a c #12", "a"}},
    };
    for (const auto& c : cases) {
        // Zeroed so that argb starts null; a refused image must leave no pixels behind for the
        // caller to free.
        VellPointerImage image{};
        EXPECT_FALSE(VellDecodeXpm(c.lines.data(), ULONG(c.lines.size()), &image)) << c.what;
        EXPECT_EQ(image.argb, nullptr) << c.what;
    }
}

} // namespace

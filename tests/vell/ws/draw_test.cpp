// Drawing through presentation spaces: colours in both modes, line types, the exclusive-or mix
// (a tracking line drawn twice leaves the window as it was), text and pointers, system colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <functional>

#include "host/ws/draw.h"
#include "host/ws/ws.h"
#include "support/gui_app.h"
#include "vell/ws/peer.h"

namespace {

// Checks drawing by painting into a small window, grabbing it as an image and comparing single
// pixels. Most tests put a callable in this shared variable, the client's window procedure runs it
// on VM_PAINT with the presentation space, and shot() then captures the result. The tracking line
// instead draws through a space obtained outside paint, and the colour test queries the system
// colours directly. The callable has to be set before the shot that should show it.
std::function<void(HPS)> g_paint; // what the client draws in VM_PAINT

// The presentation space arrives in the first parameter. With no callable set, even VM_PAINT goes
// to the default procedure.
MRESULT clientProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_PAINT && g_paint) {
        g_paint(reinterpret_cast<HPS>(mp1));
        return 0;
    }
    return VellDefWindowProc(h, msg, mp1, mp2);
}

// Masking drops the alpha byte, so an opaque white of 0xFFFFFFFF compares equal to 0xFFFFFF.
ULONG pixel(const QImage& image, int x, int y) {
    return ULONG(image.pixel(x, y)) & 0xFFFFFF;
}

class DrawTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        VellRegisterClass("Test.DrawClient", clientProc, VCS_SIZEREDRAW, 0);
        // Cleared before the new window exists, so its first paint cannot run an earlier test's
        // callable, which may refer to locals that are gone.
        g_paint = nullptr;
        frame = VellCreateFrame(HWND_DESKTOP, 0, nullptr, "Test.DrawClient", "Draw", 0, nullptr, 0, &client);
        VellSetWindowPos(frame, 0, 0, 0, 200, 120, VSWP_SIZE | VSWP_SHOW);
    }
    // The frame as it shows now, children and anything drawn over them included.
    QImage shot() {
        QWidget* w = vell::ws::peerOf(frame);
        // One fixed format lets whole images be compared as well as pixels. A missing widget gives
        // a null image.
        return w ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    HWND frame = 0, client = 0;
};

TEST_F(DrawTest, FillsAndTextUseIndexColoursOrRgbAndTheXorMixInvertsBits) {
    g_paint = [](HPS ps) {
        VellRect all{0, 0, 200, 120};
        VellPsFillRect(ps, &all, VCLR_WHITE); // index mode by default
        VellPsSetRgbMode(ps, TRUE);
        VellRect box{10, 10, 60, 60};
        VellPsFillRect(ps, &box, 0x336699);
        // The mix stays in force until changed, so it is put back to overpaint before the green
        // fill, which would otherwise be combined with the white below it.
        VellPsSetMix(ps, VFM_XOR);
        VellPsSetColor(ps, 0x808080);
        VellPoint a{30, 0}, b{30, 100};
        VellPsLine(ps, &a, &b);
        VellPsSetMix(ps, VFM_OVERPAINT);
        // This also leaves RGB mode, so the colours after it are indexes again.
        VellPsResetColorTable(ps);
        VellRect small{100, 10, 110, 20};
        VellPsFillRect(ps, &small, VCLR_DARKGREEN);
        VellRect label{100, 40, 190, 100};
        VellPsDrawText(ps, -1, "Tracking", &label, VCLR_BLACK, VCLR_YELLOW, VDT_CENTER | VDT_VCENTER | VDT_ERASERECT);
    };
    QImage image = shot();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(pixel(image, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(pixel(image, 20, 20), 0x336699u);
    // Worked by bytes, 33 66 99 with 80 80 80 gives B3 E6 19, and on white the same line gives 7F
    // 7F 7F.
    EXPECT_EQ(pixel(image, 30, 20), 0x336699u ^ 0x808080u); // over the fill
    EXPECT_EQ(pixel(image, 30, 80), 0xFFFFFFu ^ 0x808080u); // over the white
    EXPECT_EQ(pixel(image, 105, 15), 0x008000u);
    EXPECT_EQ(pixel(image, 101, 41), 0xFFFF00u); // the erased box around the text
    // Glyph shapes depend on the font, so the test looks for any black pixel in the box and not at
    // a fixed place.
    bool inked = false;
    for (int x = 100; x < 190; ++x)
        for (int y = 40; y < 100; ++y)
            inked = inked || pixel(image, x, y) == 0;
    EXPECT_TRUE(inked);
}

TEST_F(DrawTest, LineTypesSetEveryPixelEveryOtherOrEveryThird) {
    struct Case {
        ULONG type;
        int lit; // of the 30 pixels from x = 10 to 39
    } cases[] = {{VLT_SOLID, 30}, {VLT_ALTERNATE, 15}, {VLT_DOT, 10}};
    // Both end points are drawn, so x = 10 to 39 is 30 pixels; every second one makes 15 and every
    // third makes 10.
    for (const Case& c : cases) {
        g_paint = [&](HPS ps) {
            VellRect all{0, 0, 200, 120};
            VellPsFillRect(ps, &all, VCLR_WHITE);
            VellPsSetLineType(ps, c.type);
            VellPoint a{10, 50}, b{39, 50};
            VellPsLine(ps, &a, &b);
        };
        VellInvalidateRect(client, nullptr, FALSE);
        QImage image = shot();
        int lit = 0;
        // The whole row is scanned, so a pixel set beyond either end would spoil the count too.
        for (int x = 0; x < 200; ++x)
            lit += pixel(image, x, 50) == 0;
        EXPECT_EQ(lit, c.lit) << c.type;
    }
    HPS ps = VellGetPs(client);
    // An unknown line type or mix is reported as FALSE.
    EXPECT_FALSE(VellPsSetLineType(ps, 9));
    EXPECT_FALSE(VellPsSetMix(ps, 9));
    EXPECT_TRUE(VellReleasePs(ps));
}

// The split bar's tracking line: two dotted lines drawn with exclusive-or over the frame and its
// children, outside paint.
void trackingLine(HWND frame, LONG x) {
    // The space is obtained and released on each call, so mix, line type and colour are set each
    // time. Erasing relies on a second call with the same x hitting exactly the same pixels: for x
    // = 50, those in columns 50 and 52, with column 51 left alone.
    HPS ps = VellGetPs(frame);
    VellPsSetMix(ps, VFM_XOR);
    VellPsSetLineType(ps, VLT_ALTERNATE);
    VellPsSetColor(ps, VCLR_DARKGRAY);
    VellPoint a{x, 10}, b{x, 100}, c{x + 2, 100}, d{x + 2, 10};
    VellPsLine(ps, &a, &b);
    VellPsLine(ps, &c, &d);
    VellReleasePs(ps);
}

TEST_F(DrawTest, AnXorTrackingLineDrawnTwiceLeavesTheWindowAsItWas) {
    g_paint = [](HPS ps) {
        VellRect all{0, 0, 200, 120};
        VellPsSetRgbMode(ps, TRUE);
        VellPsFillRect(ps, &all, 0xE0E8F0);
        VellRect band{0, 40, 200, 60};
        VellPsFillRect(ps, &band, 0x204060);
    };
    QImage before = shot();
    trackingLine(frame, 50);
    QImage once = shot();
    EXPECT_NE(once, before);
    EXPECT_EQ(pixel(once, 50, 10), 0xE0E8F0u ^ 0x808080u);
    EXPECT_EQ(pixel(once, 50, 50), 0x204060u ^ 0x808080u); // over the band too
    EXPECT_EQ(pixel(once, 50, 11), 0xE0E8F0u);             // every other pixel
    trackingLine(frame, 50);
    EXPECT_EQ(shot(), before);

    // Moving the line: erase at the old place, draw at the new one.
    trackingLine(frame, 50);
    // The second line at 50 cancels the first, so only the one at 80 remains.
    trackingLine(frame, 50);
    trackingLine(frame, 80);
    QImage moved = shot();
    EXPECT_EQ(pixel(moved, 50, 10), 0xE0E8F0u);
    EXPECT_EQ(pixel(moved, 80, 10), 0xE0E8F0u ^ 0x808080u);
    // The window repaints underneath without losing the line.
    VellInvalidateRect(client, nullptr, FALSE);
    EXPECT_EQ(shot(), moved);
    trackingLine(frame, 80);
    EXPECT_EQ(shot(), before);
}

TEST_F(DrawTest, PointersDrawAtTheirNaturalSizeOrStretched) {
    uint32_t red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    HPOINTER ptr = VellCreatePointer(red, 2, 2, 0, 0);
    g_paint = [ptr](HPS ps) {
        VellRect all{0, 0, 200, 120};
        VellPsFillRect(ps, &all, VCLR_WHITE);
        // A size of 0 by 0 means the pointer's own, so this one covers 10 to 11 both ways and (12,
        // 12) stays white. The stretched one covers x from 50 to 69 and y from 10 to 29.
        VellPsDrawPointer(ps, 10, 10, 0, 0, ptr);
        VellPsDrawPointer(ps, 50, 10, 20, 20, ptr);
    };
    QImage image = shot();
    EXPECT_EQ(pixel(image, 11, 11), 0xFF0000u);
    EXPECT_EQ(pixel(image, 12, 12), 0xFFFFFFu); // natural: 2 x 2
    EXPECT_EQ(pixel(image, 68, 28), 0xFF0000u); // stretched to 20 x 20
    EXPECT_EQ(pixel(image, 71, 31), 0xFFFFFFu);
    HPS ps = VellGetPs(client);
    // A handle that names no pointer draws nothing and gives FALSE.
    EXPECT_FALSE(VellPsDrawPointer(ps, 0, 0, 0, 0, 0xDEAD));
    VellReleasePs(ps);
    VellDestroyPointer(ptr);
}

TEST_F(DrawTest, SystemColoursFollowThePaletteAndIndexesAreFoundNearest) {
    // Expected values come from the palette in use, so the test holds under any theme.
    QPalette pal = QApplication::palette();
    EXPECT_EQ(VellQuerySysColor(VSYSCLR_HILITEBACKGROUND), ULONG(pal.color(QPalette::Highlight).rgb()) & 0xFFFFFF);
    EXPECT_EQ(VellQuerySysColor(VSYSCLR_WINDOW), ULONG(pal.color(QPalette::Base).rgb()) & 0xFFFFFF);
    EXPECT_NE(VellQuerySysColor(VSYSCLR_SHADOWTEXT), VellQuerySysColor(VSYSCLR_WINDOWTEXT));
    // An unknown index gives all ones, which no 24-bit colour can equal.
    EXPECT_EQ(VellQuerySysColor(999), 0xFFFFFFFFu);
    struct Case {
        ULONG rgb;
        LONG index;
    } cases[] = {{0x000000, VCLR_BLACK}, {0xFEFEFE, VCLR_WHITE}, {0x7F7F7F, VCLR_DARKGRAY},
                 {0xC8C8C8, VCLR_PALEGRAY}, {0x0000F0, VCLR_BLUE}, {0x007F00, VCLR_DARKGREEN}};
    // The inputs are slightly off the table's colours: 0x7F7F7F is one step per channel from the
    // dark gray 0x808080.
    for (const Case& c : cases)
        EXPECT_EQ(VellNearestColorIndex(c.rgb), c.index) << std::hex << c.rgb;
    EXPECT_EQ(VellGetPs(0xDEADBEEF), nullptr);
}

} // namespace

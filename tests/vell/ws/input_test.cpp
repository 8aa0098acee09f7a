// Synthetic input, focus, presentation parameters and pointers, on visible windows with Qt peers
// (offscreen) and on windows without peers.
#include <gtest/gtest.h>

#include <QWidget>

#include "log.h"
#include "support/gui_app.h"
#include "vell/ws/peer.h"

using namespace wstest;

namespace {

// Feeds synthetic clicks, keys and focus changes to a visible frame and its client, then checks
// the messages that arrive and the state left behind. SetUp builds both windows and clears the
// shared log, in which the client and further windows of logging classes leave their entries; the
// frame itself writes none. A test acts through the VellInput calls or changes a property, then
// filters the log or asks the Qt peer. Tests that act more than once clear the log in between, so
// that counts cover one step only.
class InputTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        VellRegisterClass("Test.Log", loggingProc, 0, 0);
        ULONG flags = VFCF_TITLEBAR | VFCF_SYSMENU;
        frame =
            VellCreateFrame(HWND_DESKTOP, VWS_VISIBLE, &flags, "Test.Log", "Input", 0, nullptr, 0, &client);
        VellSetWindowPos(frame, 0, 10, 10, 200, 150, VSWP_MOVE | VSWP_SIZE);
        // Drops the messages caused by creating and sizing the windows.
        log().clear();
    }
    HWND frame = 0, client = 0;
};

TEST_F(InputTest, VisibleWindowsOnTheGuiThreadHaveQtPeersThatFollowTheTable) {
    QWidget* top = vell::ws::peerOf(frame);
    QWidget* inner = vell::ws::peerOf(client);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(top->isWindow());
    EXPECT_EQ(inner->parentWidget(), top);
    EXPECT_EQ(top->windowTitle(), QString("Input"));
    // The client fills the frame's whole 200 by 150.
    EXPECT_EQ(inner->size(), QSize(200, 150));
    EXPECT_EQ(vell::ws::windowOfPeer(inner), client);
    VellSetWindowText(frame, "Renamed");
    EXPECT_EQ(top->windowTitle(), QString("Renamed"));
    VellShowWindow(frame, FALSE);
    EXPECT_FALSE(top->isVisible());
    // Asking for VWS_VISIBLE is not enough: a window under HWND_OBJECT gets no widget.
    HWND hidden = VellCreateWindow(HWND_OBJECT, "Test.Log", "", VWS_VISIBLE, 0, 0, 5, 5, 0, 0, nullptr);
    EXPECT_EQ(vell::ws::peerOf(hidden), nullptr);
}

TEST_F(InputTest, ClicksArriveAsButtonMessagesWithPositionAndKeys) {
    // The pass with a peer has to come first, since nothing shows the frame again once it is
    // hidden.
    for (bool withPeer : {true, false}) {
        if (!withPeer) VellShowWindow(frame, FALSE); // no peer on screen: the same messages, directly
        log().clear();
        // A click is a press and a release, while the VellInputButton call after it, with TRUE, is
        // a press alone; hence three messages in the expected list.
        VellInputClick(client, VINPUT_BUTTON1, 12, 34, VKF_SHIFT);
        VellInputButton(client, VINPUT_BUTTON2, 5, 6, TRUE, 0);
        auto e = log().all();
        std::vector<ULONG> buttons = log().only({VM_BUTTON1DOWN, VM_BUTTON1UP, VM_BUTTON2DOWN});
        EXPECT_EQ(buttons, std::vector<ULONG>({VM_BUTTON1DOWN, VM_BUTTON1UP, VM_BUTTON2DOWN})) << withPeer;
        for (auto& x : e)
            if (x.msg == VM_BUTTON1DOWN) {
                // mp1 packs x in its low half and y in its high half, read as signed numbers; the
                // key flags sit in the high half of mp2.
                EXPECT_EQ(VellMpLoSigned(x.mp1), 12) << withPeer;
                EXPECT_EQ(VellMpHiSigned(x.mp1), 34) << withPeer;
                EXPECT_EQ(VellMpHiShort(x.mp2), VKF_SHIFT) << withPeer;
            }
        EXPECT_EQ(VellQueryFocus(), client) << "a click gives the focus, peer " << withPeer;
    }
}

TEST_F(InputTest, DisabledWindowsGetNoInput) {
    VellEnableWindow(client, FALSE);
    VellInputClick(client, VINPUT_BUTTON1, 1, 1, 0);
    EXPECT_TRUE(log().only({VM_BUTTON1DOWN}).empty());
}

// A pane that keeps Delete for itself and lets everything else go to its owner.
MRESULT paneProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Logged before the test for Delete, so a key the pane keeps still appears in the log.
    log().add(h, msg, mp1, mp2, "pane");
    // Returning here skips the default procedure, which is what hands an unused key to the owner.
    // Press and release are both kept, as only the key code is compared.
    if (msg == VM_CHAR && VellMpHiShort(mp2) == VVK_DELETE) return TRUE;
    return VellDefWindowProc(h, msg, mp1, mp2);
}

TEST_F(InputTest, KeysGoToTheFocusWindowAndWhatItDoesNotUseGoesToItsOwner) {
    VellRegisterClass("Test.Pane", paneProc, 0, 0);
    // The client is both parent and owner of the pane, so keys the pane lets go turn up in the
    // client's log entries.
    HWND pane = VellCreateWindow(client, "Test.Pane", "", VWS_VISIBLE, 0, 0, 50, 50, client, 1, nullptr);
    ASSERT_TRUE(VellInputFocus(pane));
    log().clear();
    struct Case {
        const char* name;
        USHORT vkey, ch;
        bool reachesOwner;
    } cases[] = {{"Delete stays with the pane", VVK_DELETE, 0, false},
                 {"Tab goes on to the owner", VVK_TAB, 0, true},
                 {"a character goes on to the owner", VVK_NONE, 'a', true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        // Window 0 means the window that has the focus, which is why the pane was given it above.
        VellInputKeyStroke(0, c.vkey, c.ch, 0);
        auto e = log().all();
        std::vector<ULONG> flags;
        bool owner = false;
        for (auto& x : e) {
            // The two windows' entries are mixed in one log and told apart by hwnd; the key code
            // and character must reach both unchanged.
            if (x.msg != VM_CHAR) continue;
            if (x.hwnd == pane) flags.push_back(VellMpLoShort(x.mp1));
            if (x.hwnd == client) owner = true;
            EXPECT_EQ(VellMpHiShort(x.mp2), c.vkey);
            EXPECT_EQ(VellMpLoShort(x.mp2), c.ch);
        }
        // One entry for the press and one for the release. It has to be an ASSERT, since the next
        // lines index both.
        ASSERT_EQ(flags.size(), 2u) << c.vkey;
        EXPECT_FALSE(flags[0] & VKC_KEYUP);
        EXPECT_TRUE(flags[1] & VKC_KEYUP);
        EXPECT_EQ(owner, c.reachesOwner) << c.vkey;
    }
}

TEST_F(InputTest, FocusChangesTellBothWindowsAndActivationFollowsTheFrame) {
    HWND other = VellCreateWindow(client, "Test.Log", "", VWS_VISIBLE, 0, 0, 5, 5, 0, 0, nullptr);
    VellInputFocus(client);
    log().clear();
    VellInputFocus(other);
    auto e = log().all();
    std::vector<std::pair<HWND, MPARAM>> focus;
    for (auto& x : e)
        if (x.msg == VM_SETFOCUS) focus.push_back({x.hwnd, x.mp2});
    // The window losing the focus is told first, with mp2 FALSE, then the one gaining it, with
    // TRUE.
    EXPECT_EQ(focus, (std::vector<std::pair<HWND, MPARAM>>{{client, FALSE}, {other, TRUE}}));
    EXPECT_EQ(VellQueryFocus(), other);
    VellDestroyWindow(other);
    // The focus is not handed back to the client; nobody has it.
    EXPECT_EQ(VellQueryFocus(), 0u);
}

TEST_F(InputTest, PresentationParametersInheritUnlessAskedNotToAndChangesAreAnnounced) {
    HWND child = VellCreateWindow(client, "Test.Log", "", VWS_VISIBLE, 0, 0, 5, 5, 0, 0, nullptr);
    ULONG red = 0xFF0000, blue = 0x0000FF, got = 0, id = 0;
    log().clear();
    ASSERT_TRUE(VellSetPresParam(frame, VPP_BACKGROUNDCOLOR, 4, &red));
    // Frame, client and child all hear it: none has its own value.
    EXPECT_EQ(log().only({VM_PRESPARAMCHANGED}).size(),
              2u); // client and child log; the frame is not Test.Log
    // The result is the number of bytes delivered, 4 for a colour, and id reports which parameter
    // supplied them.
    EXPECT_EQ(VellQueryPresParam(child, VPP_BACKGROUNDCOLOR, 0, &id, 4, &got, 0), 4u);
    EXPECT_EQ(got, red);
    EXPECT_EQ(id, ULONG(VPP_BACKGROUNDCOLOR));
    // With inheritance off only the child's own values count, and it has none, so 0 bytes come
    // back.
    EXPECT_EQ(VellQueryPresParam(child, VPP_BACKGROUNDCOLOR, 0, &id, 4, &got, VQPF_NOINHERIT), 0u);

    ASSERT_TRUE(VellSetPresParam(client, VPP_BACKGROUNDCOLORINDEX, 4, &blue));
    // Two ids are asked for at once. The client's index is nearer to the child than the frame's
    // RGB value, so the index is reported.
    EXPECT_EQ(VellQueryPresParam(child, VPP_BACKGROUNDCOLOR, VPP_BACKGROUNDCOLORINDEX, &id, 4, &got, 0), 4u);
    EXPECT_EQ(id, ULONG(VPP_BACKGROUNDCOLORINDEX)); // the nearest window with either wins
    log().clear();
    ASSERT_TRUE(VellSetPresParam(frame, VPP_BACKGROUNDCOLOR, 4, &blue));
    // The client has its own colour index, not the RGB one: it and the child still inherit this.
    EXPECT_EQ(log().only({VM_PRESPARAMCHANGED}).size(), 2u);
    EXPECT_TRUE(VellRemovePresParam(client, VPP_BACKGROUNDCOLORINDEX));
    // The first call already took the value away, so a second finds nothing to remove.
    EXPECT_FALSE(VellRemovePresParam(client, VPP_BACKGROUNDCOLORINDEX));
    const char font[] = "12.Sans";
    // sizeof counts the closing zero byte as part of the value.
    ASSERT_TRUE(VellSetPresParam(client, VPP_FONTNAMESIZE, sizeof font, font));
    // The number before the dot in 12.Sans is the point size, and it reaches the Qt widget's font.
    EXPECT_EQ(vell::ws::peerOf(client)->font().pointSize(), 12);
    EXPECT_EQ(VellRgbFromIndex(VCLR_RED), 0xFF0000u);
    // An index without a colour gives a value beyond the 24 bits of RGB, so it cannot be mistaken
    // for one.
    EXPECT_EQ(VellRgbFromIndex(99), 0xFFFFFFFFu);
}

TEST_F(InputTest, PointersSystemValuesAndTheAlarm) {
    HPOINTER wait = VellQuerySysPointer(VSPTR_WAIT);
    ASSERT_NE(wait, 0u);
    EXPECT_TRUE(VellSetPointer(wait));
    EXPECT_EQ(VellQueryPointer(), wait);
    uint32_t pixels[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    // Hot spot 1, 1 is the last valid one in a 2 by 2 image; the x of 2 tried further down is just
    // outside.
    HPOINTER made = VellCreatePointer(pixels, 2, 2, 1, 1);
    ASSERT_NE(made, 0u);
    EXPECT_TRUE(VellSetPointer(made));
    EXPECT_TRUE(VellDestroyPointer(made));
    // Destroying the pointer in use falls back to the arrow, and the old handle is refused from
    // then on.
    EXPECT_EQ(VellQueryPointer(), VellQuerySysPointer(VSPTR_ARROW));
    EXPECT_FALSE(VellSetPointer(made));
    EXPECT_EQ(VellCreatePointer(pixels, 2, 2, 2, 0), 0u); // hot spot outside the image

    EXPECT_GT(VellQuerySysValue(VSV_CXSCREEN), 0);
    EXPECT_GT(VellQuerySysValue(VSV_CXVSCROLL), 0);
    EXPECT_EQ(VellQuerySysValue(VSV_CXICON), 32);
    // An unknown id gives 0, which looks the same as a real value of 0.
    EXPECT_EQ(VellQuerySysValue(9999), 0);
    // Compared with an earlier reading, so alarms raised before this test do not matter.
    ULONG before = VellQueryAlarmCount();
    EXPECT_TRUE(VellAlarm(VWA_NOTE));
    EXPECT_EQ(VellQueryAlarmCount(), before + 1);
}

} // namespace

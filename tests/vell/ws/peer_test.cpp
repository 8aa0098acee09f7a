// How a control class brings its own Qt widget: a registered factory makes it, the core keeps it in
// step, and input the procedure chain does not take goes to the widget natively.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWindow>
#include <functional>

#include "log.h"
#include "support/gui_app.h"
#include "vell/ws/frame_controls.h"
#include "vell/ws/peer.h"

using namespace wstest;

namespace {

// An entry-field-like control: its procedure takes nothing itself, except that a subclass may.
MRESULT entryProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    log().add(h, msg, mp1, mp2, "entry");
    return VellDefWindowProc(h, msg, mp1, mp2);
}
VellWndProc g_entryOld = nullptr;
MRESULT noDigitsProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    USHORT ch = VellMpLoShort(mp2);
    if (msg == VM_CHAR && ch >= '0' && ch <= '9') return TRUE; // eaten before the widget sees it
    return VellCallProc(g_entryOld, h, msg, mp1, mp2);
}

class PeerTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        VellRegisterClass("Test.Entry", entryProc, 0, 0);
        vell::ws::registerPeerFactory("Test.Entry",
                                      [](HWND, QWidget* parent) { return new QLineEdit(parent); });
        frame = VellCreateFrame(HWND_DESKTOP, VWS_VISIBLE, nullptr, nullptr, "Peers", 0, nullptr, 0, nullptr);
        VellSetWindowPos(frame, 0, 0, 0, 300, 100, VSWP_SIZE);
        entry = VellCreateWindow(frame, "Test.Entry", "", VWS_VISIBLE, 10, 10, 200, 24, frame, 5, nullptr);
        log().clear();
    }
    HWND frame = 0, entry = 0;
};

TEST_F(PeerTest, AClassFactoryMakesThePeerAndTheCoreKeepsItInStep) {
    auto* edit = qobject_cast<QLineEdit*>(vell::ws::peerOf(entry));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(10, 10, 200, 24));
    VellSetWindowPos(entry, 0, 20, 30, 100, 20, VSWP_MOVE | VSWP_SIZE);
    EXPECT_EQ(edit->geometry(), QRect(20, 30, 100, 20));
    VellEnableWindow(entry, FALSE);
    EXPECT_FALSE(edit->isEnabled());
}

TEST_F(PeerTest, InputTheChainLeavesGoesToTheNativeWidgetAndInputItTakesDoesNot) {
    auto* edit = qobject_cast<QLineEdit*>(vell::ws::peerOf(entry));
    ASSERT_NE(edit, nullptr);
    VellInputKeyStroke(entry, VVK_NONE, 'a', 0);
    EXPECT_EQ(edit->text(), QString("a"));
    EXPECT_EQ(log().only({VM_CHAR}).size(), 2u); // the procedure saw press and release first
    g_entryOld = VellSubclassWindow(entry, noDigitsProc);
    VellInputKeyStroke(entry, VVK_NONE, '7', 0);
    VellInputKeyStroke(entry, VVK_NONE, 'b', 0);
    EXPECT_EQ(edit->text(), QString("ab"));
}

std::vector<VellFrameCData> g_made;
void makeMenuBar(HWND frame, const VellFrameCData& cdata) {
    g_made.push_back(cdata);
    if (cdata.flags & VFCF_MENU)
        VellCreateWindow(frame, "Test.Entry", "", VWS_VISIBLE, 0, 0, 0, 0, frame, VFID_MENU, nullptr);
}

TEST_F(PeerTest, TheMenuServiceMakesFrameControlsWhenAFrameIsCreated) {
    g_made.clear(); // a repeated run of the program counts this run's frames only
    vell::ws::setFrameControlMaker(makeMenuBar);
    ULONG flags = VFCF_TITLEBAR | VFCF_MENU;
    HWND client = 0;
    HWND f = VellCreateFrame(HWND_DESKTOP, 0, &flags, "Test.Entry", "Menu", 0, nullptr, 42, &client);
    vell::ws::setFrameControlMaker(nullptr);
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0].resId, 42u);
    EXPECT_EQ(g_made[0].flags, flags);
    HWND menu = VellWindowFromId(f, VFID_MENU);
    ASSERT_NE(menu, 0u);
    VellSetWindowPos(f, 0, 0, 0, 200, 200, VSWP_SIZE);
    VellSwp m, c;
    VellQueryWindowPos(menu, &m);
    VellQueryWindowPos(client, &c);
    EXPECT_EQ(m.y + m.cy, c.y);
    EXPECT_EQ(c.y + c.cy, 200);
}

// Counts the hide events of top-level widgets. A window manager that sees a window unmapped and at
// once mapped again may leave it unmapped, so a frame's decorations must never cost a hide.
class HideCounter : public QObject {
  public:
    HideCounter() { qApp->installEventFilter(this); }
    ~HideCounter() override { qApp->removeEventFilter(this); }
    int hides = 0;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Hide && w && w->isWindow()) ++hides;
        return false;
    }
};

TEST_F(PeerTest, AFrameGetsItsDecorationsWithoutEverBeingHidden) {
    HideCounter counter;
    ULONG flags = VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_SIZEBORDER | VFCF_MAXBUTTON | VFCF_MINBUTTON;
    HWND f = VellCreateFrame(HWND_DESKTOP, 0, &flags, nullptr, "Decorated", 0, nullptr, 0, nullptr);
    VellSetWindowPos(f, 0, 10, 10, 300, 200, VSWP_MOVE | VSWP_SIZE | VSWP_SHOW);
    QWidget* w = vell::ws::peerOf(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    struct Step {
        const char* what;
        std::function<void()> act;
        Qt::WindowFlags present, absent;
    };
    const Step steps[] = {
        {"first shown", [] {}, Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint,
         Qt::FramelessWindowHint},
        {"close command disabled", [&] { VellEnableCloseCommand(f, FALSE); }, Qt::WindowTitleHint,
         Qt::WindowCloseButtonHint},
        {"close command enabled again", [&] { VellEnableCloseCommand(f, TRUE); }, Qt::WindowCloseButtonHint, {}},
    };
    for (const Step& s : steps) {
        s.act();
        vtest::runQtUntil([] { return false; }, 50);
        EXPECT_EQ(vell::ws::peerOf(f), w) << s.what;
        EXPECT_TRUE(w->isVisible()) << s.what;
        EXPECT_EQ(w->windowFlags() & s.present, s.present) << s.what;
        EXPECT_FALSE(w->windowFlags() & s.absent) << s.what;
        if (w->windowHandle()) {
            EXPECT_EQ(w->windowHandle()->flags(), w->windowFlags()) << s.what;
        }
    }
    EXPECT_EQ(counter.hides, 0) << "a hide on the way maps the frame twice";
}

} // namespace

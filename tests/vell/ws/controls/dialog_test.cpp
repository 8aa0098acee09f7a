// Dialogs from a module's template: controls placed from dialog units, run modally until dismissed
// by each button and key, the entry field's limit, the automatic check box, enabling and focus.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/ws/button.h"
#include "host/ws/dialog.h"
#include "host/ws/entryfield.h"
#include "host/ws/ws.h"
#include "support/gui_app.h"
#include "vell/ws/peer.h"

namespace {

// These tests load dialog 300 from a module and drive it as a user or a program would. A modal
// loop does not return until the dialog is dismissed, so run() stores an action in a global and
// posts a message that makes the dialog procedure perform it from inside the loop. The procedure
// also logs what it hears in g_seen, which SetUp empties for each test. An action has to dismiss
// the dialog, or the loop never ends.
constexpr ULONG kAct = VM_USER; // posted to the dialog: run the test's action inside the modal loop

// Global because the dialog procedure is a plain function and cannot capture anything from the
// test.
std::function<void(HWND)> g_action;
std::vector<std::string> g_seen; // what the dialog procedure heard
void* g_param = nullptr;

// Logs the start-up and control messages and runs the posted action. It dismisses nothing itself:
// buttons, Escape and closing take effect through VellDefDlgProc, so those messages must keep
// reaching it.
MRESULT testDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_INITDLG:
        g_param = reinterpret_cast<void*>(mp2);
        g_seen.push_back("init, focus to " + std::to_string(VellQueryWindowULong(HWND(mp1), VWW_ID)));
        // FALSE leaves the focus on the control named in mp1; this procedure sets no focus of its
        // own.
        return FALSE;
    case VM_CONTROL:
        g_seen.push_back("control " + std::to_string(VellMpLoShort(mp1)) + " code " +
                         std::to_string(VellMpHiShort(mp1)));
        return 0;
    case kAct:
        // Empty when a test loads the dialog without run(), since SetUp clears it.
        if (g_action) g_action(dlg);
        return 0;
    default:
        return VellDefDlgProc(dlg, msg, mp1, mp2);
    }
}

class DialogTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_EQ(VellLoadModule(nullptr, 0, "WSTESTRES", &module), VELL_OK);
        g_seen.clear();
        g_action = nullptr;
    }
    // The base tears down first, while the module that the dialogs were loaded from is still
    // there.
    void TearDown() override {
        GuiTest::TearDown();
        VellFreeModule(module);
    }
    // Loads dialog 300, runs it with the action performed inside the modal loop, and returns the
    // result it was dismissed with.
    ULONG run(std::function<void(HWND)> action) {
        HWND dlg = VellLoadDlg(HWND_DESKTOP, 0, testDlgProc, module, 300, &module);
        // A failed load gives the same value as a failed run, and last keeps its former window.
        if (!dlg) return VDID_ERROR;
        g_action = std::move(action);
        // Posted, not sent: a sent message would run the action at once, before the modal loop has
        // started.
        VellPostMsg(dlg, kAct, 0, 0);
        ULONG result = VellProcessDlg(dlg);
        // Dismissing only hides the dialog, so the window is handed to the test, which may inspect
        // it and then destroy it.
        last = dlg;
        return result;
    }
  public:
    // Public because the table of cases calls it through a DialogTest pointer, which a derived
    // test class may not do with a protected member. It clicks 8 pixels from the left at half
    // height: in a control 20 high, at (8, 10).
    void click(HWND dlg, ULONG id) {
        HWND b = VellWindowFromId(dlg, id);
        VellSwp swp;
        VellQueryWindowPos(b, &swp);
        VellInputClick(b, VINPUT_BUTTON1, 8, swp.cy / 2, 0); // on a check box's mark
    }
    HMODULE module = nullptr;
    HWND last = 0;
};

TEST_F(DialogTest, EachWayOfDismissingTheDialogGivesItsResult) {
    // A button's result is its own id, as 301 shows. Escape and Enter are typed into the check box
    // 303, so they must act on the dialog although neither the Cancel nor the OK button has the
    // focus.
    struct Case {
        const char* name;
        std::function<void(DialogTest*, HWND)> act;
        ULONG result;
    } cases[] = {
        {"OK button", [](DialogTest* t, HWND d) { t->click(d, 1); }, 1},
        {"Apply button", [](DialogTest* t, HWND d) { t->click(d, 301); }, 301},
        {"Cancel button", [](DialogTest* t, HWND d) { t->click(d, 2); }, VDID_CANCEL},
        {"Escape", [](DialogTest*, HWND d) { VellInputKeyStroke(VellWindowFromId(d, 303), VVK_ESC, 0, 0); },
         VDID_CANCEL},
        {"Enter presses the default button",
         [](DialogTest*, HWND d) { VellInputKeyStroke(VellWindowFromId(d, 303), VVK_NEWLINE, 0, 0); }, 1},
        {"the window's close button", [](DialogTest*, HWND d) { VellInputClose(d); }, VDID_CANCEL},
        {"the program", [](DialogTest*, HWND d) { VellDismissDlg(d, 77); }, 77},
    };
    for (const Case& c : cases) {
        ULONG result = run([&](HWND d) { c.act(this, d); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_FALSE(VellIsWindowVisible(last)) << c.name; // hidden, not destroyed
        EXPECT_TRUE(VellIsWindow(last)) << c.name;
        VellDestroyWindow(last);
    }
}

TEST_F(DialogTest, TheTemplateMakesAQDialogWithItsControlsPlacedFromDialogUnits) {
    // Loaded but not run, so no action is needed and the focus and positions can be checked right
    // after loading.
    HWND dlg = VellLoadDlg(HWND_DESKTOP, 0, testDlgProc, module, 300, &module);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(g_param, &module);
    // The exact list fixes the order: the start-up message comes first, and the entry field gains
    // the focus only after it.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"init, focus to 302", "control 302 code 1"})); // VEN_SETFOCUS
    EXPECT_EQ(VellWindowFromId(dlg, 302), VellQueryFocus());
    char title[64];
    VellQueryWindowText(dlg, sizeof title, title);
    EXPECT_STREQ(title, "Test dialog");
    LONG cx = 200, cy = 100;
    // Converts both values in place from dialog units to pixels, so cx and cy are no longer 200
    // and 100 afterwards.
    VellMapDlgPoints(&cx, &cy);
    VellSwp d, ok, apply, entry, text;
    VellQueryWindowPos(dlg, &d);
    EXPECT_EQ(d.cx, cx);
    EXPECT_EQ(d.cy, cy);
    VellQueryWindowPos(VellWindowFromId(dlg, 1), &ok);
    VellQueryWindowPos(VellWindowFromId(dlg, 301), &apply);
    VellQueryWindowPos(VellWindowFromId(dlg, 302), &entry);
    VellQueryWindowPos(VellWindowFromId(dlg, 0xFFFF), &text);
    // The OK button starts 6 units above the bottom of a dialog 100 high and is 14 high. Window
    // positions count down from the top, so its lower edge is at 100 - 6 = 94 and its upper edge
    // at 94 - 14 = 80.
    LONG x8 = 8, y94 = 100 - 6, y80 = 100 - 6 - 14; // y counts up from the bottom in the template
    VellMapDlgPoints(&x8, &y94);
    // A null pointer skips the axis that is not wanted; x8 is already converted and must not be
    // converted twice.
    VellMapDlgPoints(nullptr, &y80);
    EXPECT_EQ(ok.x, x8);
    EXPECT_EQ(ok.y + ok.cy, y94);
    EXPECT_EQ(ok.y, y80);
    EXPECT_LT(ok.x + ok.cx, apply.x);
    EXPECT_LT(text.y + text.cy, entry.y); // the text above the entry field above the buttons
    EXPECT_LT(entry.y + entry.cy, ok.y);

    VellShowWindow(dlg, TRUE);
    auto* qdlg = qobject_cast<QDialog*>(vell::ws::peerOf(dlg));
    ASSERT_NE(qdlg, nullptr);
    EXPECT_TRUE(qdlg->isModal());
    auto* okButton = qobject_cast<QPushButton*>(vell::ws::peerOf(VellWindowFromId(dlg, 1)));
    ASSERT_NE(okButton, nullptr);
    EXPECT_TRUE(okButton->isDefault());
    // The ampersand marks the O as the button's access key in Qt and is not shown as a character.
    EXPECT_EQ(okButton->text(), QString("&OK"));
    auto* label = qobject_cast<QLabel*>(vell::ws::peerOf(VellWindowFromId(dlg, 0xFFFF)));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_GT(label->heightForWidth(label->width()), label->fontMetrics().height()); // two lines at least
    // The entry field is named for screen readers by the static text before it in the template.
    QWidget* entryWidget = vell::ws::peerOf(VellWindowFromId(dlg, 302));
    ASSERT_NE(entryWidget, nullptr);
    EXPECT_EQ(entryWidget->accessibleName(), label->text());
}

TEST_F(DialogTest, TheEntryFieldKeepsItsLimitAndTheCheckBoxToggles) {
    std::string typed;
    ULONG checked = 0, unchecked = 0;
    ULONG result = run([&](HWND dlg) {
        HWND entry = VellWindowFromId(dlg, 302);
        EXPECT_EQ(VellQueryFocus(), entry); // the focus of VM_INITDLG survives showing the dialog
        EXPECT_EQ(VellSendMsg(entry, VEM_QUERYTEXTLIMIT, 0, 0), 8u);
        VellSetDlgItemText(dlg, 302, "abc");
        // Puts the cursor behind "abc", so that the typed characters are appended.
        VellSendMsg(entry, VEM_SETSEL, VellMpFromShorts(3, 3), 0);
        // Eight keys on top of three characters would make 11. The limit is 8, so d to h go in and
        // i, j and k are refused, which leaves "abcdefgh".
        for (char c : std::string("defghijk"))
            VellInputKeyStroke(entry, VVK_NONE, USHORT(c), 0);
        char text[32];
        VellQueryDlgItemText(dlg, 302, sizeof text, text);
        typed = text;
        click(dlg, 303);
        // Read between the clicks, because the second click takes the mark away again.
        checked = ULONG(VellSendDlgItemMsg(dlg, 303, VBM_QUERYCHECK, 0, 0));
        click(dlg, 303);
        unchecked = ULONG(VellSendDlgItemMsg(dlg, 303, VBM_QUERYCHECK, 0, 0));
        click(dlg, 1);
    });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(typed, "abcdefgh");
    EXPECT_EQ(checked, 1u);
    EXPECT_EQ(unchecked, 0u);
    int clicks = 0;
    for (const std::string& s : g_seen)
        if (s == "control 303 code " + std::to_string(VBN_CLICKED)) ++clicks;
    EXPECT_EQ(clicks, 2);
}

TEST_F(DialogTest, ADisabledButtonDoesNotDismissAndFocusMovesAlongTabStops) {
    std::vector<ULONG> focus;
    ULONG result = run([&](HWND dlg) {
        VellEnableWindow(VellWindowFromId(dlg, 301), FALSE);
        click(dlg, 301);
        // A click sent by the program is refused as well. Had either one worked, the result would
        // be 301 and not 5.
        EXPECT_FALSE(VellSendDlgItemMsg(dlg, 301, VBM_CLICK, 0, 0));
        VellSetFocus(VellWindowFromId(dlg, 302));
        // Four steps go once round: 303, 1, 2 and back to 302, which also shows that the order
        // wraps at its end.
        for (int i = 0; i < 4; ++i) {
            VellInputKeyStroke(0, VVK_TAB, 0, 0); // to whichever window has the focus
            focus.push_back(VellQueryWindowULong(VellQueryFocus(), VWW_ID));
        }
        VellDismissDlg(dlg, 5);
    });
    EXPECT_EQ(result, 5u);
    EXPECT_EQ(focus, (std::vector<ULONG>{303, 1, 2, 302})); // 301 is disabled: skipped
}

TEST_F(DialogTest, AMissingTemplateLoadsNothing) {
    EXPECT_EQ(VellLoadDlg(HWND_DESKTOP, 0, testDlgProc, module, 4711, nullptr), 0u);
    // Read straight after the failed load, before another call can replace the error.
    EXPECT_EQ(VellQueryWsError(), VWSERR_NOT_FOUND);
    EXPECT_EQ(VellDlgBox(HWND_DESKTOP, 0, testDlgProc, module, 4711, nullptr), VDID_ERROR);
    // This window is no dialog, so the call has to fail at once and not wait in a loop that
    // nothing would end.
    EXPECT_EQ(VellProcessDlg(HWND_OBJECT), VDID_ERROR);
}

} // namespace

// The entry field: its text, limit and selection as messages, the user's editing with and without
// a QLineEdit peer, and the notices its owner hears.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>
#include <vector>

#include "host/ws/entryfield.h"
#include "host/ws/ws.h"
#include "support/gui_app.h"
#include "vell/ws/peer.h"

namespace {

// The entry field is tested in two settings: under the object window, where its procedure edits
// the text alone, and in a frame, where a QLineEdit does the editing and the field's own text has
// to follow. Tests send messages or keys and then compare the text, the selection and the notices
// sent to the owner. The owner's procedure collects those notices in one global list. SetUp and
// make() empty it, so a test sees only what its own steps cause.
std::vector<USHORT> g_notices; // codes of VM_CONTROL the owner heard, in order

// Only the notice code is kept, from the high half of mp1; the control's id in the low half is
// dropped. The message still goes on to the default handling.
MRESULT ownerProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_CONTROL) g_notices.push_back(VellMpHiShort(mp1));
    return VellDefWindowProc(h, msg, mp1, mp2);
}

// The result is copied into the string before the buffer goes away. Text that does not fit in 256
// bytes with its zero would be cut, so tests use short texts.
std::string textOf(HWND h) {
    char buffer[256];
    VellQueryWindowText(h, sizeof buffer, buffer);
    return buffer;
}

int count(USHORT code) {
    return int(std::count(g_notices.begin(), g_notices.end(), code));
}

class EntryFieldTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        VellRegisterClass("Test.Owner", ownerProc, 0, 0);
        owner = VellCreateWindow(HWND_OBJECT, "Test.Owner", "", 0, 0, 0, 10, 10, 0, 1, nullptr);
        g_notices.clear();
    }
    // A field without a peer (under the object window): the procedure edits by itself.
    HWND make(const char* text, ULONG limit) {
        VellEntryFieldCData cdata{sizeof cdata, limit, 0, 0};
        HWND h = VellCreateWindow(HWND_OBJECT, VC_ENTRYFIELD, text, 0, 0, 0, 100, 20, owner, 7, &cdata);
        // Creating the field may already notify the owner; clearing here keeps that out of the
        // counts.
        g_notices.clear();
        return h;
    }
    HWND owner = 0;
};

// Keys a test types: a character, or a virtual key (with Shift when asked).
struct Key {
    USHORT vkey;
    USHORT ch;
    ULONG flags = 0;
};
// An ordinary character has no virtual key, so vkey is VVK_NONE and the character alone tells the
// field what to insert.
Key ch(char c) {
    return {VVK_NONE, USHORT(c)};
}
const Key kBack{VVK_BACKSPACE, 0}, kDel{VVK_DELETE, 0}, kHome{VVK_HOME, 0}, kEnd{VVK_END, 0},
    kLeft{VVK_LEFT, 0}, kShiftHome{VVK_HOME, 0, VKC_SHIFT};

TEST_F(EntryFieldTest, TypingWithoutAPeerEditsTheModelWithinTheLimit) {
    // Each refused key counts as one overflow: with a limit of 3, the keys d and e after "abc"
    // give 2. In a full field a selection is taken out before the length is checked, so "abc" with
    // everything selected accepts z and becomes "z" with no overflow.
    struct Case {
        const char* name;
        const char* start;
        ULONG limit;
        std::vector<Key> keys;
        const char* text;
        int overflows;
    } cases[] = {
        {"typing appends", "", 10, {ch('a'), ch('b'), ch('c')}, "abc", 0},
        {"past the limit refused", "", 3, {ch('a'), ch('b'), ch('c'), ch('d'), ch('e')}, "abc", 2},
        {"backspace at the end", "abc", 10, {kEnd, kBack}, "ab", 0},
        {"delete at the start", "abc", 10, {kHome, kDel}, "bc", 0},
        {"insert in the middle", "ac", 10, {kEnd, kLeft, ch('b')}, "abc", 0},
        {"selection replaced", "hello", 10, {kEnd, kShiftHome, ch('x')}, "x", 0},
        {"full field accepts a replacing character", "abc", 3, {kEnd, kShiftHome, ch('z')}, "z", 0},
        {"backspace at position 0 does nothing", "ab", 10, {kHome, kBack}, "ab", 0},
    };
    for (const Case& c : cases) {
        HWND e = make(c.start, c.limit);
        for (const Key& k : c.keys)
            VellInputKeyStroke(e, k.vkey, k.ch, k.flags);
        EXPECT_EQ(textOf(e), c.text) << c.name;
        EXPECT_EQ(count(VEN_OVERFLOW), c.overflows) << c.name;
        VellDestroyWindow(e);
    }
}

TEST_F(EntryFieldTest, ProgramSetTextAndLimitCutTheTextAndTellTheOwner) {
    HWND e = make("", 5);
    EXPECT_TRUE(VellSetWindowText(e, "abcdefgh"));
    EXPECT_EQ(textOf(e), "abcde");
    // The cut is told before the change, so when the owner hears of the change it already knows
    // that text was lost.
    EXPECT_EQ(g_notices, (std::vector<USHORT>{VEN_OVERFLOW, VEN_CHANGE}));
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYTEXTLIMIT, 0, 0), 5u);
    // Lowering the limit cuts text that is already there: "abcde" becomes "abc".
    EXPECT_TRUE(VellSendMsg(e, VEM_SETTEXTLIMIT, 3, 0));
    EXPECT_EQ(textOf(e), "abc");
    // Zero and values above VEF_MAXLIMIT are refused and leave the limit at 3, as the query below
    // confirms.
    EXPECT_FALSE(VellSendMsg(e, VEM_SETTEXTLIMIT, 0, 0));
    EXPECT_FALSE(VellSendMsg(e, VEM_SETTEXTLIMIT, VEF_MAXLIMIT + 1, 0));
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYTEXTLIMIT, 0, 0), 3u);
    // Lengths are bytes of UTF-8, the limit counts characters.
    VellSendMsg(e, VEM_SETTEXTLIMIT, 4, 0);
    VellSetWindowText(e, "\xC3\xA9t\xC3\xA9s"); // "étés": 4 characters, 6 bytes
    EXPECT_EQ(textOf(e), "\xC3\xA9t\xC3\xA9s");
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYTEXTLENGTH, 0, 0), 6u);
}

TEST_F(EntryFieldTest, SelectionIsClampedAndReportedInOrder) {
    HWND e = make("hello", 20);
    EXPECT_TRUE(VellSendMsg(e, VEM_SETSEL, VellMpFromShorts(0, 0xFFFF), 0));
    // The end 0xFFFF lies beyond the text and is brought back to its length, 5.
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYSEL, 0, 0), VellMpFromShorts(0, 5));
    // The reply puts the smaller position first, so 4 and 1 come back as 1 and 4; which end was
    // the anchor cannot be told from it.
    VellSendMsg(e, VEM_SETSEL, VellMpFromShorts(4, 1), 0); // anchor after the cursor
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYSEL, 0, 0), VellMpFromShorts(1, 4));
    VellInputKeyStroke(e, VVK_NONE, 'X', 0); // replaces "ell"
    EXPECT_EQ(textOf(e), "hXo");
    // The selection is now empty and stands behind the new character: one position for h and one
    // for X.
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYSEL, 0, 0), VellMpFromShorts(2, 2));
}

TEST_F(EntryFieldTest, ChangedMarkReadOnlyAndFocusNotices) {
    HWND e = make("abc", 20);
    EXPECT_FALSE(VellSendMsg(e, VEM_QUERYCHANGED, 0, 0));
    VellSetFocus(e);
    VellInputKeyStroke(e, VVK_END, 0, 0);
    VellInputKeyStroke(e, VVK_NONE, 'd', 0);
    EXPECT_TRUE(VellSendMsg(e, VEM_QUERYCHANGED, 0, 0));
    // Asking clears the mark, so a second query without an edit in between finds nothing changed.
    EXPECT_FALSE(VellSendMsg(e, VEM_QUERYCHANGED, 0, 0));
    // The reply is the former state, not success: FALSE here because the field was writable, TRUE
    // below because it was read-only.
    EXPECT_FALSE(VellSendMsg(e, VEM_SETREADONLY, TRUE, 0));
    VellInputKeyStroke(e, VVK_NONE, 'e', 0);
    VellInputKeyStroke(e, VVK_BACKSPACE, 0, 0);
    EXPECT_EQ(textOf(e), "abcd");
    EXPECT_TRUE(VellSendMsg(e, VEM_SETREADONLY, FALSE, 0));
    VellSetFocus(owner);
    // The list is exact, so it also shows that End and the two keys typed while read-only told the
    // owner nothing.
    EXPECT_EQ(g_notices, (std::vector<USHORT>{VEN_SETFOCUS, VEN_CHANGE, VEN_KILLFOCUS}));
}

// A subclass sees every operation: here it refuses to let the limit grow.
VellWndProc g_oldProc = nullptr;
// Limits above 8 are answered with FALSE and never reach the field, so its old limit stands. Other
// messages go on to g_oldProc, which must be set before they arrive.
MRESULT capLimit(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VEM_SETTEXTLIMIT && mp1 > 8) return FALSE;
    return VellCallProc(g_oldProc, h, msg, mp1, mp2);
}

TEST_F(EntryFieldTest, ASubclassInterceptsTheFieldsMessages) {
    HWND e = make("", 4);
    g_oldProc = VellSubclassWindow(e, capLimit);
    EXPECT_FALSE(VellSendMsg(e, VEM_SETTEXTLIMIT, 100, 0));
    // 6 is within the cap, so it is passed on and the field itself stores it.
    EXPECT_TRUE(VellSendMsg(e, VEM_SETTEXTLIMIT, 6, 0));
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYTEXTLIMIT, 0, 0), 6u);
}

TEST_F(EntryFieldTest, WithAPeerTheLineEditEditsAndTheModelFollows) {
    HWND frame = VellCreateFrame(HWND_DESKTOP, VWS_VISIBLE, nullptr, nullptr, "Entry", 0, nullptr, 0, nullptr);
    // The frame is given room for the field, which is placed at (10, 10) and is 200 by 24.
    VellSetWindowPos(frame, 0, 0, 0, 300, 100, VSWP_SIZE);
    VellEntryFieldCData cdata{sizeof cdata, 4, 0, 0};
    HWND e = VellCreateWindow(frame, VC_ENTRYFIELD, "ab", ULONG(VWS_VISIBLE) | VES_MARGIN, 10, 10, 200, 24, owner,
                              32762, &cdata);
    auto* edit = qobject_cast<QLineEdit*>(vell::ws::peerOf(e));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString("ab"));
    EXPECT_EQ(edit->maxLength(), 4);
    g_notices.clear();
    VellSendMsg(e, VEM_SETSEL, VellMpFromShorts(2, 2), 0);
    // "ab" has two places left under the limit of 4: c and d go in and e is refused. That makes
    // the 2 changes and 1 overflow counted below.
    for (char c : std::string("cde"))
        VellInputKeyStroke(e, VVK_NONE, USHORT(c), 0);
    EXPECT_EQ(edit->text(), QString("abcd"));
    EXPECT_EQ(textOf(e), "abcd");
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYTEXTLENGTH, 0, 0), 4u);
    EXPECT_EQ(count(VEN_CHANGE), 2);
    EXPECT_EQ(count(VEN_OVERFLOW), 1);
    // The program's selection shows in the widget, and the user's in the model.
    VellSendMsg(e, VEM_SETSEL, VellMpFromShorts(1, 3), 0);
    EXPECT_EQ(edit->selectedText(), QString("bc"));
    // QLineEdit takes a start and a length, while the message takes a start and an end. 0 and 2
    // mean the same in both, but the 1 and 3 sent above select two characters, "bc".
    edit->setSelection(0, 2);
    EXPECT_EQ(VellSendMsg(e, VEM_QUERYSEL, 0, 0), VellMpFromShorts(0, 2));
    // Text set by the program has to reach the widget too, or the user would go on editing the old
    // one.
    VellSetWindowText(e, "xyz");
    EXPECT_EQ(edit->text(), QString("xyz"));
}

} // namespace

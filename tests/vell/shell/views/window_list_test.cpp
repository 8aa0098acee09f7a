// A folder's minimise button (minimise or hide, its own choice or the class default) and the
// window list that keeps hidden views reachable.
#include <algorithm>

#include "host/sys/profile.h"
#include "host/ws/input.h"
#include "host/ws/menu.h"
#include "vell/shell/views/views_fixture.h"

namespace {

// The three tests read a frame's state through these predicates alone. A frame that is not visible
// counts as hidden, whatever its style bits say, and onScreen asks for both visible and not
// minimised, so neither way of getting a view out of the way can pass for a restored one.
class MinWindow : public vtest::ViewsTest {
protected:
    static bool hidden(HWND f) { return !VellIsWindowVisible(f); }
    static bool minimised(HWND f) { return (VellQueryWindowStyle(f) & VWS_MINIMIZED) != 0; }
    static bool onScreen(HWND f) { return VellIsWindowVisible(f) && !minimised(f); }
};

TEST_F(MinWindow, TheFoldersOwnChoiceOrTheClassDefaultDecidesTheButton) {
    struct Case {
        const char* setup;        // the folder's own choice
        const char* classDefault; // the profile's MinWindow, "" for none
        // The action the pair must resolve to. The expected title bar button and the state the
        // view ends in are both derived from it.
        ULONG action;
    } cases[] = {
        {"MINWIN=DEFAULT;", "", VELL_MINWIN_MINIMIZE},
        {"MINWIN=DEFAULT;", "HIDE", VELL_MINWIN_HIDE},
        {"MINWIN=MINIMIZE;", "HIDE", VELL_MINWIN_MINIMIZE},
        {"MINWIN=HIDE;", "", VELL_MINWIN_HIDE},
        {"MINWIN=hide;", "MINIMIZE", VELL_MINWIN_HIDE},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " with class default '" + c.classDefault + "'");
        VellPrfWriteString(VELL_APP_SETTINGS, VELL_KEY_MINWINDOW, *c.classDefault ? c.classDefault : nullptr);
        // Earlier folders stay on the desktop while the loop runs and makeFolder refuses a title
        // that exists, so the counter gives each row its own: Box0, Box1 and so on.
        VellFolder* f = makeFolder(("Box" + std::to_string(n++)).c_str());
        ASSERT_TRUE(f->vellSetup(c.setup));
        EXPECT_EQ(VellQueryMinWindowAction(f), c.action);
        HWND frame = openView(f);
        ASSERT_NE(frame, 0u);
        ULONG flags = VellQueryFrameFlags(frame);
        // Checked as a pair, so a frame carrying both buttons, or neither, fails.
        EXPECT_EQ((flags & VFCF_HIDEBUTTON) != 0, c.action == VELL_MINWIN_HIDE);
        EXPECT_EQ((flags & VFCF_MINBUTTON) != 0, c.action == VELL_MINWIN_MINIMIZE);
        // The view gets out of the way as its button does.
        ASSERT_TRUE(VellMinimizeView(frame, f));
        EXPECT_TRUE(vtest::runQtUntil([&] { return c.action == VELL_MINWIN_HIDE ? hidden(frame) : minimised(frame); }));
    }
    // The last row leaves MINIMIZE in the profile; clearing it keeps that class default from
    // outliving the test.
    VellPrfWriteString(VELL_APP_SETTINGS, VELL_KEY_MINWINDOW, nullptr);
}

TEST_F(MinWindow, TheChoiceIsKeptWithTheFolderAndBadValuesAreRefused) {
    VellFolder* f = makeFolder("Box");
    ASSERT_TRUE(f->vellSetup("MINWIN=HIDE;"));
    // HIDE is stored first so that a refused value has something to spoil. The same value read
    // after the restart below also covers the refused 7.
    EXPECT_FALSE(f->vellSetup("MINWIN=SIDEWAYS;"));
    EXPECT_EQ(f->vellQueryMinWindow(), VELL_MINWIN_HIDE) << "a refused value changes nothing";
    EXPECT_FALSE(f->vellSetMinWindow(7));
    VellObject* file = makeFile(f, "a.txt");
    EXPECT_FALSE(file->vellSetup("MINWIN=HIDE;")) << "only folders have the button";
    EXPECT_EQ(VellQueryMinWindowAction(file), VELL_MINWIN_MINIMIZE);

    // Kept in the profile: the folder woken again still hides.
    HOBJECT h = f->vellQueryHandle();
    // Only the handle is carried across the restart. The object pointers belong to the model that
    // ends here, so desktop_ is fetched anew and the folder is looked up again by h.
    VellObjectModelTerm();
    ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
    desktop_ = VellQueryDesktop();
    auto* again = dynamic_cast<VellFolder*>(VellQueryObject(h));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->vellQueryMinWindow(), VELL_MINWIN_HIDE);
    ASSERT_TRUE(again->vellSetup("MINWIN=DEFAULT;"));
    EXPECT_EQ(again->vellQueryMinWindow(), VELL_MINWIN_DEFAULT);
}

TEST_F(MinWindow, TheWindowListFindsAHiddenViewAndEnterBringsItBack) {
    VellFolder* a = makeFolder("Alpha");
    VellFolder* b = makeFolder("Beta");
    // Beta keeps the default, so the two views leave the screen in different ways and the list has
    // one entry of each kind to show.
    ASSERT_TRUE(a->vellSetup("MINWIN=HIDE;"));
    HWND fa = openView(a), fb = openView(b);
    ASSERT_TRUE(fa && fb);
    VellMinimizeView(fa, a);
    VellMinimizeView(fb, b);
    ASSERT_TRUE(vtest::runQtUntil([&] { return hidden(fa) && minimised(fb); }));

    // Opened from the Window submenu of a folder's background menu.
    HWND cnr = clientOf(fb);
    VellSendMsg(cnr, VM_CONTEXTMENU, VellMpFromPoint(4, 4), FALSE);
    HWND menu = VellWindowFromId(HWND_OBJECT, VELL_MENU_OBJECTPOPUP);
    ASSERT_TRUE(menu && VellIsMenuUp(menu));
    ASSERT_TRUE(VellInputMenuItem(menu, VELL_MI_WINDOW));
    VellMenuItem it{};
    // The submenu is a window of its own; its handle comes from the item and the next pick goes to
    // it.
    ASSERT_TRUE(VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(VELL_MI_WINDOW, FALSE), MPARAM(&it)));
    ASSERT_TRUE(VellInputMenuItem(it.submenu, VELL_MI_WINDOWLIST));
    HWND list = 0;
    ASSERT_TRUE(vtest::runQtUntil([&] {
        HWND tops[256];
        // The count is capped at the size of tops, so the loop stays inside the array however many
        // windows are reported.
        ULONG n = std::min<ULONG>(VellQueryChildren(HWND_DESKTOP, tops, 256), 256);
        for (ULONG i = 0; i < n; ++i) {
            HWND w = tops[i];
            char t[64] = "";
            VellQueryWindowText(w, sizeof t, t);
            if (std::string(t) == "Window List") list = w;
        }
        return list != 0;
    }));
    // This window did not come from openView, so it is registered here for TearDown to destroy.
    frames_.push_back(list);
    EXPECT_EQ(VellOpenWindowList(), list) << "one list, brought forward";
    HWND entries = clientOf(list);
    EXPECT_TRUE(vtest::runQtUntil([&] {
        // One copy is searched for both titles: each call to titles returns a new vector, and
        // iterators from two calls could not be compared.
        auto t = titles(entries);
        return std::find(t.begin(), t.end(), "Alpha (hidden)") != t.end() &&
               std::find(t.begin(), t.end(), "Beta (minimised)") != t.end();
    })) << ::testing::PrintToString(titles(entries));

    // A double click on the hidden one restores and activates it; the list follows.
    for (const char* entry : {"Alpha (hidden)", "Beta (minimised)"}) {
        LONG x = 0, y = 0;
        // The position is looked up anew for each entry, since the list may change once Alpha is
        // back. The wait also covers a record not yet laid out.
        ASSERT_TRUE(vtest::runQtUntil([&] { return centreOf(entries, entry, &x, &y); })) << entry;
        VellInputDoubleClick(entries, VINPUT_BUTTON1, x, y, 0);
    }
    EXPECT_TRUE(vtest::runQtUntil([&] { return onScreen(fa) && onScreen(fb); }));
    EXPECT_TRUE(vtest::runQtUntil([&] {
        auto t = titles(entries);
        // The match is on the whole title, so "Alpha (hidden)" does not satisfy it: the suffix has
        // to go.
        return std::find(t.begin(), t.end(), "Alpha") != t.end() && std::find(t.begin(), t.end(), "Beta") != t.end();
    })) << ::testing::PrintToString(titles(entries));

    // A view that closes leaves the list.
    VellDestroyWindow(fb);
    EXPECT_TRUE(vtest::runQtUntil([&] {
        auto t = titles(entries);
        return std::find(t.begin(), t.end(), "Beta") == t.end();
    })) << ::testing::PrintToString(titles(entries));
}

} // namespace

// The Group View window: opening with and without stored settings, the displayed group chosen at
// open, the keyboard, the identification answer, the keep-awake window, closing.
#include <cstring>
#include <fstream>
#include <regex>

#include "host/sys/profile.h"
#include "view_fixture.h"

namespace vtest {
namespace {

using WindowTest = ViewTest;

TEST_F(WindowTest, FirstOpenWithAnEmptyProfileTakesTheDefaultsAndShowsTheProductInformationOnce) {
    ASSERT_TRUE(folder->vellSetFldrFont("14.Serif", VELL_OPEN_CONTENTS));
    ASSERT_FALSE(VellPrfAppExists("ExVantrel"));
    HWND frame = open();
    ASSERT_NE(frame, 0u);

    auto boxes1 = boxes->boxes();
    ASSERT_EQ(boxes1.size(), 1u);
    // The project's version and the library's build stamp, no other system's release.
    EXPECT_TRUE(std::regex_match(
        boxes1[0].caption,
        std::regex(R"(Vantrel \(Version [0-9]+\.[0-9]+(\.[0-9]+)?: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} @ [0-9]{2}:[0-9]{2}:[0-9]{2}\) - 0)")))
        << boxes1[0].caption;
    EXPECT_EQ(boxes1[0].caption.find("1994"), std::string::npos) << boxes1[0].caption;
    EXPECT_EQ(boxes1[0].id, 20u);
    EXPECT_EQ(boxes1[0].buttons, VELL_MB_ENTER);

    // Default size from the host (three fifths of the screen), visible.
    VellSwp f = position(frame);
    EXPECT_EQ(f.cx, std::max<LONG>(VellQuerySysValue(VSV_CXSCREEN) * 3 / 5, 200));
    EXPECT_TRUE(VellIsWindowVisible(frame));
    // The folder's font on both panes.
    for (HWND pane : {groupPane(frame), contentsPane(frame)}) {
        char font[64] = "";
        VellQueryPresParam(pane, VPP_FONTNAMESIZE, 0, nullptr, sizeof font, font, VQPF_NOINHERIT);
        EXPECT_STREQ(font, "14.Serif");
    }
    // The contents pane takes two thirds of the client width, the group pane the rest less the bar.
    VellSwp c = position(contentsPane(frame)), g = position(groupPane(frame)), b = position(splitBar(frame));
    LONG width = c.x + c.cx - g.x;
    EXPECT_EQ(c.cx, (2 * width) / 3);
    EXPECT_EQ(b.cx, 3);
    EXPECT_EQ(b.x, g.x + g.cx);
    EXPECT_EQ(c.x, b.x + 3);
    // The misc group is displayed, and its title heads the contents pane.
    EXPECT_EQ(displayed(frame), "Other");
    EXPECT_EQ(containerTitle(contentsPane(frame)), "Contents of Other");
    EXPECT_EQ(containerTitle(groupPane(frame)), "Groups");

    // While the first view is open and nothing is stored yet, a further open of this folder or of
    // another one does not bring the box back.
    ExVantrel* other = newFolder();
    ASSERT_NE(other, nullptr);
    HWND second = open(other), third = open();
    ASSERT_NE(second, 0u);
    ASSERT_NE(third, 0u);
    EXPECT_FALSE(VellPrfAppExists("ExVantrel"));
    EXPECT_EQ(boxes->count(), 1u);
    VellDestroyWindow(second);
    VellDestroyWindow(third);

    // Once a setting is stored the box does not come again.
    VellSendMsg(frame, VM_SAVEAPPLICATION, 0, 0);
    VellDestroyWindow(frame);
    HWND again = open();
    ASSERT_NE(again, 0u);
    EXPECT_EQ(boxes->count(), 1u);
}

TEST_F(WindowTest, ASecondViewOfTheSameFolderMovesToTheDefaultPosition) {
    HWND first = open();
    VellSetWindowPos(first, 0, 333, 222, 500, 300, VSWP_MOVE | VSWP_SIZE);
    VellSendMsg(first, VM_SAVEAPPLICATION, 0, 0);
    ASSERT_TRUE(profileHas("Frame"));
    HWND second = open();
    ASSERT_NE(second, 0u);
    VellSwp s = position(second);
    EXPECT_EQ(s.cx, 500); // the stored size
    EXPECT_EQ(s.cy, 300);
    EXPECT_FALSE(s.x == 333 && s.y == 222) << "the second view covers the first";
    EXPECT_EQ(position(first).x, 333);
}

// The stored title is matched as a prefix, in the pane's order.
TEST_F(WindowTest, TheStoredSelectedGroupIsFoundByPrefixInPaneOrder) {
    struct Case {
        const char* name;
        std::vector<const char*> groups; // after the misc group
        const char* stored;              // nullptr: nothing stored
        const char* expected;
    } const cases[] = {
        {"prefix of two, longer first", {"Group 10", "Group 1"}, "Group 1", "Group 10"},
        {"prefix of two, exact first", {"Group 1", "Group 10"}, "Group 1", "Group 1"},
        {"nothing stored takes the first record", {"Group 1"}, nullptr, "Other"},
        {"no match takes the first record", {"Group 1"}, "Nothing", "Other"},
        {"case matters", {"games"}, "Games", "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExVantrel* f = newFolder();
        ASSERT_NE(f, nullptr);
        f->exQueryMiscGroup();
        Group* after = nullptr;
        for (const char* t : c.groups) after = f->exAddGroupAfter(t, after);
        f->exSetSelectedGroupTitle(c.stored);
        HWND frame = open(f);
        ASSERT_NE(frame, 0u);
        EXPECT_EQ(displayed(frame), c.expected);
        VellDestroyWindow(frame);
        settle();
    }
}

TEST_F(WindowTest, DeleteInTheGroupPaneBeepsAndDeletesNothing) {
    addGroup("Keep");
    HWND frame = open();
    ULONG groups = folder->exGroupListCount();
    ULONG alarms = VellQueryAlarmCount();
    VellInputKeyStroke(groupPane(frame), VVK_DELETE, 0, 0);
    EXPECT_EQ(VellQueryAlarmCount(), alarms + 1);
    EXPECT_EQ(folder->exGroupListCount(), groups);
    EXPECT_EQ(records(groupPane(frame)).size(), groups);
    // In the contents pane Delete is not the Group View's.
    VellInputKeyStroke(contentsPane(frame), VVK_DELETE, 0, 0);
    EXPECT_EQ(VellQueryAlarmCount(), alarms + 1);
}

// Tab moves on key release; between the panes lies the split bar (its keys: keys_test.cpp).
TEST_F(WindowTest, TabMovesTheFocusBetweenThePanesOnRelease) {
    HWND frame = open();
    HWND groups = groupPane(frame), contents = contentsPane(frame);
    ASSERT_TRUE(VellSetFocus(groups));
    VellInputKey(0, VVK_TAB, 0, 0, TRUE);
    EXPECT_EQ(VellQueryFocus(), groups) << "a press alone moves nothing";
    VellInputKey(0, VVK_TAB, 0, 0, FALSE);
    EXPECT_EQ(VellQueryFocus(), splitBar(frame));
    VellInputKeyStroke(0, VVK_TAB, 0, 0);
    EXPECT_EQ(VellQueryFocus(), contents);
    VellInputKeyStroke(0, VVK_BACKTAB, 0, VKC_SHIFT);
    EXPECT_EQ(VellQueryFocus(), splitBar(frame));
}

// The view without a mouse: End and Enter show the last group, Up moves the cursor, F2 edits the
// title of the group under it and Enter keeps the new title.
TEST_F(WindowTest, TheKeyboardShowsAGroupAndRenamesIt) {
    Group* first = addGroup("First");
    addGroup("Second", first);
    HWND frame = open();
    HWND groups = groupPane(frame);
    ASSERT_EQ(texts(groups).back(), "Second");
    ASSERT_NE(displayed(frame), "Second");
    VellInputKeyStroke(groups, VVK_END, 0, 0);
    VellInputKeyStroke(groups, VVK_NEWLINE, 0, 0);
    settle();
    EXPECT_EQ(displayed(frame), "Second");

    VellInputKeyStroke(groups, VVK_UP, 0, 0);
    VellInputKeyStroke(groups, VVK_F1 + 1, 0, 0);
    HWND field = VellWindowFromId(groups, VCID_EDIT);
    ASSERT_NE(field, 0u) << "F2 opened no direct editing";
    VellSetWindowText(field, "Renamed");
    VellInputKeyStroke(field, VVK_NEWLINE, 0, 0);
    settle();
    EXPECT_EQ(VellWindowFromId(groups, VCID_EDIT), 0u);
    EXPECT_STREQ(first->title, "Renamed");
    std::vector<std::string> shown = texts(groups);
    EXPECT_EQ(shown.at(shown.size() - 2), "Renamed");
}

TEST_F(WindowTest, TheFrameAnswersTheNullMessageWithTheIdentificationValue) {
    HWND frame = open();
    EXPECT_EQ(VellSendMsg(frame, VM_NULL, 1, 0), MRESULT(EX_VIEW_IDENTIFICATION));
    EXPECT_EQ(VellSendMsg(frame, VM_NULL, 0, 0), 0u);
    EXPECT_EQ(VellSendMsg(groupPane(frame), VM_NULL, 1, 0), 0u);
}

TEST_F(WindowTest, TheViewIsRegisteredAndClosingLeavesTheSettingsInPlace) {
    HWND frame = open();
    EXPECT_EQ(folder->vellQueryOpenView(EX_VIEW_GROUP), frame);
    VellSendMsg(frame, VM_SAVEAPPLICATION, 0, 0);
    EXPECT_TRUE(VellInputClose(frame));
    settle();
    EXPECT_FALSE(VellIsWindow(frame));
    EXPECT_EQ(folder->vellQueryOpenView(EX_VIEW_GROUP), 0u);
    EXPECT_TRUE(profileHas("Frame"));
    EXPECT_TRUE(profileHas("SelectedGroup"));
    EXPECT_EQ(boxes->count(), 1u) << "no assertion report while closing";
}

TEST_F(WindowTest, SaveApplicationStoresTheDisplayedGroupAndThePosition) {
    Group* games = addGroup("Games");
    HWND frame = open();
    display(frame, games);
    settle();
    VellSendMsg(frame, VM_SAVEAPPLICATION, 0, 0);
    char title[EX_TITLE_SIZE] = "";
    EXPECT_GT(folder->exQuerySelectedGroupTitle(title), 0u);
    EXPECT_STREQ(title, "Games");
    EXPECT_TRUE(profileHas("Frame"));
}

// Settings stored by older versions under the bare key name belong to the folder opened next.
TEST_F(WindowTest, OpeningMovesSettingsStoredUnderBareNamesToTheFolder) {
    unsigned char split[4] = {200, 0, 0, 0};
    ASSERT_TRUE(VellPrfWriteData("ExVantrel", "SplitBarX", split, sizeof split));
    ASSERT_TRUE(VellPrfWriteData("ExVantrel", "GroupBkgdColor", split, sizeof split));
    ASSERT_TRUE(VellPrfWriteData("ExVantrel", key("Contents").c_str(), split, sizeof split));
    HWND frame = open();
    ASSERT_NE(frame, 0u);
    ULONG size = 0;
    EXPECT_FALSE(VellPrfQuerySize("ExVantrel", "SplitBarX", &size));
    EXPECT_FALSE(VellPrfQuerySize("ExVantrel", "GroupBkgdColor", &size));
    EXPECT_FALSE(profileHas("Contents"));
    ASSERT_TRUE(profileHas("SplitBarX"));
    // And the view uses it: the bar at 200 - 4, the contents pane from 200 - 1.
    EXPECT_EQ(position(contentsPane(frame)).x, 199);
}

TEST_F(WindowTest, TheKeepAwakeWindowHoldsEveryObjectThatJoinsAFolderOnce) {
    auto keepAwake = [] {
        HWND children[64];
        ULONG n = std::min<ULONG>(VellQueryChildren(HWND_OBJECT, children, 64), 64);
        for (ULONG i = 0; i < n; ++i) {
            char text[64] = "";
            VellQueryWindowText(children[i], sizeof text, text);
            if (std::strcmp(text, "Vantrel Never Sleeps") == 0) return children[i];
        }
        return HWND(0);
    };
    VellObject* before = objectInFolder("Before");
    ASSERT_EQ(keepAwake(), 0u) << "made before any Group View";
    open();
    HWND frame = keepAwake();
    ASSERT_NE(frame, 0u);
    EXPECT_FALSE(VellIsWindowVisible(frame));
    HWND cnr = VellWindowFromId(frame, VFID_CLIENT);
    ASSERT_NE(cnr, 0u);
    EXPECT_TRUE(records(cnr).empty()) << "objects that joined before it are not inserted";
    VellObject* after = objectInFolder("After");
    ASSERT_NE(after, nullptr);
    auto held = records(cnr);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(VellQueryRecordObject(held[0]), after->vellQueryHandle());
    // Joining again (a second populate) does not insert it twice.
    folder->vellDeleteFromContent(after);
    EXPECT_TRUE(records(cnr).empty()) << "an object that leaves is taken out";
    folder->vellAddToContent(after);
    folder->vellAddToContent(after);
    EXPECT_EQ(records(cnr).size(), 1u);
    (void)before;
}

} // namespace
} // namespace vtest

namespace vtest {
namespace {

// Opening starts the background populate, which waits a moment before it reads the folder.
TEST_F(WindowTest, OpeningHasTheFolderReadFromDiskAWhileLater) {
    {
        std::ofstream(folder->vellQueryPath() + "/Arrived later.txt") << "x";
    }
    HWND frame = open();
    ASSERT_NE(frame, 0u);
    EXPECT_TRUE(texts(contentsPane(frame)).empty()) << "read at once, not after the wait";
    EXPECT_TRUE(runQtUntil([&] { return texts(contentsPane(frame)) == std::vector<std::string>{"Arrived later.txt"}; },
                           15000));
}

} // namespace
} // namespace vtest

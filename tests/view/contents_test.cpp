// The records of the two panes: the contents fill (its order, its cancellation by a newer
// selection, the view closing under it), the missing-objects report, objects that moved away.
#include <QApplication>
#include <QTimer>

#include "view_fixture.h"

namespace vtest {
namespace {

// Handles that name no object (far above anything the test makes).
constexpr HOBJECT UNKNOWN_BASE = 0x7E000000;

// A window whose posted message runs a function: a user acting while a fill pumps the queue.
class Later {
public:
    Later() {
        VellRegisterClass("Test.Later", &proc, 0, 0);
        hwnd_ = VellCreateWindow(HWND_OBJECT, "Test.Later", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
        VellSetWindowPtr(hwnd_, VWW_USER, this);
    }
    ~Later() { VellDestroyWindow(hwnd_); }
    void post(std::function<void()> fn) {
        fn_ = std::move(fn);
        VellPostMsg(hwnd_, VM_USER, 0, 0);
    }
    bool ran = false;

private:
    static MRESULT proc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
        auto* self = static_cast<Later*>(VellQueryWindowPtr(h, VWW_USER));
        if (msg != VM_USER || !self) return VellDefWindowProc(h, msg, mp1, mp2);
        self->ran = true;
        if (self->fn_) self->fn_();
        return 0;
    }
    HWND hwnd_ = 0;
    std::function<void()> fn_;
};

using ContentsTest = ViewTest;

TEST_F(ContentsTest, TheDisplayedGroupsMembersAppearInTheirOrderUnderItsTitle) {
    Group* tools = addGroup("Tools\r\nand more");
    VellObject* a = objectInFolder("Alpha");
    VellObject* b = objectInFolder("Beta");
    VellObject* c = objectInFolder("Gamma");
    for (VellObject* o : {c, a, b}) folder->exAddObjectToGroup(o, tools);
    HWND frame = open();
    display(frame, tools);
    settle();
    EXPECT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(containerTitle(contentsPane(frame)), "Contents of Tools and more");
    // Back to the misc group: the pane is emptied and refilled.
    display(frame, folder->exQueryMiscGroup());
    settle();
    EXPECT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_F(ContentsTest, MissingObjectsAreDroppedAndReportedOnceWithTheirCountAndTheMiscGroup) {
    Group* g = addGroup("Mixed");
    VellObject* kept = objectInFolder("Kept");
    folder->exAddObjectToGroup(kept, g);
    folder->exAddObjectHandleToGroup(deadHandle(), g);
    folder->exAddObjectHandleToGroup(UNKNOWN_BASE + 1, g);
    // A member that lives in another folder (its handle stayed in the group).
    ExVantrel* other = newFolder();
    VellObject* away = objectInFolder("Away", other);
    folder->exAddObjectHandleToGroup(away->vellQueryHandle(), g);
    HWND frame = open();
    boxes->clear();
    display(frame, g);
    settle();
    EXPECT_EQ(texts(contentsPane(frame)), std::vector<std::string>{"Kept"});
    EXPECT_EQ(members(g), std::vector<HOBJECT>{kept->vellQueryHandle()});
    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption.rfind("vellclsQueryObject (", 0), 0u) << shown[0].caption;
    EXPECT_EQ(shown[0].text, "Group View: Unable to find 2 object association(s).  These objects, if they still "
                             "exist, will be found in the default group ('Other').");
    // The next fill finds nothing missing.
    display(frame, folder->exQueryMiscGroup());
    settle();
    display(frame, g);
    settle();
    EXPECT_EQ(boxes->count(), 1u);
}

// A fill pumps the queue between members; a newer selection (0x1102, then 0x1100) stops it.
TEST_F(ContentsTest, SelectingAnotherGroupDuringALargeFillStopsTheFirstFill) {
    Group* big = addGroup("Big");
    Group* small = addGroup("Small");
    folder->exAddObjectToGroup(objectInFolder("First"), big);
    // Handles of no object: a fill that went on to the end would drop them all and report them.
    for (HOBJECT h = 1; h < 5000; ++h) folder->exAddObjectHandleToGroup(UNKNOWN_BASE + h, big);
    folder->exAddObjectToGroup(objectInFolder("Small one"), small);
    HWND frame = open();
    boxes->clear();
    Later user;
    display(frame, big); // posts 0x1102 and 0x1100 for the big group
    user.post([&] { display(frame, small); });
    settle();
    EXPECT_TRUE(user.ran);
    EXPECT_EQ(displayed(frame), "Small");
    EXPECT_EQ(texts(contentsPane(frame)), std::vector<std::string>{"Small one"});
    EXPECT_GE(folder->exGroupObjectListCount(big), 4990u) << "the first fill went on after it was cancelled";
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(ContentsTest, ClosingTheViewDuringAFillStopsItsWork) {
    Group* big = addGroup("Big");
    folder->exAddObjectToGroup(objectInFolder("First"), big);
    for (HOBJECT h = 1; h < 5000; ++h) folder->exAddObjectHandleToGroup(UNKNOWN_BASE + h, big);
    HWND frame = open();
    boxes->clear();
    Later user;
    display(frame, big);
    user.post([&] { VellInputClose(frame); });
    settle();
    EXPECT_TRUE(user.ran);
    EXPECT_FALSE(VellIsWindow(frame));
    EXPECT_EQ(folder->vellQueryOpenView(EX_VIEW_GROUP), 0u);
    EXPECT_GE(folder->exGroupObjectListCount(big), 4990u);
    EXPECT_EQ(boxes->count(), 0u);
}

// An object destroyed while a fill drains the queue, after the fill has indexed the folder's
// contents and shown its first batch: the index is made again, the object is not shown, and the
// members after it still are, in their order.
TEST_F(ContentsTest, AnObjectDestroyedDuringAFillIsNotShown) {
    Group* g = addGroup("Changing");
    std::vector<std::string> titles;
    HOBJECT doomed = 0;
    // More members than one batch, and the doomed one after the first batch and its last slice.
    for (int i = 0; i < 4600; ++i) {
        std::string title = "Item " + std::to_string(i);
        VellObject* o = objectInFolder(title.c_str());
        folder->exAddObjectToGroup(o, g);
        if (i == 4500) doomed = o->vellQueryHandle();
        else titles.push_back(title);
    }
    HWND frame = open();
    bool destroyed = false;
    int shownWhenDestroyed = -1;
    // Looks at every turn of the loop for the first records shown.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        size_t shown = records(contentsPane(frame)).size();
        if (destroyed || shown == 0) return;
        shownWhenDestroyed = int(shown);
        destroyed = VellDestroyObject(doomed);
    });
    display(frame, g);
    watch.start();
    settle();
    watch.stop();
    ASSERT_TRUE(destroyed);
    EXPECT_LT(shownWhenDestroyed, 4500) << "the doomed member was resolved before it went";
    EXPECT_EQ(texts(contentsPane(frame)), titles);
}

// While a fill runs, the panes show the wait pointer.
TEST_F(ContentsTest, TheWaitPointerShowsWhileAFillRuns) {
    Group* big = addGroup("Big");
    folder->exAddObjectToGroup(objectInFolder("First"), big);
    for (HOBJECT h = 1; h < 3000; ++h) folder->exAddObjectHandleToGroup(UNKNOWN_BASE + h, big);
    HWND frame = open();
    HPOINTER arrow = VellQuerySysPointer(VSPTR_ARROW), wait = VellQuerySysPointer(VSPTR_WAIT);
    auto pointer = [&] { return HPOINTER(VellSendMsg(frame, VM_CONTROLPOINTER, VFID_CLIENT, MPARAM(arrow))); };
    ASSERT_EQ(pointer(), arrow);
    HPOINTER during = 0;
    Later user;
    display(frame, big);
    user.post([&] { during = pointer(); });
    settle();
    ASSERT_TRUE(user.ran);
    EXPECT_EQ(during, wait);
    EXPECT_EQ(pointer(), arrow);
}

// The shell asks the frame to take a destroyed object's record out of its contents pane.
TEST_F(ContentsTest, ADestroyedObjectLeavesTheContentsPane) {
    VellObject* gone = objectInFolder("Gone");
    objectInFolder("Stays");
    HWND frame = open();
    ASSERT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Gone", "Stays"}));
    ASSERT_TRUE(VellDestroyObject(gone->vellQueryHandle()));
    settle();
    EXPECT_EQ(texts(contentsPane(frame)), std::vector<std::string>{"Stays"});
    EXPECT_TRUE(VellIsWindow(frame));
}

} // namespace
} // namespace vtest

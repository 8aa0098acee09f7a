// What every registered view frame gets from the shell, seen through a class's own procedure put
// on top of it (the way a class library's view subclasses its frame after registering it).
#include <map>

#include "host/sys/profile.h"
#include "vell/shell/view_frame.h"
#include "vell/shell/views/views_fixture.h"

namespace {

using vtest::ViewsTest;

// A class's frame procedure: notes what reaches it and passes everything on.
std::map<HWND, VellWndProc> g_below;
// Messages per frame in order of arrival. Both maps outlive a single test, so registered() empties
// a frame's list before using it.
std::map<HWND, std::vector<ULONG>> g_seen;
// The message is noted before it is passed on, so it counts even if the procedure below destroys
// the window. That procedure's result is returned unchanged. The window's earlier procedure must
// be in g_below.
MRESULT classProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    g_seen[hwnd].push_back(msg);
    return VellCallProc(g_below[hwnd], hwnd, msg, mp1, mp2);
}
// A frame with no list yet gets an empty one from the map, so the answer is false.
bool saw(HWND frame, ULONG msg) {
    for (ULONG m : g_seen[frame])
        if (m == msg) return true;
    return false;
}

class ViewFrame : public ViewsTest {
protected:
    // A frame registered for object, with the class procedure on top.
    HWND registered(VellObject* object, HWND* client, const char* title = "Some View") {
        // The order matters: registration comes first, so the class procedure lies above what the
        // shell put on the frame and sees each message before it. Clearing the list last drops
        // whatever arrived during the set-up.
        HWND frame = makeFrame(client);
        EXPECT_TRUE(object->vellRegisterView(frame, title));
        g_below[frame] = VellSubclassWindow(frame, classProc);
        g_seen[frame].clear();
        return frame;
    }
    // Counts the object's record notes across all containers. A null start gives the first note,
    // and passing the previous one gives the next.
    static size_t recordItems(VellObject* o) {
        size_t n = 0;
        for (VellUseItem* u = o->vellFindUseItem(VELL_USAGE_RECORD, nullptr); u; u = o->vellFindUseItem(VELL_USAGE_RECORD, u)) ++n;
        return n;
    }
};

TEST_F(ViewFrame, RegistrationTitlesTheFrameAndNamesItsObjectUntilTheFrameGoes) {
    VellFolder* f = makeFolder("Box");
    HWND client = 0;
    HWND frame = registered(f, &client, "Icon View");
    char text[64];
    VellQueryWindowText(frame, sizeof text, text);
    EXPECT_STREQ(text, "Box - Icon View") << "the object's title leads the view's";
    // The frame leads back to its object while it is registered. The end of the test checks that
    // this link goes with the window.
    EXPECT_EQ(VellQueryViewObject(frame), f);
    // Registering again (no title of the view's own) does not put the shell's procedure on twice.
    EXPECT_TRUE(f->vellRegisterView(frame, ""));
    // Without a title of the view's own, the object's title stands alone, with no separator after
    // it.
    VellQueryWindowText(frame, sizeof text, text);
    EXPECT_STREQ(text, "Box");
    VellSendMsg(frame, VM_SAVEAPPLICATION, 0, 0);
    EXPECT_TRUE(saw(frame, VM_SAVEAPPLICATION));
    // A frame is the view of one object only.
    EXPECT_FALSE(desktop_->vellRegisterView(frame, "Desktop"));
    EXPECT_FALSE(f->vellRegisterView(0, "none"));

    VellDestroyWindow(frame);
    EXPECT_EQ(VellQueryViewObject(frame), nullptr);
    // The result is the number of views notified, so 0 shows that the destroyed frame is no longer
    // on the shell's list.
    EXPECT_EQ(VellSaveApplicationViews(), 0u);
}

TEST_F(ViewFrame, EveryRegisteredFrameGetsTheSaveNoticeOnce) {
    HWND c1 = 0, c2 = 0;
    HWND a = registered(makeFolder("A"), &c1);
    HWND b = registered(makeFolder("B"), &c2);
    HWND plain = makeFrame(&c1); // not a view: no notice
    // The unregistered frame gets the same recording procedure. Without it, the check that no
    // notice arrived would prove nothing.
    g_below[plain] = VellSubclassWindow(plain, classProc);
    EXPECT_EQ(VellSaveApplicationViews(), 2u);
    for (HWND f : {a, b}) {
        size_t n = 0;
        // Counted rather than asked through saw(), which would also accept a notice delivered
        // twice.
        for (ULONG m : g_seen[f]) n += m == VM_SAVEAPPLICATION;
        EXPECT_EQ(n, 1u);
    }
    EXPECT_FALSE(saw(plain, VM_SAVEAPPLICATION));
}

TEST_F(ViewFrame, TheRemoveRecordRequestTakesTheRecordOutOfTheClient) {
    VellFolder* f = makeFolder("Box");
    VellObject* file = makeFile(f, "notes.txt");
    ASSERT_NE(file, nullptr);
    HWND client = 0;
    HWND frame = registered(f, &client);
    ASSERT_NE(file->vellCnrInsertObject(client, nullptr), nullptr);
    EXPECT_EQ(file->vellCnrInsertObject(client, nullptr), nullptr) << "once per container";
    EXPECT_EQ(recordCount(client), 1u);
    EXPECT_EQ(recordItems(file), 1u);

    VellRecordCore* rec = VellQueryObjectRecord(file->vellQueryHandle());
    // The request goes to the frame, not the container, and carries the record itself. The record
    // and the object's note of it must both be gone when the call returns.
    EXPECT_EQ(VellSendMsg(frame, VM_SHELL_REMOVERECORD, MPARAM(rec), 0), 0u);
    EXPECT_EQ(recordCount(client), 0u);
    EXPECT_EQ(recordItems(file), 0u);
    // With the note gone, a second removal has nothing to work on and reports failure.
    EXPECT_FALSE(file->vellCnrRemoveObject(client));
}

TEST_F(ViewFrame, ADestroyedObjectLeavesEveryContainerAndItsViewsClose) {
    VellFolder* f = makeFolder("Box");
    VellObject* file = makeFile(f, "old.txt");
    VellObject* keep = makeFile(f, "keep.txt");
    ASSERT_TRUE(file && keep);
    HWND c1 = 0, c2 = 0, own = 0;
    HWND v1 = registered(f, &c1);
    // The second container belongs to a view of the desktop, so the deletion must reach views of
    // objects other than the file's own folder. keep.txt shows that just the deleted object's
    // record leaves.
    HWND v2 = registered(desktop_, &c2);
    for (HWND c : {c1, c2}) {
        file->vellCnrInsertObject(c, nullptr);
        keep->vellCnrInsertObject(c, nullptr);
    }
    HWND fileView = registered(file, &own);

    ASSERT_TRUE(file->vellDelete());
    // The records are checked right after the deletion without running the event loop, so they
    // must leave during the call. The object's own view is given time to close.
    for (HWND c : {c1, c2}) EXPECT_EQ(titles(c), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(saw(v1, VM_SHELL_REMOVERECORD));
    EXPECT_TRUE(saw(v2, VM_SHELL_REMOVERECORD));
    EXPECT_TRUE(vtest::runQtUntil([&] { return !VellIsWindow(fileView); }, 3000)) << "the object's own view closes";
}

TEST_F(ViewFrame, ARenameReachesTheRecordInEveryContainerAndTheTitlesOfTheObjectsViews) {
    VellFolder* f = makeFolder("Box");
    VellObject* file = makeFile(f, "old.txt");
    ASSERT_NE(file, nullptr);
    HWND c1 = 0, c2 = 0, own = 0;
    registered(f, &c1);
    registered(desktop_, &c2);
    for (HWND c : {c1, c2}) ASSERT_NE(file->vellCnrInsertObject(c, nullptr), nullptr);
    // One view has a title of its own and the other has none, so both forms of frame title are
    // followed through a rename.
    HWND settings = registered(file, &own, "Settings");
    HWND contents = registered(f, &own, "");
    auto text = [](HWND w) {
        char t[128] = "";
        VellQueryWindowText(w, sizeof t, t);
        return std::string(t);
    };
    // The rows build on each other: the file is still called new.txt when the folder becomes
    // Crate, so the containers must show the same single title both times.
    struct Case {
        const char* name;
        VellObject* object;
        const char* setup;
        std::vector<std::string> inContainers; // of c1 and c2
        HWND view;
        const char* viewTitle;
    } cases[] = {
        {"a file renamed by a setup string", file, "TITLE=new.txt;", {"new.txt"}, settings, "new.txt - Settings"},
        {"a folder renamed", f, "TITLE=Crate;", {"new.txt"}, contents, "Crate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.object->vellSetup(c.setup));
        EXPECT_TRUE(vtest::runQtUntil([&] { return text(c.view) == c.viewTitle; }, 60000)) << text(c.view);
        for (HWND cnr : {c1, c2}) EXPECT_EQ(titles(cnr), c.inContainers);
    }
}

TEST_F(ViewFrame, OpeningAViewThatIsOpenBringsItForwardUnlessASecondIsWanted) {
    constexpr ULONG kOwnView = 0x6601; // a class's view of its own, open once already
    VellFolder* f = makeFolder("Box");
    HWND client = 0;
    HWND frame = registered(f, &client);
    // The open view is entered in the folder's use list by hand, which is how openOrBringForward
    // can find the frame for kOwnView. The item is a local variable and is taken off the list
    // again before the test ends.
    VellViewUseItem item{};
    item.use.type = VELL_USAGE_OPENVIEW;
    item.view.view = kOwnView;
    item.view.handle = frame;
    ASSERT_TRUE(f->vellAddToObjUseList(&item.use));
    // The object's YES or NO decides. DEFAULT leaves the choice to the desktop, and with nothing
    // set there either, the open view comes forward. So NO on the desktop with YES on the object
    // still asks for a second view.
    struct Case {
        const char* name;
        const char* desktop; // the desktop's ConcurrentView, "" for none
        const char* object;  // the folder's CONCURRENTVIEW
        bool second;         // a second view is asked of the class (none opens here: 0)
    } cases[] = {
        {"nothing chosen", "", "DEFAULT", false},
        {"the desktop wants a second", "YES", "DEFAULT", true},
        {"the desktop says no", "NO", "DEFAULT", false},
        {"the object wants a second, the desktop not", "NO", "YES", true},
        {"the object says no, the desktop yes", "YES", "NO", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty entry is passed as null, so that row runs with no value rather than with an
        // empty one.
        VellPrfWriteString(VELL_APP_SETTINGS, VELL_KEY_CONCURRENTVIEW, *c.desktop ? c.desktop : nullptr);
        ASSERT_TRUE(f->vellSetup(("CONCURRENTVIEW=" + std::string(c.object) + ";").c_str()));
        EXPECT_EQ(vell::shell::openOrBringForward(f, kOwnView), c.second ? HWND(0) : frame);
    }
    // A value other than the known words makes the whole setup call fail.
    EXPECT_FALSE(f->vellSetup("CONCURRENTVIEW=MAYBE;"));
    f->vellDeleteFromObjUseList(&item.use);
}

TEST_F(ViewFrame, AClassThatPutsTheFrameProcedureBackStillEndsTheRegistration) {
    VellFolder* f = makeFolder("Box");
    HWND client = 0;
    HWND frame = registered(f, &client);
    VellClassInfo frameClass{};
    ASSERT_TRUE(VellQueryClassInfo(VC_FRAME, &frameClass));
    // As a tear-down does: the class's own procedure back, then the notice passed on by hand.
    VellSubclassWindow(frame, frameClass.proc);
    // g_below still holds the procedure that was under classProc, so the notice reaches the
    // shell's directly. The registration must end on that notice alone, while the window still
    // exists.
    VellCallProc(g_below[frame], frame, VM_DESTROYING, 0, 0);
    EXPECT_EQ(VellQueryViewObject(frame), nullptr);
}

TEST_F(ViewFrame, EnterOpensTheObjectAsItsKindWants) {
    VellFolder* f = makeFolder("Box");
    VellObject* data = makeFile(f, "letter.txt");
    VellObject* pad = makeFile(f, "Pad.txt");
    ASSERT_TRUE(data && pad);
    ASSERT_TRUE(pad->vellSetup("TEMPLATE=YES;"));
    ASSERT_TRUE(pad->vellQueryStyle() & VELL_STYLE_TEMPLATE);
    HWND client = 0;
    HWND frame = registered(f, &client);
    for (VellObject* o : {data, pad}) o->vellCnrInsertObject(client, nullptr);
    // Imitates the container's own notice of Enter on a record. It is sent, not posted, so the
    // frame has handled it when the call returns.
    auto enter = [&](VellObject* o) {
        VellNotifyRecordEnter e{client, FALSE, VellQueryObjectRecord(o->vellQueryHandle())};
        VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(VFID_CLIENT, VCN_ENTER), MPARAM(&e));
    };

    enter(data); // a data file goes to the opener with its path
    EXPECT_EQ(openedWhenDone(), dynamic_cast<VellFileSystem*>(data)->vellQueryPath() + "\n");

    ULONG before = f->vellQueryContentCount();
    enter(pad); // a template makes a new object beside it, and opens nothing
    EXPECT_EQ(f->vellQueryContentCount(), before + 1);
    // The opener's log still holds just the data file's line, so the template added nothing to it.
    // The count before and after shows the one new object.
    EXPECT_EQ(openedWhenDone(200), dynamic_cast<VellFileSystem*>(data)->vellQueryPath() + "\n");
}

} // namespace

// The folder contents view: what it shows, how it follows the folder, and opening by double click.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "host/sys/profile.h"
#include "host/ws/input.h"
#include "host/ws/presparam.h"
#include "vell/shell/folder_view.h"
#include "vell/shell/status_line.h"
#include "vell/shell/views/views_fixture.h"

namespace {

// A folder whose reading waits at its first object until the test opens the gate (or 10 s pass),
// and that notes the thread it was read on.
struct Gate {
    // Guards open and readOn, which the test's thread and the reading thread both use.
    static inline std::mutex mu;
    static inline std::condition_variable cv;
    // Starts open, so a gated folder read before any close() does not wait.
    static inline bool open = true;
    static inline std::thread::id readOn;
    // Must run before the view is opened. Clearing readOn as well makes reader() return the empty
    // thread ID until the next object arrives, so an earlier read cannot be mistaken for this one.
    static void close() {
        std::lock_guard lk(mu);
        open = false;
        readOn = {};
    }
    static std::thread::id reader() {
        std::lock_guard lk(mu);
        return readOn;
    }
    // The lock is dropped before the notice, so the woken reader can take it straight away.
    static void release() {
        {
            std::lock_guard lk(mu);
            open = true;
        }
        cv.notify_all();
    }
};
class GatedFolder : public VellFolder {
public:
    using VellFolder::VellFolder;
    // The thread is noted before the wait, which is how a test can tell that reading has begun
    // while the gate is still shut. Once the gate is open the predicate holds at once and later
    // objects pass without waiting. The lock is released before the base class runs, so the gate
    // is not held during its work.
    BOOL vellAddToContent(VellObject* object) override {
        std::unique_lock lk(Gate::mu);
        Gate::readOn = std::this_thread::get_id();
        Gate::cv.wait_for(lk, std::chrono::seconds(10), [] { return Gate::open; });
        lk.unlock();
        return VellFolder::vellAddToContent(object);
    }
};
void registerGatedFolder() {
    // The class manager outlives the object model: a later case of the same process finds the class.
    if (VellFindClass("GatedFolder", 1, 2)) return;
    // Makes sure the folder class exists before it and its metaclass are looked up as parent and
    // meta.
    VellFolderNewClass(1, 2);
    M_VellObject* parent = VellFindClass("VellFolder", 1, 2);
    M_VellObject* meta = VellFindClass("M_VellFolder", 1, 2);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(meta, nullptr);
    // The new class reuses the folder's metaclass and differs only in the factory, which makes
    // GatedFolder objects.
    auto* cls = new M_VellFolder("GatedFolder", 1, 2, parent, meta,
                                 [](M_VellObject* c) -> VellObject* { return new GatedFolder(c); });
    ASSERT_TRUE(VellClassMgrRegisterClassObject(cls));
}

// Every progress the status line was given, as (done, total).
std::vector<std::pair<ULONG, ULONG>> g_progress;
// The procedure the status line had before; recordProgress hands every message on to it, so the
// line behaves as usual while it is being recorded.
VellWndProc g_statusProc = nullptr;
MRESULT recordProgress(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == vell::shell::VM_STATUS_SETPROGRESS) g_progress.emplace_back(ULONG(mp1), ULONG(mp2));
    return VellCallProc(g_statusProc, h, msg, mp1, mp2);
}

class FolderView : public vtest::ViewsTest {
protected:
    // Keeps each frame in frames_ so the fixture knows of it; a failed open gives 0 and is not
    // kept.
    HWND open(VellObject* o) {
        HWND frame = o->vellOpen(0, VELL_OPEN_DEFAULT, 0);
        if (frame) frames_.push_back(frame);
        return frame;
    }
    static HWND client(HWND frame) { return VellWindowFromId(frame, VFID_CLIENT); }
    // The structure states its own size in cb before it is sent, and the container fills it in.
    static ULONG cnrAttrs(HWND cnr) {
        VellCnrInfo info{};
        info.cb = sizeof info;
        VellSendMsg(cnr, VCM_QUERYCNRINFO, MPARAM(&info), sizeof info);
        return info.flWindowAttr;
    }
    // Walks the object's use items of the open-view kind; passing the previous item asks for the
    // next, and null ends the walk.
    static size_t openViewItems(VellObject* o) {
        size_t n = 0;
        for (VellUseItem* u = o->vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u; u = o->vellFindUseItem(VELL_USAGE_OPENVIEW, u)) ++n;
        return n;
    }
};

TEST_F(FolderView, ShowsTheFolderSortedAndFollowsItsContents) {
    VellFolder* f = makeFolder("Box");
    // Written straight to disk, so no objects exist for these files until the folder is read.
    for (const char* n : {"b.txt", "A.png", "c"}) std::ofstream(f->vellQueryPath() + "/" + n) << "x";
    makeFolder("Inner", f);
    HWND frame = open(f);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(VellQueryViewObject(frame), f);
    EXPECT_EQ(f->vellQueryOpenView(VELL_OPEN_CONTENTS), frame);
    HWND cnr = client(frame);
    // The files were never read: the view reads them off the window thread.
    EXPECT_TRUE(vtest::runQtUntil([&] { return titles(cnr) == std::vector<std::string>{"A.png", "b.txt", "c", "Inner"}; }))
        << ::testing::PrintToString(titles(cnr));
    EXPECT_EQ(open(f), frame) << "a second open brings the same view forward";

    // A new object joins, a destroyed one leaves, a moved one leaves one view for the other.
    std::ofstream(f->vellQueryPath() + "/a.txt") << "new";
    // The file was made behind the folder's back, so the folder is read again to find it.
    f->vellPopulate();
    VellObject* b = VellQueryObjectById((f->vellQueryPath() + "/b.txt").c_str());
    ASSERT_TRUE(b && b->vellDelete());
    VellObject* c = VellQueryObjectById((f->vellQueryPath() + "/c").c_str());
    ASSERT_TRUE(c && c->vellMoveObject(desktop_));
    HWND desk = open(desktop_);
    EXPECT_TRUE(vtest::runQtUntil([&] { return titles(cnr) == std::vector<std::string>{"A.png", "a.txt", "Inner"}; }))
        << ::testing::PrintToString(titles(cnr));
    std::vector<std::string> onDesk = titles(client(desk));
    EXPECT_NE(std::find(onDesk.begin(), onDesk.end(), "c"), onDesk.end());
}

TEST_F(FolderView, ViewAttributesAndFontFollowTheFolder) {
    VellFolder* f = makeFolder("Box");
    HWND cnr = client(open(f));
    EXPECT_TRUE(cnrAttrs(cnr) & VCV_ICON) << "icon view by default";
    struct Case {
        const char* name;
        ULONG set;
        ULONG want, notWant;
    } cases[] = {
        {"name view, flowed", VCV_NAME | VCV_FLOW, VCV_NAME | VCV_FLOW | VCA_DRAWICON, VCV_ICON},
        {"text view shows no icons", VCV_TEXT, VCV_TEXT, VCA_DRAWICON},
        {"mini icons", VCV_ICON | VCV_MINI, VCV_ICON | VCV_MINI | VCA_DRAWICON, VCV_TEXT},
    };
    // The rows run on the same view, so each one also has to undo the last: after the name view
    // the text view must drop its icons, and mini icons must clear the text bit again.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(f->vellSetFldrAttr(k.set, VELL_OPEN_CONTENTS));
        // Every bit in want must be set and none of notWant. In the first row the icon view bit
        // has to go as the name view bit comes, since a leftover bit would pass a check of want
        // alone.
        EXPECT_TRUE(vtest::runQtUntil([&] { return (cnrAttrs(cnr) & k.want) == k.want && !(cnrAttrs(cnr) & k.notWant); }, 2000));
    }
    ASSERT_TRUE(f->vellSetFldrFont("14.Serif", VELL_OPEN_CONTENTS));
    char font[64] = "";
    EXPECT_TRUE(vtest::runQtUntil([&] {
        // Without inheritance the query answers only for a font set on the container itself, not
        // for one it would take from its owner.
        return VellQueryPresParam(cnr, VPP_FONTNAMESIZE, 0, nullptr, sizeof font, font, VQPF_NOINHERIT) &&
               std::string(font) == "14.Serif";
    }, 2000));
}

TEST_F(FolderView, ClosingTheViewGivesEveryRecordAndTheUseItemBack) {
    VellFolder* f = makeFolder("Box");
    VellObject* file = makeFile(f, "x.txt");
    HWND frame = open(f);
    ASSERT_EQ(openViewItems(f), 1u);
    ASSERT_NE(file->vellFindUseItem(VELL_USAGE_RECORD, nullptr), nullptr);
    VellDestroyWindow(frame);
    EXPECT_EQ(openViewItems(f), 0u);
    EXPECT_EQ(file->vellFindUseItem(VELL_USAGE_RECORD, nullptr), nullptr);
    EXPECT_EQ(f->vellQueryOpenView(VELL_OPEN_CONTENTS), 0u);
}

TEST_F(FolderView, TheViewKeepsItsPlaceAcrossTheSaveNotice) {
    VellFolder* f = makeFolder("Box");
    HWND frame = open(f);
    ASSERT_TRUE(VellSetWindowPos(frame, 0, 123, 77, 420, 310, VSWP_MOVE | VSWP_SIZE));
    // Asks the open views to save themselves. The count is at least one because the frame just
    // placed is among them; it must happen before the destroy below.
    EXPECT_GE(VellSaveApplicationViews(), 1u);
    VellDestroyWindow(frame);
    // The old window is gone, so the position and size checked next can come only from what was
    // saved.
    frame = open(f);
    VellSwp swp{};
    VellQueryWindowPos(frame, &swp);
    EXPECT_EQ(swp.x, 123);
    EXPECT_EQ(swp.y, 77);
    EXPECT_EQ(swp.cx, 420);
    EXPECT_EQ(swp.cy, 310);
}

TEST_F(FolderView, DoubleClickOpensAFolderAndADataFile) {
    VellFolder* f = makeFolder("Box");
    VellFolder* inner = makeFolder("Inner", f);
    VellObject* text = makeFile(f, "readme.txt");
    ASSERT_TRUE(inner && text);
    HWND cnr = client(open(f));
    LONG x = 0, y = 0;
    ASSERT_TRUE(vtest::runQtUntil([&] { return centreOf(cnr, "Inner", &x, &y); }));
    VellInputDoubleClick(cnr, VINPUT_BUTTON1, x, y, 0);
    HWND innerView = 0;
    // The assignment inside the predicate keeps the handle of the view once it appears, and a
    // value of 0 means keep waiting.
    EXPECT_TRUE(vtest::runQtUntil([&] { return (innerView = inner->vellQueryOpenView(VELL_OPEN_CONTENTS)) != 0; }));
    // This view was opened by the double click and not through open(), so it is added to the
    // fixture's list by hand.
    if (innerView) frames_.push_back(innerView);

    ASSERT_TRUE(centreOf(cnr, "readme.txt", &x, &y));
    VellInputDoubleClick(cnr, VINPUT_BUTTON1, x, y, 0);
    // The whole text must be this one path and its newline, so the folder opened just before must
    // not have gone to the opener too.
    EXPECT_EQ(openedWhenDone(), dynamic_cast<VellFileSystem*>(text)->vellQueryPath() + "\n");
}

} // namespace

namespace {

// Objects without a window of their own open a small window that says what they are.
TEST_F(FolderView, APlaceholderOpensAWindowThatSaysWhatItIs) {
    // The empty setup string names no executable, which is what the window reports further down.
    HOBJECT h = VellCreateObject("VellProgram", "Colour Palette", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    VellObject* palette = VellQueryObject(h);
    ASSERT_NE(palette, nullptr);
    HWND desk = clientOf(openView(desktop_));
    LONG x = 0, y = 0;
    ASSERT_TRUE(vtest::runQtUntil([&] { return centreOf(desk, "Colour Palette", &x, &y); }));
    VellInputDoubleClick(desk, VINPUT_BUTTON1, x, y, 0);
    HWND frame = palette->vellQueryOpenView(VELL_OPEN_SETTINGS);
    ASSERT_NE(frame, 0u);
    frames_.push_back(frame);
    EXPECT_EQ(VellQueryViewObject(frame), palette);
    char text[512] = "";
    VellQueryWindowText(VellWindowFromId(frame, VFID_CLIENT), sizeof text, text);
    EXPECT_NE(std::string(text).find("Title: Colour Palette"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("Program: none on this system"), std::string::npos) << text;
    // Opening again must return the existing frame instead of making another.
    EXPECT_EQ(palette->vellOpen(0, VELL_OPEN_SETTINGS, 0), frame) << "one settings window per object";
    VellDestroyWindow(frame);
    EXPECT_EQ(palette->vellQueryOpenView(VELL_OPEN_SETTINGS), 0u);
}

TEST_F(FolderView, ALargeFolderIsReadOffTheWindowThreadAndShownInBatchesWithItsProgress) {
    using namespace vell::shell;
    registerGatedFolder();
    HOBJECT h = VellCreateObject("GatedFolder", "Big", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    auto* f = dynamic_cast<VellFolder*>(VellQueryObject(h));
    ASSERT_NE(f, nullptr);
    constexpr int kFiles = 1200;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        // Names are made in descending order, file1199.txt first and file0000.txt last, so a
        // sorted view cannot come from creation order alone. The zero padding makes text order
        // equal number order.
        std::snprintf(name, sizeof name, "file%04d.txt", kFiles - 1 - i);
        std::ofstream(f->vellQueryPath() + "/" + name) << "x";
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());

    // The gate shuts before the open; otherwise the read could finish before the busy state is
    // looked at.
    Gate::close();
    HWND frame = open(f);
    ASSERT_NE(frame, 0u) << "the open returns while the folder is still being read";
    HWND status = folderViewStatus(f);
    ASSERT_NE(status, 0u);
    // The record is global, so it is emptied before the recorder goes in.
    g_progress.clear();
    g_statusProc = VellSubclassWindow(status, recordProgress);
    // An ID other than the empty one means the reader has reached its first object and now waits
    // at the gate.
    ASSERT_TRUE(vtest::runQtUntil([] { return Gate::reader() != std::thread::id(); }));
    EXPECT_NE(Gate::reader(), std::this_thread::get_id()) << "read on a worker";
    EXPECT_TRUE(folderViewBusy(f));
    char text[64] = "";
    VellQueryWindowText(status, sizeof text, text);
    EXPECT_STREQ(text, "Reading the folder...");
    ULONG done = 0, total = 0;
    queryStatusProgress(status, &done, &total);
    EXPECT_EQ(total, kStatusBusy) << "a running block while the size is unknown";
    // The window thread runs its queue meanwhile, and the view stays busy until the read ends.
    vtest::runQtUntil([] { return false; }, 200);
    EXPECT_TRUE(folderViewBusy(f));

    Gate::release();
    HWND cnr = client(frame);
    ASSERT_TRUE(vtest::runQtUntil([&] { return !folderViewBusy(f); }, 60000));
    EXPECT_EQ(recordCount(cnr), ULONG(kFiles));
    EXPECT_EQ(titles(cnr), names) << "sorted once all are in";
    VellQueryWindowText(status, sizeof text, text);
    EXPECT_STREQ(text, "1200 objects");
    queryStatusProgress(status, &done, &total);
    EXPECT_EQ(total, 0u) << "no bar once done";

    // The records went in batch by batch, the bar counting up to the whole.
    std::vector<ULONG> counted;
    for (auto [d, t] : g_progress)
        if (t == ULONG(kFiles)) counted.push_back(d);
    ASSERT_GE(counted.size(), 2u) << "more than one batch";
    EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end()));
    EXPECT_GT(counted.front(), 0u);
    // The steps lie strictly between 0 and 1200: the bar is not shown for an empty start, and it
    // is taken away at the end rather than shown full.
    EXPECT_LT(counted.back(), ULONG(kFiles));
    // Puts the line's own procedure back, so messages sent when the frame closes do not reach the
    // recorder.
    VellSubclassWindow(status, g_statusProc);
}

TEST_F(FolderView, TheStatusLineCountsTheObjectsAndFollowsTheFolder) {
    VellFolder* f = makeFolder("Box");
    makeFile(f, "a.txt");
    HWND frame = open(f);
    HWND status = vell::shell::folderViewStatus(f);
    ASSERT_NE(status, 0u);
    // Reads the line afresh on each call, so the waits below see it change.
    auto text = [&] {
        char t[64] = "";
        VellQueryWindowText(status, sizeof t, t);
        return std::string(t);
    };
    EXPECT_TRUE(vtest::runQtUntil([&] { return text() == "1 object"; })) << text();
    // Made while the view is open, so the count has to follow without a second open.
    makeFile(f, "b.txt");
    EXPECT_TRUE(vtest::runQtUntil([&] { return text() == "2 objects"; })) << text();
    // The line lies along the bottom of the frame, under the container.
    VellSwp s{}, c{};
    VellQueryWindowPos(status, &s);
    VellQueryWindowPos(client(frame), &c);
    EXPECT_GT(s.cy, 0);
    EXPECT_EQ(s.cx, c.cx);
    // Positions count downwards here: a container at y = 30 that is 200 high puts the line at y =
    // 230, with no gap or overlap.
    EXPECT_EQ(s.y, c.y + c.cy);
}

} // namespace

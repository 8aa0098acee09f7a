/*
 * Gives the model tests a started object model, a folder to change, and windows that record what
 * the folder sends. SetUp creates the folder; a view then enters itself in the folder's use list,
 * and messages to its window find their way to its log through the window's user pointer. A
 * hand-over message is logged and also makes the procedure call the folder to process the batch.
 * TearDown destroys the views before it ends the object model, because a view that is still
 * registered calls the folder from its destructor.
 */
#include "folder_fixture.h"

#include <cstdlib>

#include "host/objects/objects.h"
#include "host/sys/module.h"
#include "host/ws/ws.h"
#include "build_paths.h"

namespace mtest {

namespace {
const char* const VIEW_CLASS = "Test.RecordingView";
} // namespace

RecordingView::RecordingView(ExVantrel* folder) : folder_(folder) {
    VellRegisterClass(VIEW_CLASS, &RecordingView::proc, 0, 0);
    hwnd_ = VellCreateWindow(HWND_OBJECT, VIEW_CLASS, "", 0, 0, 0, 0, 0, 0, 0, nullptr);
    // The procedure is static, so this pointer is its only way to the view. Until it is set,
    // messages go to the default procedure and are not logged.
    VellSetWindowPtr(hwnd_, VWW_USER, this);
    item_.use.type = VELL_USAGE_OPENVIEW;
    item_.view.view = EX_VIEW_GROUP;
    item_.view.handle = hwnd_;
    // The use list is given the address of a member, and close() passes the same address to take
    // the entry out, so the view must stay where it is while registered.
    registered_ = folder_->vellAddToObjUseList(&item_.use);
}

RecordingView::~RecordingView() {
    close();
    if (VellIsWindow(hwnd_)) {
        // Cleared before the window goes, so that messages sent during its destruction take the
        // default path and do not reach a view that is half destroyed.
        VellSetWindowPtr(hwnd_, VWW_USER, nullptr);
        VellDestroyWindow(hwnd_);
    }
}

void RecordingView::close() {
    if (registered_) folder_->vellDeleteFromObjUseList(&item_.use);
    // Makes a second call harmless: a test may close the view itself, and the destructor then
    // calls close() again.
    registered_ = false;
}

std::vector<Received> RecordingView::received() const {
    std::vector<Received> out;
    for (const auto& r : log_)
        if (r.msg != EXM_HAND_OVER) out.push_back(r);
    return out;
}

std::vector<ULONG> RecordingView::messages() const {
    std::vector<ULONG> out;
    for (const auto& r : received()) out.push_back(r.msg);
    return out;
}

size_t RecordingView::handOvers() const {
    size_t n = 0;
    for (const auto& r : log_) n += r.msg == EXM_HAND_OVER;
    return n;
}

MRESULT RecordingView::proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* self = static_cast<RecordingView*>(VellQueryWindowPtr(hwnd, VWW_USER));
    if (!self || msg < VM_USER) return VellDefWindowProc(hwnd, msg, mp1, mp2);
    Received r{msg, mp1, mp2, VellCurrentThread()};
    // Logged before anything is passed on, so a hand-over stands in the log ahead of the records
    // its processing brings in.
    self->log_.push_back(r);
    if (msg == EXM_HAND_OVER)
        self->folder_->exProcessNotifications(reinterpret_cast<ExList*>(mp1), ULONG(mp2));
    else if (self->onRecord)
        self->onRecord(r);
    return 0;
}

void FolderTest::SetUp() {
    // The test properties do not always carry VELL_LIBPATH through; the library is built here.
    setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 0);
    GuiTest::SetUp();
    boxes = std::make_unique<VellMsgBoxRecorder>();
    ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
    ASSERT_TRUE(VellRegisterClass("ExVantrel", "VANTREL"));
    folder = newFolder();
    ASSERT_NE(folder, nullptr);
    // Restoring a folder makes its misc group; every test starts with it, first in the list.
    ASSERT_NE(folder->exQueryMiscGroup(), nullptr);
}

ExVantrel* FolderTest::newFolder() {
    APIRET rc = 0;
    HOBJECT h = VellCreateObject("ExVantrel", "Sorted", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS, &rc);
    if (!h) {
        char why[512] = "";
        M_VellObject* cls = nullptr;
        VellClassMgrFindClass("ExVantrel", 0, 0, &cls, why, sizeof why);
        ADD_FAILURE() << "no ExVantrel folder: rc " << rc << ": " << why;
    }
    VellObject* obj = VellQueryObject(h);
    // The class is checked before the static_cast, which checks nothing itself; the null return
    // then stops SetUp at its assertion.
    if (!obj || !obj->vellIsInstanceOf("ExVantrel")) return nullptr;
    return static_cast<ExVantrel*>(obj);
}

void FolderTest::TearDown() {
    views.clear();
    VellObjectModelTerm();
    boxes.reset();
    GuiTest::TearDown();
}

VellObject* FolderTest::newObject(const char* title) {
    HOBJECT h = VellCreateObject("VellProgram", title, "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    EXPECT_NE(h, 0u);
    return VellQueryObject(h);
}

HOBJECT FolderTest::deadHandle() {
    HOBJECT h = VellCreateObject("VellProgram", "Gone", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    EXPECT_TRUE(VellDestroyObject(h));
    EXPECT_EQ(VellQueryObject(h), nullptr);
    return h;
}

RecordingView& FolderTest::openView() {
    // The vector holds pointers, so a reference returned earlier stays valid when a later view
    // makes the vector grow.
    views.push_back(std::make_unique<RecordingView>(folder));
    return *views.back();
}

std::vector<std::string> FolderTest::groupTitles() {
    std::vector<std::string> out;
    ExListEnum* e = folder->exGroupListBeginEnum();
    Group* g = nullptr;
    while (e && folder->exGroupListNext(e, &g)) out.push_back(g->title);
    if (e) folder->exGroupListEndEnum(e);
    return out;
}

std::vector<HOBJECT> FolderTest::members(Group* group) {
    std::vector<HOBJECT> out;
    // A walk holds the folder lock until its end call, so each walk that began must be ended. If
    // none begins, the result is empty, just as for a group without members.
    ExListEnum* e = folder->exGroupObjectListBeginEnum(group);
    HOBJECT h = 0;
    while (e && folder->exGroupObjectListNext(group, e, &h)) out.push_back(h);
    if (e) folder->exGroupObjectListEndEnum(group, e);
    return out;
}

void* librarySymbol(const char* name) {
    HMODULE module = nullptr;
    if (VellLoadModule(nullptr, 0, "VANTREL", &module) != VELL_OK) return nullptr;
    void* address = nullptr;
    VellQueryProcAddr(module, name, &address);
    VellFreeModule(module); // the class manager keeps its own load
    return address;
}

std::string reportText(const char* location) { return std::string("Group View: ") + location; }

} // namespace mtest

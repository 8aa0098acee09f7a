#pragma once
// A Group View with the host's pop-up menu stood in for, and helpers that act as the user does on
// it: selecting records, asking for a group menu, choosing items, reading the view's state.
#include <sys/mman.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "host/objects/objects.h"

#include "host_menu_standin.h"
#include "view_fixture.h"

namespace vtest {

// A program whose style the test sets, and whose style query faults on demand (copying an object
// asks its style first).
struct TestProgramControls {
    static inline std::atomic<bool> faultNow{false};
    static inline std::atomic<ULONG> extraStyle{0};
};
// A page that faults on every access: a real memory fault, where a store through a null pointer
// would be undefined behaviour the sanitizer build stops at first.
inline volatile int* noAccessPage() {
    static void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int*>(page);
}
class TestProgram : public VellProgram {
public:
    using VellProgram::VellProgram;
    ULONG vellQueryStyle() override {
        if (TestProgramControls::faultNow) *noAccessPage() = 1;
        return VellProgram::vellQueryStyle() | TestProgramControls::extraStyle;
    }
};
inline void registerTestProgram() {
    // The class manager outlives the object model: a later case of the same process finds the class.
    if (VellFindClass("CommandsTestProgram", 1, 2)) return;
    VellProgramNewClass(1, 2);
    M_VellObject* parent = VellFindClass("VellProgram", 1, 2);
    M_VellObject* meta = VellFindClass("M_VellProgram", 1, 2);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(meta, nullptr);
    auto* cls = new M_VellProgram("CommandsTestProgram", 1, 2, parent, meta,
                                  [](M_VellObject* c) -> VellObject* { return new TestProgram(c); });
    ASSERT_TRUE(VellClassMgrRegisterClassObject(cls));
}

class CommandsTest : public ViewTest {
protected:
    void SetUp() override {
        TestProgramControls::faultNow = false;
        TestProgramControls::extraStyle = 0;
        ViewTest::SetUp();
        HostMenuStandIn::install();
        HostMenuStandIn::reset();
    }
    // The views go while their folder exists: a frame destroyed with the queue after the object
    // model ended would read the folder's freed memory.
    void TearDown() override {
        if (folder)
            while (HWND frame = folder->vellQueryOpenView(EX_VIEW_GROUP)) {
                if (!VellDestroyWindow(frame)) break;
            }
        settle();
        ViewTest::TearDown();
    }

    // The view state kept in the frame's extra word (after the frame class's own words).
    static ExViewState* stateOf(HWND frame) {
        VellClassInfo info{};
        VellQueryClassInfo(VC_FRAME, &info);
        return static_cast<ExViewState*>(VellQueryWindowPtr(frame, LONG(info.cbWindowData)));
    }
    static VellRecordCore* recordOf(HWND frame, Group* group) {
        for (VellRecordCore* r : records(groupPane(frame)))
            if (reinterpret_cast<ExGroupRecord*>(r)->group == group) return r;
        ADD_FAILURE() << "no record for the group";
        return nullptr;
    }
    static VellRecordCore* objectRecord(VellObject* o) { return VellQueryObjectRecord(o->vellQueryHandle()); }
    static void select(HWND pane, std::vector<VellRecordCore*> chosen) {
        for (VellRecordCore* r : records(pane))
            VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(FALSE, VCRA_SELECTED));
        for (VellRecordCore* r : chosen)
            VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(TRUE, VCRA_SELECTED));
    }
    // The group pane's context-menu request on the record (or the background): the menu shown.
    static HWND groupMenu(HWND frame, VellRecordCore* record) {
        VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(EXID_GROUP_PANE, VCN_CONTEXTMENU), MPARAM(record));
        ExViewState* v = stateOf(frame);
        return record ? v->groupRecordMenu : v->groupPaneMenu;
    }
    // Chooses an item of a menu that is up and lets the command run.
    void choose(HWND menu, USHORT id) {
        EXPECT_TRUE(VellInputMenuItem(menu, id)) << id;
        settle();
    }
    // Opens the submenu an item of a menu that is up carries, and chooses an item there.
    void chooseIn(HWND menu, USHORT submenu, USHORT id) {
        ASSERT_TRUE(VellInputMenuItem(menu, submenu)) << submenu;
        choose(submenuOf(menu, submenu), id);
    }
    // Sends a command as a menu does.
    void command(HWND frame, USHORT id) {
        VellPostMsg(frame, VM_COMMAND, MPARAM(id), VellMpFromShorts(VCMDSRC_MENU, TRUE));
        settle();
    }
    std::vector<std::string> members(Group* g) {
        std::vector<std::string> out;
        for (HOBJECT h : FolderTest::members(g))
            if (VellObject* o = VellQueryObject(h)) out.push_back(o->vellQueryTitle());
        return out;
    }
    // A TestProgram in the folder.
    VellObject* testProgram(const char* title) {
        registerTestProgram();
        HOBJECT h = VellCreateObject("CommandsTestProgram", title, "", folder->vellQueryPath().c_str(),
                                     VELL_CO_FAILIFEXISTS);
        EXPECT_NE(h, 0u) << title;
        return VellQueryObject(h);
    }
    // Removes every group but the misc group.
    void clearGroups() {
        std::vector<Group*> found;
        Group* g = nullptr;
        ExListEnum* e = folder->exGroupListBeginEnum();
        while (e && folder->exGroupListNext(e, &g))
            if (g != folder->exQueryMiscGroup()) found.push_back(g);
        if (e) folder->exGroupListEndEnum(e);
        for (Group* x : found) folder->exRemoveGroup(x);
    }
    // The title of the group record whose title is being edited, "" when none.
    static std::string editedTitle(HWND frame) {
        HWND field = VellWindowFromId(groupPane(frame), VCID_EDIT);
        if (!field) return "";
        char text[64] = "";
        VellQueryWindowText(field, sizeof text, text);
        return text;
    }
};

} // namespace vtest

/*
 * Opens a folder's group view for the tests and reads back what its panes show. Opening and
 * settling come first, because the queries send messages straight to the pane windows and see
 * their state at that moment. Record lookups share one walk over a pane, and helpers with an
 * optional folder argument fall back to the fixture's own folder when it is null.
 */
#include "view_fixture.h"

#include <QApplication>
#include <chrono>
#include <thread>

#include "host/sys/profile.h"

namespace vtest {

void ViewTest::SetUp() {
    FolderTest::SetUp();
    // The Group View's own box on a first open is recorded, not shown.
}

void ViewTest::TearDown() {
    FolderTest::TearDown();
}

// The handle is not checked here, so a failed open comes back as 0 after settling.
HWND ViewTest::open(ExVantrel* of) {
    ExVantrel* f = of ? of : folder;
    HWND frame = f->vellOpen(0, EX_VIEW_GROUP, 0);
    settle();
    return frame;
}

void ViewTest::settle(int ms) {
    // Runs until the queue has stayed empty for a few rounds of the loop.
    int quiet = 0;
    runQtUntil(
        [&] {
            VellQmsg q;
            // Peeking leaves the message queued, and one pending message restarts the count:
            // empty, empty, pending still needs three more empty rounds.
            quiet = VellPeekMsg(&q, 0, 0, 0, VPM_NOREMOVE) ? 0 : quiet + 1;
            return quiet >= 3;
        },
        ms * 50);
}

VellObject* ViewTest::objectInFolder(const char* title, ExVantrel* in) {
    ExVantrel* f = in ? in : folder;
    HOBJECT h = VellCreateObject("VellProgram", title, "", f->vellQueryPath().c_str(), VELL_CO_FAILIFEXISTS);
    // A failed creation is recorded but does not stop the helper, so the lookup below then runs
    // with handle 0.
    EXPECT_NE(h, 0u) << title;
    return VellQueryObject(h);
}

Group* ViewTest::addGroup(const char* title, Group* after) { return folder->exAddGroupAfter(title, after); }

std::vector<VellRecordCore*> ViewTest::records(HWND pane) {
    std::vector<VellRecordCore*> out;
    for (auto* r = reinterpret_cast<VellRecordCore*>(
             VellSendMsg(pane, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
         r; r = reinterpret_cast<VellRecordCore*>(
                VellSendMsg(pane, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
        out.push_back(r);
    return out;
}

std::vector<std::string> ViewTest::texts(HWND pane) {
    std::vector<std::string> out;
    // A record without text still gets an entry, which keeps the indexes in step with records().
    for (VellRecordCore* r : records(pane)) out.emplace_back(r->pszIcon ? r->pszIcon : "");
    return out;
}

std::string ViewTest::containerTitle(HWND pane) {
    VellCnrInfo info{sizeof info, nullptr, 0, 0};
    VellSendMsg(pane, VCM_QUERYCNRINFO, MPARAM(&info), sizeof info);
    return info.pszCnrTitle ? info.pszCnrTitle : "";
}

VellSwp ViewTest::position(HWND window) {
    VellSwp swp{};
    VellQueryWindowPos(window, &swp);
    return swp;
}

std::string ViewTest::displayed(HWND frame) {
    auto* r = reinterpret_cast<ExGroupRecord*>(
        VellSendMsg(groupPane(frame), VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE));
    return r ? r->title : "";
}

void ViewTest::display(HWND frame, Group* group) {
    HWND pane = groupPane(frame);
    for (VellRecordCore* r : records(pane))
        if (reinterpret_cast<ExGroupRecord*>(r)->group == group) {
            // The old mark is cleared first because displayed() reads only the first record in
            // use; with two marked it could report the old group.
            if (auto* shown = reinterpret_cast<VellRecordCore*>(
                    VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE)))
                VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(shown), VellMpFromShorts(FALSE, VCRA_INUSE));
            VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(TRUE, VCRA_INUSE));
            return;
        }
    ADD_FAILURE() << "no record for the group";
}

std::string ViewTest::key(const char* name, ExVantrel* of) {
    char buffer[64];
    // Handle 0x2A with "SplitBarX" gives "SplitBarX:2A"; anything beyond 63 characters is cut off.
    std::snprintf(buffer, sizeof buffer, "%s:%X", name, unsigned((of ? of : folder)->vellQueryHandle()));
    return buffer;
}

bool ViewTest::profileHas(const char* name, ExVantrel* of) {
    ULONG size = 0;
    // An entry of zero length counts as absent.
    return VellPrfQuerySize("ExVantrel", key(name, of).c_str(), &size) && size > 0;
}

} // namespace vtest

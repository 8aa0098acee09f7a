// Drag and drop in the Group View with the scripted drag driver: groups reordered by dropping
// them between records (and the positions that would change nothing refused), objects dragged from
// the contents pane onto group records, title editing with its refusals.
#include "commands_fixture.h"
#include "host/ws/dragdrop.h"
#include "host/ws/entryfield.h"
#include "host/ws/input.h"

namespace vtest {
namespace {

using Titles = std::vector<std::string>;

// Gives each test an open view with groups A to E, and turns records into points so that the
// scripted driver can drag between them. Points are in the coordinates of the pane they were asked
// from.
class DragTest : public CommandsTest {
protected:
    // Groups A to E after the misc group.
    void SetUp() override {
        CommandsTest::SetUp();
        Group* after = nullptr;
        // Passing the previous group each time puts A to E in that order behind the misc group.
        for (const char* t : {"A", "B", "C", "D", "E"}) after = g[t] = addGroup(t, after);
        g["Other"] = folder->exQueryMiscGroup();
        frame = open();
    }
    VellRect rectOf(HWND pane, VellRecordCore* r) {
        VellRect rc{};
        // If the query fails the test is marked as failed and the rectangle stays all zero, so the
        // drag goes on from a meaningless point.
        EXPECT_TRUE(VellSendMsg(pane, VCM_QUERYRECORDRECT, MPARAM(&rc), MPARAM(r)));
        return rc;
    }
    VellPoint centreOf(HWND pane, VellRecordCore* r) {
        VellRect rc = rectOf(pane, r);
        return {(rc.xLeft + rc.xRight) / 2, (rc.yTop + rc.yBottom) / 2};
    }
    // The gap just above the record (after the one before it, or before the first).
    VellPoint gapAbove(HWND pane, VellRecordCore* r) {
        VellRect rc = rectOf(pane, r);
        // One pixel below the record's top edge, which the pane takes as the gap before it. Above
        // D this means directly after C.
        return {(rc.xLeft + rc.xRight) / 2, rc.yTop + 1};
    }
    // Drags without keys and returns the window that took the drop, or 0 when the position was
    // refused. The queue is drained first, so the order can be read straight away.
    HWND dragGroup(const char* from, VellPoint to) {
        VellPoint p = centreOf(groupPane(frame), recordOf(frame, g[from]));
        HWND target = VellScriptedDrag(groupPane(frame), p.x, p.y, groupPane(frame), to.x, to.y, 0);
        settle();
        return target;
    }
    // Keyed by the title at the start; a rename doesn't change the key. A title not in the map
    // yields a null group, which recordOf reports as a failure.
    std::map<std::string, Group*> g;
    HWND frame = 0;
};

struct OrderCase {
    const char* name;
    const char* dragged;
    const char* above; // dropped in the gap above this record; "" for the background below the last
    bool onRecord;     // dropped on the record's middle instead
    Titles order;      // nothing changes when refused
};

// A gap names the record before it. B dropped above C is directly after itself, and above B it is
// directly after A, where it already stands; both are refused. Above D it lands after C, giving
// Other, A, C, B, D, E.
TEST_F(DragTest, GroupsDroppedBetweenRecordsMoveAndPositionsThatChangeNothingAreRefused) {
    const Titles unchanged{"Other", "A", "B", "C", "D", "E"};
    const OrderCase cases[] = {
        {"at the very top while first", "Other", "Other", false, unchanged},
        {"directly after itself", "B", "C", false, unchanged},
        {"directly after the record before it", "B", "B", false, unchanged},
        {"after the record that follows it", "B", "D", false, {"Other", "A", "C", "B", "D", "E"}},
        {"to the front", "C", "Other", false, {"C", "Other", "A", "B", "D", "E"}},
        {"onto another group record", "B", "D", true, unchanged},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        VellRecordCore* r = recordOf(frame, g[c.above]);
        VellPoint to = c.onRecord ? centreOf(groupPane(frame), r) : gapAbove(groupPane(frame), r);
        HWND target = dragGroup(c.dragged, to);
        EXPECT_EQ(groupTitles(), c.order);
        EXPECT_EQ(texts(groupPane(frame)), c.order);
        // A refused position has no target window, so the target must be nonzero exactly when the
        // order changes.
        EXPECT_EQ(target != 0, c.order != unchanged);
        // Back to the start for the next case.
        Group* after = nullptr;
        // With after still null the first move puts Other at the front; each further group is then
        // put behind the one before.
        for (const std::string& t : unchanged) {
            folder->exMoveGroupAfter(g[t], after);
            after = g[t];
        }
        settle();
        // The remembered drop position must be cleared after a drop and after a refusal alike, or
        // the next drag would start with a stale record.
        EXPECT_EQ(stateOf(frame)->dragAfterRecord, nullptr);
    }
}

// B is dragged, but as it belongs to the selection A and C travel with it. The gap above E means
// after D, so the three land there in their old order.
TEST_F(DragTest, ThreeSelectedGroupsDroppedBetweenTwoRecordsKeepTheirOrder) {
    select(groupPane(frame), {recordOf(frame, g["A"]), recordOf(frame, g["B"]), recordOf(frame, g["C"])});
    HWND target = dragGroup("B", gapAbove(groupPane(frame), recordOf(frame, g["E"])));
    EXPECT_EQ(target, groupPane(frame));
    EXPECT_EQ(groupTitles(), (Titles{"Other", "D", "A", "B", "C", "E"}));
    EXPECT_EQ(texts(groupPane(frame)), groupTitles());
    // The source emphasis of the drag is gone.
    EXPECT_EQ(VellSendMsg(groupPane(frame), VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SOURCE), 0);
}

// The cases build on each other. The first adds X to A and leaves it in the misc group; the second
// drags the same X to B with Shift, which takes it out of the misc group and so out of the
// displayed pane. In the other order X would have no record left to drag.
TEST_F(DragTest, ObjectsFromTheContentsPaneMoveWithShiftAndAreAddedWithoutKeys) {
    VellObject* x = objectInFolder("X");
    VellObject* y = objectInFolder("Y");
    Group* misc = g["Other"];
    display(frame, misc);
    settle();
    struct Case {
        const char* name;
        ULONG keys;
        const char* onto;
        Titles miscAfter, targetAfter;
    };
    const Case cases[] = {
        {"default: joins, stays", 0, "A", {"X", "Y"}, {"X"}},
        {"move: leaves the displayed group", VKF_SHIFT, "B", {"Y"}, {"X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(contentsPane(frame), {objectRecord(x)});
        VellPoint from = centreOf(contentsPane(frame), objectRecord(x));
        VellPoint to = centreOf(groupPane(frame), recordOf(frame, g[c.onto]));
        HWND target = VellScriptedDrag(contentsPane(frame), from.x, from.y, groupPane(frame), to.x, to.y, c.keys);
        settle();
        EXPECT_EQ(target, groupPane(frame));
        EXPECT_EQ(members(misc), c.miscAfter);
        EXPECT_EQ(members(g[c.onto]), c.targetAfter);
        EXPECT_EQ(texts(contentsPane(frame)), c.miscAfter);
    }
    (void)y;
}

// Members are reordered by dropping them between the records of the contents pane: in the icon
// view the gaps lie at the icons' left and right edges, in the name view above and below the lines.
TEST_F(DragTest, MembersDroppedBetweenContentsRecordsChangeTheirOrder) {
    std::map<std::string, VellObject*> o;
    for (const char* t : {"P", "Q", "R", "S"}) o[t] = objectInFolder(t);
    Group* misc = g["Other"];
    const Titles start{"P", "Q", "R", "S"};
    struct Case {
        const char* name;
        const char* dragged;
        const char* next;   // dropped at this record's edge
        // For P, the trailing edge is the place before Q, so dropping Q there changes nothing.
        bool before;        // its leading edge (left, or top) rather than its trailing one
        bool middle;        // on its middle instead
        ULONG keys;
        Titles order;       // nothing changes when refused
    };
    const Case cases[] = {
        {"after the record that follows it", "Q", "R", false, false, 0, {"P", "R", "Q", "S"}},
        {"to the front", "S", "P", true, false, 0, {"S", "P", "Q", "R"}},
        {"to the end, with Shift", "P", "S", false, false, VKF_SHIFT, {"Q", "R", "S", "P"}},
        {"directly after itself", "Q", "Q", false, false, 0, start},
        {"directly after the record before it", "Q", "P", false, false, 0, start},
        {"on another member's middle", "Q", "S", false, true, 0, start},
    };
    // The same cases run in both views, since only the axis on which the gaps lie differs.
    for (ULONG view : {ULONG(VCV_ICON), ULONG(VCV_NAME)}) {
        VellCnrInfo info{};
        info.cb = sizeof info;
        VellSendMsg(contentsPane(frame), VCM_QUERYCNRINFO, MPARAM(&info), sizeof info);
        // Only the view bits are exchanged; the other window attributes are written back as they
        // were read.
        info.flWindowAttr = (info.flWindowAttr & ~ULONG(VCV_ICON | VCV_NAME | VCV_TEXT)) | view;
        VellSendMsg(contentsPane(frame), VCM_SETCNRINFO, MPARAM(&info), VCMA_FLWINDOWATTR);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(view == VCV_ICON ? "icons: " : "names: ") + c.name);
            // Puts P, Q, R, S back in order, as an earlier case or the other view may have left
            // them moved.
            VellObject* after = nullptr;
            for (const std::string& t : start) {
                folder->exMoveGroupObjectAfter(misc, o[t], after);
                after = o[t];
            }
            display(frame, misc);
            settle();
            // The drag points come from the records on screen, so a wrong starting order would
            // make the rest of the case meaningless.
            ASSERT_EQ(texts(contentsPane(frame)), start);
            select(contentsPane(frame), {objectRecord(o[c.dragged])});
            VellPoint from = centreOf(contentsPane(frame), objectRecord(o[c.dragged]));
            VellRect rc = rectOf(contentsPane(frame), objectRecord(o[c.next]));
            VellPoint to = centreOf(contentsPane(frame), objectRecord(o[c.next]));
            if (!c.middle) {
                // Just inside the record, one pixel from the leading edge or two from the trailing
                // one. The other coordinate stays at the middle.
                if (view == VCV_ICON) to.x = c.before ? rc.xLeft + 1 : rc.xRight - 2;
                else to.y = c.before ? rc.yTop + 1 : rc.yBottom - 2;
            }
            HWND target = VellScriptedDrag(contentsPane(frame), from.x, from.y, contentsPane(frame), to.x, to.y, c.keys);
            settle();
            // Shift makes no difference to membership here: P moved within its own group is still
            // a member, now behind S.
            EXPECT_EQ(members(misc), c.order);
            EXPECT_EQ(texts(contentsPane(frame)), c.order);
            if (c.order != start) EXPECT_NE(target, 0u);
            // For a drop on a member's middle only the unchanged order is required; what the
            // driver returns there is left open.
            if (!c.middle && c.order == start) EXPECT_EQ(target, 0u) << "a position that changes nothing is refused";
        }
    }
}

// The order of the cases matters. A is refused the title Other while the misc group still bears
// it, and only the third case renames the misc group itself.
TEST_F(DragTest, RenamingRefusesTheMiscGroupsTitleAndTooLongTexts) {
    struct Case {
        const char* name;
        const char* group;
        std::string typed;
        std::string titleAfter;
        bool beep;
    };
    // The longest title accepted; one more character is refused and the old title stays.
    const std::string long47(47, 'x');
    const Case cases[] = {
        {"another group to the misc title", "A", "Other", "A", true},
        {"a plain new title", "A", "Tools", "Tools", false},
        {"the misc group itself", "Other", "Stuff", "Stuff", false},
        {"47 characters", "B", long47, long47, false},
        {"48 characters", "C", long47 + "y", "C", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND menu = groupMenu(frame, recordOf(frame, g[c.group]));
        choose(menu, EXCMD_RENAME);
        HWND field = VellWindowFromId(groupPane(frame), VCID_EDIT);
        ASSERT_NE(field, 0u);
        // Raised far above the title limit so that all 48 characters get into the field and the
        // refusal comes from the view, not from the field cutting the text.
        VellSendMsg(field, VEM_SETTEXTLIMIT, 200, 0);
        VellSetWindowText(field, c.typed.c_str());
        // Only the difference counts, as earlier cases have already beeped.
        ULONG beeps = VellQueryAlarmCount();
        VellSendMsg(groupPane(frame), VCM_CLOSEEDIT, 0, 0);
        settle();
        EXPECT_EQ(g[c.group]->title, c.titleAfter);
        // The record carries its own title, so a refused edit must leave it unchanged too, not
        // just the group's.
        EXPECT_EQ(reinterpret_cast<ExGroupRecord*>(recordOf(frame, g[c.group]))->title, c.titleAfter);
        EXPECT_EQ(VellQueryAlarmCount() > beeps, c.beep);
    }
}

} // namespace
} // namespace vtest

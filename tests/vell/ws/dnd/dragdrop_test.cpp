// Drag and drop: drag information and its checks, drags between containers through the scripted
// driver, ordered drop positions, and files from other programs.
#include <QCoreApplication>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "vell/ws/controls/container/container_fixture.h"
#include "host/errors.h"
#include "host/objects/objects.h"
#include "support/temp_home.h"
#include "vell/ws/dnd/mime.h"
#include "vell/ws/peer.h"

using namespace cnrtest;

namespace {

// Tests drag and drop from the string checks up to Qt events. The first test builds a drag
// information block by hand and checks its rendering, type and lifetime rules. The container tests
// then run scripted drags: the source's VCN_INITDRAG notice reaches startDrag, which builds the
// block and hands it to VellDrag, while the target's handler answers the drag-over and drop
// notices and notes what it was offered. The last fixture adds real files and a running object
// model, and feeds Qt drag events straight to the target's viewport. Throughout, an item's strings
// are deleted before the block that holds their handles is freed.
TEST(DragInfo, RenderingAndTypeChecks) {
    VellDragInfo* info = VellAllocDragInfo(1);
    ASSERT_NE(info, nullptr);
    VellDragItem* item = VellQueryDragItemPtr(info, 0);
    struct Case {
        const char* name;
        const char* rmf;
        const char* mech;
        const char* fmt;
        BOOL expect;
    } cases[] = {
        {"a pair", "<DRM_OBJECT,DRF_OBJECT>", "DRM_OBJECT", "DRF_OBJECT", TRUE},
        {"the second of two pairs", "<DRM_OS2FILE,DRF_TEXT>,<DRM_OBJECT,DRF_OBJECT>", "DRM_OBJECT", "DRF_OBJECT", TRUE},
        {"mechanism and format from different pairs", "<A,B>,<C,D>", "A", "D", FALSE},
        {"a cross product", "(DRM_A,DRM_B)x(DRF_X,DRF_Y)", "DRM_B", "DRF_X", TRUE},
        {"any format", "<EXM_GROUP,EXF_GROUP>", "EXM_GROUP", nullptr, TRUE},
        {"blanks around names", "< DRM_OBJECT , DRF_OBJECT >", "DRM_OBJECT", "DRF_OBJECT", TRUE},
        {"no rendering", "", "DRM_OBJECT", nullptr, FALSE},
    };
    // The item is reused, so each pass deletes the old rendering string before storing the next. A
    // mechanism and format match only if one pair joins them: "<A,B>,<C,D>" has A with B and C
    // with D, so A with D fails, while "(DRM_A,DRM_B)x(DRF_X,DRF_Y)" stands for all four pairings.
    // A null format asks about the mechanism alone.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VellDeleteStrHandle(item->hstrRMF);
        item->hstrRMF = VellCreateStrHandle(k.rmf);
        EXPECT_EQ(VellVerifyRMF(item, k.mech, k.fmt), k.expect);
    }
    item->hstrType = VellCreateStrHandle("EXT_GROUP");
    EXPECT_TRUE(VellVerifyType(item, "Plain Text,EXT_GROUP"));
    // Names are compared whole: EXT_GROUP is only the start of EXT_GROUPS, so it does not match.
    EXPECT_FALSE(VellVerifyType(item, "EXT_GROUPS"));
    // A target deletes the whole drag's strings at once.
    HSTR type = item->hstrType;
    // The handle was copied beforehand because this call zeroes the item's field. Querying the
    // copy shows that the string itself is gone, not just the reference to it.
    EXPECT_TRUE(VellDeleteDragInfoStrHandles(info));
    EXPECT_EQ(VellQueryStrHandle(type, 0, nullptr), 0u);
    EXPECT_EQ(item->hstrType, 0u);
    // The item pointer came out of this block, so its fields are read before the block goes.
    EXPECT_TRUE(VellFreeDragInfo(info));
    EXPECT_FALSE(VellFreeDragInfo(info)) << "freed once only";
    // A drag of no items has no block, so callers must have at least one item before they
    // allocate.
    EXPECT_EQ(VellAllocDragInfo(0), nullptr);
    EXPECT_EQ(VellQueryDragItemPtr(nullptr, 0), nullptr);
}

// The source's owner starts a drag of the selected records (or the pressed one) when asked.
MRESULT startDrag(HWND cnr, const VellCnrDragInit* init) {
    // VCMA_FIRST starts the walk through the selected records, and each record found is passed
    // back to get the next, until null ends it.
    std::vector<VellRecordCore*> recs;
    for (auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED)); r;
         r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(r), VCRA_SELECTED)))
        recs.push_back(r);
    // A pressed record outside the selection travels alone: with s0 and s2 selected, pressing s1
    // drags only s1. This also covers an empty selection, so the count below is at least one.
    if (std::find(recs.begin(), recs.end(), init->pRecord) == recs.end()) recs = {init->pRecord};
    VellDragInfo* info = VellAllocDragInfo(ULONG(recs.size()));
    for (ULONG i = 0; i < recs.size(); ++i) {
        VellDragItem item{};
        item.hwndItem = cnr;
        // The record's address serves as the item's identity. The target casts it back to read the
        // title, which works because both containers live in one process.
        item.ulItemID = uintptr_t(recs[i]);
        item.hstrType = VellCreateStrHandle("Test Record");
        item.hstrRMF = VellCreateStrHandle("<DRM_TEST,DRF_TEST>");
        item.fsSupportedOps = VDO_COPYABLE | VDO_MOVEABLE | VDO_LINKABLE;
        VellSetDragItem(info, &item, i);
    }
    // The target's handler reads the block while this call runs, so the strings and the block are
    // released only after it returns. The window it returns is zero when nobody took the drop.
    HWND target = VellDrag(cnr, info, nullptr, 0);
    VellDeleteDragInfoStrHandles(info);
    VellFreeDragInfo(info);
    return target != 0;
}

class DragTest : public ContainerTest {
  protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // Extended selection lets a Ctrl+click add a record, which the multiple-item drag needs.
        // The second container sits beside this one, and its mixed target emphasis allows
        // positions both on a record and between records.
        src = makeContainer(0, 0, VCCS_EXTENDEDSEL, VCV_NAME, 1);
        dst = makeContainer(320, 0, 0, VCV_NAME | VCA_MIXEDTARGETEMPH, 2);
        for (const char* t : {"s0", "s1", "s2"})
            s.push_back(add(src, t));
        for (const char* t : {"d0", "d1", "d2"})
            d.push_back(add(dst, t));
        // The order of the tests matters: a drag may start in either container, so VCN_INITDRAG is
        // answered first. After that anything not from dst gets a refusal, so the source never
        // becomes the target while the pointer is still over it.
        owner().onControl = [this](HWND cnr, USHORT code, MPARAM data) -> MRESULT {
            if (code == VCN_INITDRAG) return startDrag(cnr, reinterpret_cast<VellCnrDragInit*>(data));
            if (cnr != dst) return VellMrFromDragOver(VDOR_NODROP, VDO_MOVE);
            if (code == VCN_DRAGOVER || code == VCN_DRAGAFTER) {
                auto* di = reinterpret_cast<VellCnrDragInfo*>(data);
                // The list is rebuilt on every drag-over, so several notices in one drag do not
                // pile up names.
                dropped.clear();
                for (ULONG i = 0; i < di->pDragInfo->cditem; ++i)
                    dropped.push_back(reinterpret_cast<VellRecordCore*>(di->pDragInfo->items[i].ulItemID)->pszIcon);
                // Echoing the offered operation lets the drop notice show what the keys chose.
                return VellMrFromDragOver(VDOR_DROP, di->pDragInfo->usOperation);
            }
            if (code == VCN_DROP) return VDRR_COMPLETED;
            return 0;
        };
    }
    HWND src = 0, dst = 0;
    // Records in the order they were added, so s[2] is the one titled "s2" and d[1] the one titled
    // "d1".
    std::vector<TitledRecord*> s, d;
    std::vector<std::string> dropped;
};

TEST_F(DragTest, ADragBetweenTwoContainersCarriesTheOperationOfTheKeys) {
    struct Case {
        const char* name;
        ULONG keys;
        USHORT operation;
    } cases[] = {
        {"no key: default", 0, VDO_DEFAULT},
        {"Shift: move", VKF_SHIFT, VDO_MOVE},
        {"Ctrl: copy", VKF_CTRL, VDO_COPY},
        {"Ctrl+Shift: link", VKF_CTRL | VKF_SHIFT, VDO_LINK},
    };
    // The selection is made once, before the loop, so every pass also depends on the drag before
    // it having left the selection alone.
    click(src, &s[0]->core);
    click(src, &s[2]->core, VKF_CTRL);
    // The press lands on s2, which is part of the selection, so startDrag takes s0 along. A press
    // on s1 would have carried s1 only.
    VellPoint from = centre(src, &s[2]->core);
    VellPoint onto = centre(dst, &d[1]->core);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Clearing here makes the counts below belong to a single drag.
        notices().clear();
        HWND target = VellScriptedDrag(src, from.x, from.y, dst, onto.x, onto.y, k.keys);
        EXPECT_EQ(target, dst);
        auto drops = noticesOf(VCN_DROP);
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].operation, k.operation);
        EXPECT_EQ(drops[0].record, &d[1]->core) << "dropped on the record under the pointer";
        EXPECT_EQ(dropped, (std::vector<std::string>{"s0", "s2"})) << "the whole selection travels";
        // The drag started on the pressed record and passed over the source, which heard it leave.
        ASSERT_EQ(noticesOf(VCN_INITDRAG).size(), 1u);
        EXPECT_EQ(noticesOf(VCN_INITDRAG)[0].record, &s[2]->core);
        EXPECT_EQ(noticesOf(VCN_DRAGLEAVE).size(), 1u);
    }
    EXPECT_EQ(withEmphasis(src, VCRA_SELECTED), (std::vector<std::string>{"s0", "s2"})) << "dragging kept the selection";
}

TEST_F(DragTest, OrderedPositionsBetweenRecordsIncludingBeforeTheFirst) {
    VellPoint from = centre(src, &s[0]->core);
    // The records lie one below the other and y grows downwards, so one x serves all cases and
    // only y varies. One pixel in from an edge is still inside the record but close enough to mean
    // the gap beside it.
    VellRect r0 = rectOf(dst, &d[0]->core), r1 = rectOf(dst, &d[1]->core), r2 = rectOf(dst, &d[2]->core);
    LONG x = (r0.xLeft + r0.xRight) / 2;
    struct Case {
        const char* name;
        LONG y;
        USHORT code;
        VellRecordCore* record;
    } cases[] = {
        {"top edge of the first record: before it", r0.yTop + 1, VCN_DRAGAFTER, VCMA_FIRST},
        {"bottom edge of a record: after it", r0.yBottom - 1, VCN_DRAGAFTER, &d[0]->core},
        {"top edge of the second: after the first", r1.yTop + 1, VCN_DRAGAFTER, &d[0]->core},
        {"middle of a record: on it", (r1.yTop + r1.yBottom) / 2, VCN_DRAGOVER, &d[1]->core},
        {"below the last record: after it", r2.yBottom + 20, VCN_DRAGAFTER, &d[2]->core},
    };
    // The bottom edge of d0 and the top edge of d1 border the same gap, and both name it as "after
    // d0". The gap above d0 has no record before it, so VCMA_FIRST stands in for one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        notices().clear();
        EXPECT_EQ(VellScriptedDrag(src, from.x, from.y, dst, x, k.y, VKF_SHIFT), dst);
        std::vector<Notice> over;
        // The source can hear drag-over notices too while the pointer leaves it, so only those
        // sent for dst are counted.
        for (const Notice& n : notices())
            if ((n.code == VCN_DRAGOVER || n.code == VCN_DRAGAFTER) && n.cnr == dst) over.push_back(n);
        ASSERT_EQ(over.size(), 1u);
        EXPECT_EQ(over[0].code, k.code);
        EXPECT_EQ(over[0].record, k.record);
        auto drops = noticesOf(VCN_DROP);
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].record, k.record) << "the drop names the same position";
    }
}

TEST_F(DragTest, ARefusedDropEndsWithALeaveAndNoTarget) {
    // This handler replaces the fixture's and refuses everywhere, yet would complete a drop if one
    // came. The empty list of drops below therefore shows that the refusal itself kept the drop
    // from being sent.
    owner().onControl = [](HWND cnr, USHORT code, MPARAM data) -> MRESULT {
        if (code == VCN_INITDRAG) return startDrag(cnr, reinterpret_cast<VellCnrDragInit*>(data));
        return code == VCN_DROP ? MRESULT(VDRR_COMPLETED) : VellMrFromDragOver(VDOR_NODROP, VDO_MOVE);
    };
    VellPoint from = centre(src, &s[0]->core);
    VellPoint onto = centre(dst, &d[0]->core);
    EXPECT_EQ(VellScriptedDrag(src, from.x, from.y, dst, onto.x, onto.y, 0), 0u);
    EXPECT_TRUE(noticesOf(VCN_DROP).empty());
    EXPECT_EQ(noticesOf(VCN_DRAGLEAVE).size(), 2u) << "the source on the way, then the target";
    // A press that never moves far enough is a click, not a drag.
    notices().clear();
    VellPoint p = centre(src, &s[1]->core);
    VellInputButton(src, VINPUT_BUTTON1, p.x, p.y, TRUE, 0);
    VellInputMouseMove(src, p.x + 1, p.y, 0);
    VellInputButton(src, VINPUT_BUTTON1, p.x + 1, p.y, FALSE, 0);
    EXPECT_TRUE(noticesOf(VCN_INITDRAG).empty());
}

// Files dragged in from another program arrive as Qt drag events carrying only text/uri-list.
class ForeignDropTest : public DragTest {
  protected:
    // The data directory is set before the object model starts, so a lookup of it during start-up
    // finds the test's own home. Each file's stream is a temporary that closes at the end of its
    // statement, so the files exist on disk before a drag names them.
    void SetUp() override {
        DragTest::SetUp();
        xdg_ = vtest::testHome() + "/xdg";
        setenv("XDG_DATA_HOME", xdg_.c_str(), 1);
        ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
        dir_ = std::make_unique<vtest::TempDir>("foreign");
        for (const char* name : {"notes.txt", "photo.png"}) {
            std::string p = dir_->path() + "/" + name;
            std::ofstream(p) << "x";
            paths.push_back(p);
        }
    }
    // Taken down in the reverse order of SetUp: the base fixture goes first, while the object
    // model is still running.
    void TearDown() override {
        DragTest::TearDown();
        VellObjectModelTerm();
    }
    // Delivers a Qt drag of the files over the container's viewport at its record d[1].
    QDropEvent* deliver(QEvent::Type type, QMimeData* mime) {
        // The cast gives a list view only while dst is in a view that uses one, as the name view
        // set in the base fixture does.
        auto* view = qobject_cast<QListView*>(vell::ws::peerOf(dst));
        VellPoint p = centre(dst, &d[1]->core);
        // The record's centre is relative to the container, but the event goes to the viewport, so
        // the viewport's offset is taken off. With the viewport at (1, 1), the point (50, 30)
        // becomes (49, 29).
        QPoint local = QPoint(p.x, p.y) - view->viewport()->geometry().topLeft();
        QDropEvent* e = type == QEvent::Drop
                            ? new QDropEvent(local, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier)
                            : new QDragEnterEvent(local, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns and does not take the event, so the caller can read
        // the answer from it and must delete it. The mime data stays the caller's as well and has
        // to outlive the event.
        QCoreApplication::sendEvent(view->viewport(), e);
        return e;
    }
    std::string xdg_;
    std::unique_ptr<vtest::TempDir> dir_;
    std::vector<std::string> paths;
};

TEST_F(ForeignDropTest, FilesFromAnotherProgramArriveAsHostObjects) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(paths[0])), QUrl::fromLocalFile(QString::fromStdString(paths[1])),
                  QUrl("https://example.org/not-a-file")});
    std::vector<HOBJECT> objects;
    std::vector<std::string> names;
    owner().onControl = [&](HWND cnr, USHORT code, MPARAM data) -> MRESULT {
        if (cnr != dst) return 0;
        auto* di = reinterpret_cast<VellCnrDragInfo*>(data);
        if (code == VCN_DRAGOVER) {
            // One item without the object rendering is enough to refuse the whole drag.
            for (ULONG i = 0; i < di->pDragInfo->cditem; ++i)
                if (!VellVerifyRMF(&di->pDragInfo->items[i], VDRM_OBJECT, VDRF_OBJECT)) return VellMrFromDragOver(VDOR_NODROP, VDO_MOVE);
            return VellMrFromDragOver(VDOR_DROP, VDO_MOVE);
        }
        if (code == VCN_DROP) {
            // No window of this library started the drag, so the source is zero.
            EXPECT_EQ(di->pDragInfo->hwndSource, 0u);
            for (ULONG i = 0; i < di->pDragInfo->cditem; ++i) {
                VellDragItem& it = di->pDragInfo->items[i];
                // The item's identity is again a record address, here that of the file's object,
                // from which the object handle is found.
                objects.push_back(VellQueryRecordObject(reinterpret_cast<VellRecordCore*>(it.ulItemID)));
                char name[64];
                VellQueryStrHandle(it.hstrSourceName, sizeof name, name);
                names.push_back(name);
            }
            return VDRR_COMPLETED;
        }
        return 0;
    };
    std::unique_ptr<QDropEvent> enter(deliver(QEvent::DragEnter, &mime));
    EXPECT_TRUE(enter->isAccepted());
    // The handler answered with a move and the event offered both actions, yet copy is what the
    // other program hears.
    EXPECT_EQ(enter->dropAction(), Qt::CopyAction) << "another program is never told to delete what it dragged";
    std::unique_ptr<QDropEvent> drop(deliver(QEvent::Drop, &mime));
    EXPECT_TRUE(drop->isAccepted());
    ASSERT_EQ(objects.size(), 2u) << "one item per local file; the web address is no item";
    // Looking up the same path gives the same handle, so the dropped item can be compared with a
    // fresh query.
    EXPECT_EQ(objects[0], VellQueryObjectHandle(paths[0].c_str()));
    EXPECT_EQ(objects[1], VellQueryObjectHandle(paths[1].c_str()));
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "photo.png"}));
    EXPECT_EQ(noticesOf(VCN_DROP)[0].operation, VDO_DEFAULT);
    // The object's record shows its title and is the same record for every container.
    VellRecordCore* rec = VellQueryObjectRecord(objects[0]);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->pszIcon, "notes.txt");
    EXPECT_EQ(VellQueryObjectRecord(objects[0]), rec);
}

TEST_F(ForeignDropTest, HostObjectsLeaveAsUriListAndOtherItemsDoNot) {
    // The block is filled by hand and no drag is run, because only the conversion to mime data is
    // under test. Item 0 is a host object with a file behind it, item 1 a plain record offering
    // only the group rendering.
    VellDragInfo* info = VellAllocDragInfo(2);
    VellDragItem obj{};
    obj.ulItemID = uintptr_t(VellQueryObjectRecord(VellQueryObjectHandle(paths[1].c_str())));
    obj.hstrRMF = VellCreateStrHandle(VDRMF_OBJECT);
    VellSetDragItem(info, &obj, 0);
    VellDragItem group{};
    group.ulItemID = uintptr_t(&d[0]->core);
    group.hstrRMF = VellCreateStrHandle("<EXM_GROUP,EXF_GROUP>");
    VellSetDragItem(info, &group, 1);
    // The caller owns the mime data returned. The 7 is an arbitrary serial number, read back below
    // into a variable that starts at 0 so that a match must come from the data.
    std::unique_ptr<QMimeData> mime(vell::ws::dnd::mimeForDrag(info, 7));
    ASSERT_TRUE(mime->hasUrls());
    // Two items went in but only the object has a file path to offer, so there is a single URL.
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls()[0].toLocalFile().toStdString(), paths[1]);
    uint64_t serial = 0;
    EXPECT_TRUE(vell::ws::dnd::ownSerial(mime.get(), serial));
    EXPECT_EQ(serial, 7u);
    VellDeleteDragInfoStrHandles(info);
    VellFreeDragInfo(info);
}

} // namespace

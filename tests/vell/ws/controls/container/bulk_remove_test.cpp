// Many records out in one removal: which go, one change of the view, emphasis and positions of the
// records that stay, a walk that goes on, freeing or keeping, and refused removals that leave no
// trace.
#include <QAbstractItemView>
#include <QCoreApplication>

#include "vell/ws/controls/container/container_fixture.h"
#include "vell/ws/peer.h"

using namespace cnrtest;

namespace {

class BulkRemoveTest : public ContainerTest {
  protected:
    // Records a..h of the container, in that order.
    std::vector<TitledRecord*> eight(HWND c) {
        std::vector<TitledRecord*> out;
        for (const char* t : {"a", "b", "c", "d", "e", "f", "g", "h"}) out.push_back(add(c, t));
        return out;
    }
    static MRESULT removeMany(HWND c, const std::vector<VellRecordCore*>& recs, ULONG flags, bool all = false) {
        VellRecordRemove rm{sizeof rm, all ? nullptr : recs.data(), ULONG(recs.size()), flags};
        return VellSendMsg(c, VCM_REMOVERECORDS, MPARAM(&rm), 0);
    }
    // How the view's model announced changes: row ranges removed, and resets.
    struct Announced {
        std::vector<std::pair<int, int>> removed;
        int resets = 0;
        std::vector<QMetaObject::Connection> links;
        ~Announced() {
            for (auto& l : links) QObject::disconnect(l);
        }
    };
    static void listen(HWND c, Announced& a) {
        auto* view = dynamic_cast<QAbstractItemView*>(vell::ws::peerOf(c));
        ASSERT_NE(view, nullptr);
        a.links.push_back(QObject::connect(view->model(), &QAbstractItemModel::rowsRemoved,
                                           [&a](const QModelIndex&, int f, int l) { a.removed.push_back({f, l}); }));
        a.links.push_back(QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&a] { ++a.resets; }));
    }
    static VellRecordCore* next(HWND c, VellRecordCore* r) {
        return reinterpret_cast<VellRecordCore*>(
            VellSendMsg(c, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER)));
    }
    static VellRecordCore* prev(HWND c, VellRecordCore* r) {
        return reinterpret_cast<VellRecordCore*>(
            VellSendMsg(c, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QPREV, VCMA_ITEMORDER)));
    }
};

TEST_F(BulkRemoveTest, TheNamedRecordsGoAsOneChangeAndWhatStaysKeepsItsOrderAndEmphasis) {
    struct Case {
        const char* name;
        std::vector<int> remove; // indexes into a..h, in the order given
        bool all;                // papRecords NULL
        bool byOldMessage;       // VCM_REMOVERECORD with the array
        std::vector<std::string> left;
        std::vector<std::pair<int, int>> rows; // announced as removed rows, else a reset
    } cases[] = {
        {"one record", {3}, false, false, {"a", "b", "c", "e", "f", "g", "h"}, {{3, 3}}},
        {"a run in the middle, named backwards", {4, 3, 2}, false, false, {"a", "b", "f", "g", "h"}, {{2, 4}}},
        {"scattered records", {0, 2, 5, 7}, false, false, {"b", "d", "e", "g"}, {}},
        {"the tail", {6, 7}, false, false, {"a", "b", "c", "d", "e", "f"}, {{6, 7}}},
        {"a record named twice", {1, 1, 6}, false, false, {"a", "c", "d", "e", "f", "h"}, {}},
        {"every record, by NULL", {}, true, false, {}, {}},
        {"every record, named", {7, 6, 5, 4, 3, 2, 1, 0}, false, false, {}, {}},
        {"as many names as records, one named twice", {0, 1, 2, 3, 3, 4, 5, 6}, false, false, {"h"}, {{0, 6}}},
        {"scattered, by the one-at-a-time message", {0, 2, 5, 7}, false, true, {"b", "d", "e", "g"}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HWND c = makeContainer(0, 0, VCCS_EXTENDEDSEL, VCV_NAME, 1);
        std::vector<TitledRecord*> r = eight(c);
        // Emphasis before: b and g selected, e cursored, f in use.
        for (int i : {1, 6}) VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&r[i]->core), VellMpFromShorts(TRUE, VCRA_SELECTED));
        VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&r[4]->core), VellMpFromShorts(TRUE, VCRA_CURSORED));
        VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&r[5]->core), VellMpFromShorts(TRUE, VCRA_INUSE));
        std::vector<VellRecordCore*> gone;
        for (int i : k.remove) gone.push_back(&r[i]->core);
        Announced announced;
        listen(c, announced);
        MRESULT left = k.byOldMessage ? VellSendMsg(c, VCM_REMOVERECORD, MPARAM(gone.data()), VellMpFromShorts(USHORT(gone.size()), 0))
                                      : removeMany(c, gone, 0, k.all);
        EXPECT_EQ(left, MRESULT(k.left.size()));
        EXPECT_EQ(titles(c), k.left);
        // One change of the view: the rows when they were one run, else one reset.
        EXPECT_EQ(announced.removed, k.rows);
        EXPECT_EQ(announced.resets, k.rows.empty() ? 1 : 0);
        // Emphasis stays with the records that stay, and only with them.
        std::vector<std::string> selected, cursored;
        for (const std::string& t : k.left) {
            if (t == "b" || t == "g") selected.push_back(t);
            if (t == "e") cursored.push_back(t);
        }
        EXPECT_EQ(withEmphasis(c, VCRA_SELECTED), selected);
        EXPECT_EQ(withEmphasis(c, VCRA_CURSORED), cursored);
        // Positions: forwards, backwards and by the allocating container's links, each record is
        // where the order says; a removed record is in none of it.
        std::vector<std::string> backwards, linked;
        for (auto* p = reinterpret_cast<VellRecordCore*>(VellSendMsg(c, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QLAST, VCMA_ITEMORDER)));
             p; p = prev(c, p))
            backwards.insert(backwards.begin(), p->pszIcon);
        EXPECT_EQ(backwards, k.left);
        for (auto* p = reinterpret_cast<VellRecordCore*>(VellSendMsg(c, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
             p; p = p->preccNextRecord)
            linked.push_back(p->pszIcon);
        EXPECT_EQ(linked, k.left);
        for (VellRecordCore* g : gone) {
            EXPECT_EQ(next(c, g), nullptr) << g->pszIcon;
            EXPECT_EQ(g->preccNextRecord, nullptr) << g->pszIcon;
            EXPECT_EQ(g->flRecordAttr, 0u) << g->pszIcon;
        }
        // Kept, not freed: a removed record goes in again, with no emphasis of its past.
        if (!gone.empty()) {
            VellRecordInsert ins{sizeof ins, VCMA_END, nullptr, VCMA_TOP, 1, TRUE};
            ASSERT_EQ(VellSendMsg(c, VCM_INSERTRECORD, MPARAM(gone.back()), MPARAM(&ins)), MRESULT(k.left.size() + 1));
            EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORDINFO, MPARAM(&gone.back()), 1), MRESULT(TRUE));
            EXPECT_EQ(gone.back()->flRecordAttr, 0u);
        }
        VellDestroyWindow(c);
    }
}

TEST_F(BulkRemoveTest, AWalkFromARecordThatStaysGoesOnWhereItWas) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    std::vector<TitledRecord*> r = eight(c);
    // A walk that has reached c takes out every other record it has not reached yet, then goes on.
    std::vector<std::string> walked;
    for (VellRecordCore* p = &r[0]->core; p; p = next(c, p)) {
        walked.push_back(p->pszIcon);
        if (p == &r[2]->core) ASSERT_EQ(removeMany(c, {&r[3]->core, &r[5]->core, &r[6]->core, &r[1]->core}, 0), MRESULT(4));
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "b", "c", "e", "h"}));
    // The view shows what the container holds, each record at its place.
    QCoreApplication::processEvents();
    VellRecordCore* e = &r[4]->core;
    VellPoint p = centre(c, e);
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORDFROMPOINT, VellMpFromShorts(USHORT(p.x), USHORT(p.y)), 0), MPARAM(e));
}

TEST_F(BulkRemoveTest, FreeingTakesOnlyTheContainersOwnRecordsAndARefusedRemovalChangesNothing) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    HWND other = makeContainer(320, 0, 0, VCV_NAME, 2);
    std::vector<TitledRecord*> r = eight(c);
    TitledRecord* stranger = add(other, "stranger");
    // A record of the other container shown here too.
    VellRecordInsert ins{sizeof ins, VCMA_END, nullptr, VCMA_TOP, 1, TRUE};
    ASSERT_EQ(VellSendMsg(c, VCM_INSERTRECORD, MPARAM(&stranger->core), MPARAM(&ins)), MRESULT(9));
    TitledRecord* loose = reinterpret_cast<TitledRecord*>(VellSendMsg(c, VCM_ALLOCRECORD, kTitleBytes, 1));
    struct Case {
        const char* name;
        std::vector<VellRecordCore*> recs;
        ULONG flags;
        ULONG cb;
    } refused[] = {
        {"freeing a record another container allocated", {&r[0]->core, &stranger->core}, VCMA_FREE, sizeof(VellRecordRemove)},
        {"a record not in the container", {&r[0]->core, &loose->core}, 0, sizeof(VellRecordRemove)},
        {"a null record", {&r[0]->core, nullptr}, 0, sizeof(VellRecordRemove)},
        {"a short structure", {&r[0]->core}, 0, sizeof(ULONG)},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.name);
        Announced announced;
        listen(c, announced);
        VellRecordRemove rm{k.cb, k.recs.data(), ULONG(k.recs.size()), k.flags};
        EXPECT_EQ(VellSendMsg(c, VCM_REMOVERECORDS, MPARAM(&rm), 0), MRESULT(-1));
        EXPECT_EQ(titles(c).size(), 9u);
        EXPECT_TRUE(announced.removed.empty() && announced.resets == 0);
    }
    // Kept: the stranger leaves this container and stays in its own.
    ASSERT_EQ(removeMany(c, {&stranger->core, &r[7]->core}, 0), MRESULT(7));
    EXPECT_EQ(titles(other), std::vector<std::string>{"stranger"});
    // Freed: the records are gone for good, and what is left can still be freed one by one.
    ASSERT_EQ(removeMany(c, {&r[0]->core, &r[1]->core, &r[5]->core}, VCMA_FREE), MRESULT(4));
    EXPECT_EQ(titles(c), (std::vector<std::string>{"c", "d", "e", "g"}));
    VellRecordCore* kept[] = {&r[7]->core, &loose->core};
    EXPECT_TRUE(VellSendMsg(c, VCM_FREERECORD, MPARAM(kept), 2));
}

TEST_F(BulkRemoveTest, MoreRecordsThanAShortCountsLeaveInOneRemovalAndTheQueryCopiesThemAll) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    constexpr ULONG n = 70000;
    auto* first = reinterpret_cast<VellRecordCore*>(VellSendMsg(c, VCM_ALLOCRECORD, 0, n));
    VellRecordInsert ins{sizeof ins, VCMA_END, nullptr, VCMA_TOP, n, TRUE};
    ASSERT_EQ(VellSendMsg(c, VCM_INSERTRECORD, MPARAM(first), MPARAM(&ins)), MRESULT(n));
    ASSERT_EQ(VellSendMsg(c, VCM_QUERYRECORDS, 0, 0), MRESULT(n));
    std::vector<VellRecordCore*> all(n + 1, nullptr);
    ASSERT_EQ(VellSendMsg(c, VCM_QUERYRECORDS, MPARAM(all.data()), MPARAM(n + 1)), MRESULT(n));
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1], first->preccNextRecord);
    EXPECT_EQ(all[n], nullptr) << "only what there is";
    // Every record but the first and the last, as one run of rows.
    std::vector<VellRecordCore*> middle(all.begin() + 1, all.begin() + n - 1);
    Announced announced;
    listen(c, announced);
    EXPECT_EQ(removeMany(c, middle, VCMA_FREE), MRESULT(2));
    EXPECT_EQ(announced.removed, (std::vector<std::pair<int, int>>{{1, int(n) - 2}}));
    EXPECT_EQ(next(c, all[0]), all[n - 1]);
    EXPECT_EQ(all[0]->preccNextRecord, all[n - 1]);
}

} // namespace

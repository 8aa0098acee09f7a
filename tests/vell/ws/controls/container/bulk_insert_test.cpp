// Many records in one insertion: the order of the chain, where it goes, one change of the view, the
// records shown and usable afterwards, and refused chains that leave no trace.
#include <QAbstractItemView>
#include <QCoreApplication>

#include "vell/ws/controls/container/container_fixture.h"
#include "vell/ws/peer.h"

using namespace cnrtest;

namespace {

// Builds linked chains of titled records, hands them to a container in a single VCM_INSERTRECORD,
// and compares what comes back: the count returned, the titles read through the container, and the
// rowsInserted ranges its Qt model emits. A test allocates with chain(), calls listen() just
// before the insertion it wants to observe, then calls insert() and checks. Records belong to the
// container passed to chain(), even when another one shows them too, and the last test depends on
// that difference.
class BulkInsertTest : public ContainerTest {
  protected:
    // n new records of the container, titled prefix1..prefixN, linked as VCM_ALLOCRECORD links them.
    static TitledRecord* chain(HWND cnr, const char* prefix, ULONG n) {
        auto* first = reinterpret_cast<TitledRecord*>(VellSendMsg(cnr, VCM_ALLOCRECORD, kTitleBytes, n));
        ULONG i = 0;
        // The walk ends at the null link of the last record, not at n. With prefix "x" and n = 3
        // the titles are x1, x2, x3.
        for (VellRecordCore* r = &first->core; r; r = r->preccNextRecord) {
            auto* t = reinterpret_cast<TitledRecord*>(r);
            std::snprintf(t->title, kTitleBytes, "%s%u", prefix, unsigned(++i));
            // The title lives in the record's own extra bytes, so the pointer is good for as long
            // as the record is.
            t->core.pszIcon = t->title;
        }
        return first;
    }
    // Takes either a linked chain in first, or a null first with the n records named in array. The
    // result is the number of records the container then holds, or 0 when it refuses.
    static MRESULT insert(HWND cnr, VellRecordCore* first, ULONG n, VellRecordCore* after = VCMA_END,
                          VellRecordCore* const* array = nullptr) {
        VellRecordInsert ins{sizeof ins, after, nullptr, VCMA_TOP, n, TRUE, array};
        return VellSendMsg(cnr, VCM_INSERTRECORD, MPARAM(first), MPARAM(&ins));
    }
    // The row ranges the view's model announced as inserted.
    struct Announced {
        std::vector<std::pair<int, int>> ranges;
        QMetaObject::Connection connection;
        // The slot writes into this object by reference, so it must be cut off before ranges is
        // destroyed; a later insertion would otherwise write to a dead vector.
        ~Announced() { QObject::disconnect(connection); }
    };
    // Returns void because ASSERT_NE needs that, so the object to fill is passed in.
    static void listen(HWND cnr, Announced& a) {
        auto* view = dynamic_cast<QAbstractItemView*>(vell::ws::peerOf(cnr));
        ASSERT_NE(view, nullptr);
        a.connection = QObject::connect(view->model(), &QAbstractItemModel::rowsInserted,
                                        [&a](const QModelIndex&, int first, int last) { a.ranges.push_back({first, last}); });
    }
};

TEST_F(BulkInsertTest, AChainGoesInInItsOrderAsOneChangeWhereverItIsPut) {
    struct Case {
        const char* name;
        int after; // -1 first, 0.. after that record of a, b, c; 3 at the end
        std::vector<std::string> order;
        int row;   // the first row announced
    } cases[] = {
        {"at the end", 3, {"a", "b", "c", "x1", "x2", "x3"}, 3},
        {"first", -1, {"x1", "x2", "x3", "a", "b", "c"}, 0},
        {"after a record in the middle", 0, {"a", "x1", "x2", "x3", "b", "c"}, 1},
        {"after the last record", 2, {"a", "b", "c", "x1", "x2", "x3"}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
        TitledRecord* abc[] = {add(c, "a"), add(c, "b"), add(c, "c")};
        // Turns the case's number into an insertion point: -1 gives VCMA_FIRST, 3 gives VCMA_END,
        // and 0 to 2 give the record itself. With 0 the chain follows a, so its first row is 1.
        VellRecordCore* after = k.after < 0 ? VCMA_FIRST : k.after >= 3 ? VCMA_END : &abc[k.after]->core;
        Announced announced;
        // Listening starts after a, b and c are in, so their own insertions are not among the
        // ranges.
        listen(c, announced);
        TitledRecord* x = chain(c, "x", 3);
        EXPECT_EQ(insert(c, &x->core, 3, after), MRESULT(6));
        EXPECT_EQ(titles(c), k.order);
        // Both ends of a range are inclusive: three records from row 1 are {1, 3}. A single pair
        // also proves that the chain was announced once, not record by record.
        EXPECT_EQ(announced.ranges, (std::vector<std::pair<int, int>>{{k.row, k.row + 2}}));
        // The allocating container's links follow its item order through the new records.
        std::vector<std::string> linked;
        // Only the first record is asked for; the rest are reached by preccNextRecord, whereas
        // titles() asks the container for every step.
        for (VellRecordCore* r = reinterpret_cast<VellRecordCore*>(
                 VellSendMsg(c, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
             r; r = r->preccNextRecord)
            linked.push_back(r->pszIcon);
        EXPECT_EQ(linked, k.order);
        VellDestroyWindow(c);
    }
}

TEST_F(BulkInsertTest, BatchesAndSingleInsertionsMixAndEveryRecordIsShownAndSelectable) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    TitledRecord* a = add(c, "a");
    TitledRecord* x = chain(c, "x", 200);
    // One record plus 200 makes 201. The single insertion of "first" brings it to 202, so the two
    // y records below end at 204.
    ASSERT_EQ(insert(c, &x->core, 200, &a->core), MRESULT(201));
    TitledRecord* first = add(c, "first", VCMA_FIRST);
    TitledRecord* y = chain(c, "y", 2);
    ASSERT_EQ(insert(c, &y->core, 2), MRESULT(204));
    TitledRecord* z = add(c, "z");
    std::vector<std::string> t = titles(c);
    // Asserted, not just expected, because the iterator arithmetic below needs that many elements.
    ASSERT_EQ(t.size(), 205u);
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 3), (std::vector<std::string>{"first", "a", "x1"}));
    // "first" is at index 0, a at 1 and x1 to x200 at 2 to 201, so the last four start at 201 with
    // x200.
    EXPECT_EQ(std::vector<std::string>(t.end() - 4, t.end()), (std::vector<std::string>{"x200", "y1", "y2", "z"}));

    // Laid out: each has its place, the record at a place is that record, and a click selects it.
    QCoreApplication::processEvents();
    VellRecordCore* x2 = x->core.preccNextRecord;
    // One record from each later insertion, single or batch, must have a rectangle of some height.
    for (VellRecordCore* r : {&first->core, x2, &y->core, &z->core})
        EXPECT_TRUE(rectOf(c, r).yBottom > rectOf(c, r).yTop) << r->pszIcon;
    VellPoint p = centre(c, x2);
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORDFROMPOINT, VellMpFromShorts(USHORT(p.x), USHORT(p.y)), 0), MPARAM(x2));
    // x2 came from inside a batch; the check after the click also fails if any other record is
    // selected.
    click(c, x2);
    EXPECT_EQ(withEmphasis(c, VCRA_SELECTED), std::vector<std::string>{"x2"});
    // Removing one from the middle keeps the rest in order and reachable by position.
    VellRecordCore* rm[] = {&a->core};
    // 205 records less one leaves 204. With a gone, x1 must directly follow "first", and y2 must
    // still come before z.
    EXPECT_EQ(VellSendMsg(c, VCM_REMOVERECORD, MPARAM(rm), VellMpFromShorts(1, VCMA_FREE)), MRESULT(204));
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORD, MPARAM(&first->core), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER)),
              MPARAM(&x->core));
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORD, MPARAM(&z->core), VellMpFromShorts(VCMA_QPREV, VCMA_ITEMORDER)),
              MPARAM(y->core.preccNextRecord));
}

TEST_F(BulkInsertTest, ARefusedChainChangesNothingAndItsRecordsCanGoInLater) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    HWND other = makeContainer(320, 0, 0, VCV_NAME, 2);
    TitledRecord* a = add(c, "a");
    TitledRecord* stranger = add(other, "stranger");
    struct Case {
        const char* name;
        // Each attempt gets its own chain, since some of them rewire its links before inserting.
        std::function<MRESULT(TitledRecord* fresh)> tryIt; // fresh: a chain of 3 new records
    } cases[] = {
        {"a record of the chain is in the container",
         [&](TitledRecord* f) {
             // The chain becomes f1, f2, a: the count of 3 is met, but the third record is already
             // in the container. f3 is no longer linked.
             f->core.preccNextRecord->preccNextRecord = &a->core;
             return insert(c, &f->core, 3);
         }},
        {"the chain comes back on itself",
         [&](TitledRecord* f) {
             // Here the third step lands on f1 again, so following links for 3 steps finds only
             // two different records.
             f->core.preccNextRecord->preccNextRecord = &f->core;
             return insert(c, &f->core, 3);
         }},
        {"the chain is shorter than the count", [&](TitledRecord* f) { return insert(c, &f->core, 4); }},
        {"the order record is in another container", [&](TitledRecord* f) { return insert(c, &f->core, 3, &stranger->core); }},
        {"the array names a record twice",
         [&](TitledRecord* f) {
             VellRecordCore* twice[] = {&f->core, f->core.preccNextRecord, &f->core};
             return insert(c, nullptr, 3, VCMA_END, twice);
         }},
        {"the array holds a null",
         [&](TitledRecord* f) {
             VellRecordCore* gap[] = {&f->core, nullptr, f->core.preccNextRecord};
             return insert(c, nullptr, 3, VCMA_END, gap);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TitledRecord* fresh = chain(c, "f", 3);
        // The pointers are saved before the attempt, because the first two cases cut f3 off from
        // the chain. Inserting by this array later does not need the links to be intact.
        VellRecordCore* f[] = {&fresh->core, fresh->core.preccNextRecord, fresh->core.preccNextRecord->preccNextRecord};
        Announced announced;
        listen(c, announced);
        EXPECT_EQ(k.tryIt(fresh), 0u);
        EXPECT_EQ(titles(c), std::vector<std::string>{"a"});
        EXPECT_TRUE(announced.ranges.empty());
        // Nothing of the refused chain was kept: its records go in now.
        ASSERT_EQ(insert(c, nullptr, 3, VCMA_END, f), MRESULT(4));
        EXPECT_EQ(titles(c), (std::vector<std::string>{"a", "f1", "f2", "f3"}));
        // Four records less three leaves only a, which is the state the next case expects to start
        // from.
        ASSERT_EQ(VellSendMsg(c, VCM_REMOVERECORD, MPARAM(f), VellMpFromShorts(3, VCMA_FREE)), MRESULT(1));
    }
}

TEST_F(BulkInsertTest, TheArrayFormLeavesTheLinksOfSharedRecordsAlone) {
    HWND owner = makeContainer(0, 0, 0, VCV_NAME, 1);
    HWND shower = makeContainer(320, 0, 0, VCV_NAME, 2);
    TitledRecord* x = chain(owner, "x", 3);
    ASSERT_EQ(insert(owner, &x->core, 3), MRESULT(3));
    VellRecordCore* x2 = x->core.preccNextRecord;
    VellRecordCore* x3 = x2->preccNextRecord;
    VellRecordCore* reversed[] = {x3, x2, &x->core};
    // The array gives the order, so the second container can show x3, x2, x1 while the links still
    // run x1, x2, x3.
    ASSERT_EQ(insert(shower, nullptr, 3, VCMA_END, reversed), MRESULT(3));
    EXPECT_EQ(titles(shower), (std::vector<std::string>{"x3", "x2", "x1"}));
    EXPECT_EQ(titles(owner), (std::vector<std::string>{"x1", "x2", "x3"}));
    // Relinking in the array's order would have pointed x3 at x2 and broken the owner's chain;
    // these two checks would catch it.
    EXPECT_EQ(x->core.preccNextRecord, x2);
    EXPECT_EQ(x3->preccNextRecord, nullptr);
    // Held by the other container, the owner's records are not freed with its removal.
    VellRecordCore* all[] = {&x->core, x2, x3};
    EXPECT_EQ(VellSendMsg(owner, VCM_REMOVERECORD, MPARAM(all), VellMpFromShorts(3, VCMA_FREE)), MRESULT(0));
    EXPECT_EQ(titles(shower), (std::vector<std::string>{"x3", "x2", "x1"}));
    EXPECT_FALSE(VellSendMsg(owner, VCM_FREERECORD, MPARAM(all), 3)) << "still shown elsewhere";
    // A null array with a count of 0 takes out every record, here without freeing. Only once this
    // container has let go does VCM_FREERECORD succeed.
    EXPECT_EQ(VellSendMsg(shower, VCM_REMOVERECORD, 0, VellMpFromShorts(0, 0)), MRESULT(0));
    EXPECT_TRUE(VellSendMsg(owner, VCM_FREERECORD, MPARAM(all), 3));
}

} // namespace

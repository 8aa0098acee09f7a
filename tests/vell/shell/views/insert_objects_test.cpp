// Objects' records into a container many at once: one insertion, in the order given, each object's
// use list noted as a single insertion notes it, and the objects that cannot go in skipped.
#include <QAbstractItemView>

#include "vell/shell/views/views_fixture.h"
#include "vell/ws/peer.h"

namespace {

using vtest::ViewsTest;

size_t recordItems(VellObject* o, HWND container) {
    size_t n = 0;
    for (VellUseItem* u = o->vellFindUseItem(VELL_USAGE_RECORD, nullptr); u; u = o->vellFindUseItem(VELL_USAGE_RECORD, u))
        n += reinterpret_cast<VellRecordUseItem*>(u)->container == container;
    return n;
}

TEST_F(ViewsTest, ObjectsGoInAsOneInsertionInTheirOrderAndTheUnfitAreSkipped) {
    VellFolder* f = makeFolder("Batch");
    ASSERT_NE(f, nullptr);
    auto [a, b, c, d] = makeFiles(f, {"a.txt", "b.txt", "c.txt", "d.txt"});
    ASSERT_TRUE(a && b && c && d);
    HWND client = 0;
    HWND frame = makeFrame(&client);
    VellSetWindowPos(frame, 0, 0, 0, 400, 300, VSWP_SIZE | VSWP_SHOW); // shown: its view's model is watched
    ASSERT_NE(c->vellCnrInsertObject(client, nullptr), nullptr);
    int announced = 0;
    auto* view = dynamic_cast<QAbstractItemView*>(vell::ws::peerOf(client));
    ASSERT_NE(view, nullptr);
    QMetaObject::Connection counting = QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, [&] { ++announced; });

    // c is in already, b comes twice, one entry is no object at all.
    VellObject* batch[] = {d, b, nullptr, c, b, a};
    VellRecordCore* records[6];
    EXPECT_EQ(VellObject::vellCnrInsertObjects(client, VCMA_FIRST, batch, 6, records), 3u);
    QObject::disconnect(counting);
    EXPECT_EQ(titles(client), (std::vector<std::string>{"d.txt", "b.txt", "a.txt", "c.txt"}));
    EXPECT_EQ(announced, 1) << "one change of the view for the batch";
    EXPECT_EQ(records[0], VellQueryObjectRecord(d->vellQueryHandle()));
    EXPECT_EQ(records[1], VellQueryObjectRecord(b->vellQueryHandle()));
    EXPECT_EQ(records[5], VellQueryObjectRecord(a->vellQueryHandle()));
    for (int skipped : {2, 3, 4}) EXPECT_EQ(records[skipped], nullptr) << skipped;
    for (VellObject* o : {a, b, c, d}) EXPECT_EQ(recordItems(o, client), 1u) << o->vellQueryTitle();

    // Noted like a single insertion: a single one is refused now, and removal works as usual.
    EXPECT_EQ(b->vellCnrInsertObject(client, nullptr), nullptr);
    EXPECT_EQ(VellObject::vellCnrInsertObjects(client, VCMA_END, batch, 6), 0u) << "all there already";
    EXPECT_TRUE(b->vellCnrRemoveObject(client));
    EXPECT_EQ(titles(client), (std::vector<std::string>{"d.txt", "a.txt", "c.txt"}));
    EXPECT_EQ(recordItems(b, client), 0u);

    // After a record that is not in the container: refused, and nothing noted.
    HWND elsewhere = 0;
    makeFrame(&elsewhere);
    VellObject* again[] = {b};
    EXPECT_EQ(VellObject::vellCnrInsertObjects(elsewhere, VellQueryObjectRecord(a->vellQueryHandle()), again, 1), 0u);
    EXPECT_EQ(recordItems(b, elsewhere), 0u);
    EXPECT_EQ(recordCount(elsewhere), 0u);
}

} // namespace

namespace {

TEST_F(ViewsTest, ObjectsLeaveAsOneRemovalWithTheirNotesAndTheUnfitAreSkipped) {
    VellFolder* f = makeFolder("Leave");
    ASSERT_NE(f, nullptr);
    auto [a, b, c, d, e] = makeFiles(f, {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
    ASSERT_TRUE(a && b && c && d && e);
    HWND client = 0, other = 0;
    HWND frame = makeFrame(&client);
    makeFrame(&other);
    VellSetWindowPos(frame, 0, 0, 0, 400, 300, VSWP_SIZE | VSWP_SHOW);
    VellObject* all[] = {a, b, c, d};
    ASSERT_EQ(VellObject::vellCnrInsertObjects(client, VCMA_END, all, 4), 4u);
    ASSERT_NE(a->vellCnrInsertObject(other, nullptr), nullptr);
    auto* view = dynamic_cast<QAbstractItemView*>(vell::ws::peerOf(client));
    ASSERT_NE(view, nullptr);
    int changes = 0;
    std::vector<QMetaObject::Connection> counting = {
        QObject::connect(view->model(), &QAbstractItemModel::rowsRemoved, [&] { ++changes; }),
        QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&] { ++changes; })};

    // e is not in the container, c comes twice, one entry is no object at all.
    VellObject* leaving[] = {c, e, nullptr, a, c};
    EXPECT_EQ(VellObject::vellCnrRemoveObjects(client, leaving, 5), 2u);
    for (auto& l : counting) QObject::disconnect(l);
    EXPECT_EQ(titles(client), (std::vector<std::string>{"b.txt", "d.txt"}));
    EXPECT_EQ(changes, 1) << "one change of the view for the batch";
    for (VellObject* o : {a, c, e}) EXPECT_EQ(recordItems(o, client), 0u) << o->vellQueryTitle();
    // Another container's record of the same object and its note stay.
    EXPECT_EQ(titles(other), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(recordItems(a, other), 1u);
    // Gone as a single removal leaves it: it goes in again as usual.
    EXPECT_NE(c->vellCnrInsertObject(client, nullptr), nullptr);

    // A record that left the container another way: the others still leave, every note goes.
    VellRecordCore* bRecord = VellQueryObjectRecord(b->vellQueryHandle());
    ASSERT_EQ(VellSendMsg(client, VCM_REMOVERECORD, MPARAM(&bRecord), VellMpFromShorts(1, 0)), MRESULT(2));
    VellObject* rest[] = {b, c, d};
    EXPECT_EQ(VellObject::vellCnrRemoveObjects(client, rest, 3), 3u);
    EXPECT_EQ(recordCount(client), 0u);
    for (VellObject* o : rest) EXPECT_EQ(recordItems(o, client), 0u) << o->vellQueryTitle();
}

} // namespace

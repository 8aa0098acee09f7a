// The container control: records, selection and in-use emphasis, a subclass in the chain, owner
// drawing and background, direct editing.
#include <QImage>
#include <algorithm>
#include <QPainter>
#include <QWidget>

#include "vell/ws/controls/container/container_fixture.h"
#include "vell/ws/peer.h"
#include "vell/ws/ps.h"

using namespace cnrtest;

namespace {

// These tests create containers, send them messages or simulated input, and compare the item
// order, emphasis, pixels and owner notices that result. Most steps build on the ones before, so
// the order of calls inside a test matters. The subclass procedures are plain functions and keep
// what they need in file-level variables, which a test sets before it sends the messages they act
// on. Hooks set on owner() decide how the owner answers drawing and editing requests.
TEST_F(ContainerTest, RecordsGoInAtTheEndFirstOrAfterARecordAndComeOutInItemOrder) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    TitledRecord* a = add(c, "a");
    TitledRecord* b = add(c, "b");
    struct Case {
        const char* name;
        VellRecordCore* after;
        std::vector<std::string> order;
    } cases[] = {
        {"at the end", VCMA_END, {"a", "b", "x"}},
        {"first", VCMA_FIRST, {"x", "a", "b"}},
        {"after a record", &a->core, {"a", "x", "b"}},
        {"after the last record", &b->core, {"a", "b", "x"}},
    };
    // x is removed at the end of a pass, so the next case again starts from a, b and the expected
    // orders do not depend on one another.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TitledRecord* x = add(c, "x", k.after);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(titles(c), k.order);
        VellRecordCore* rm[] = {&x->core};
        // The reply is the number of records left, here a and b. With VCMA_FREE the record goes
        // too, so x must not be used after this line.
        EXPECT_EQ(VellSendMsg(c, VCM_REMOVERECORD, MPARAM(rm), VellMpFromShorts(1, VCMA_FREE | VCMA_INVALIDATE)), 2u);
    }
    // The query by order from the other end and backwards.
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QLAST, VCMA_ITEMORDER)), MPARAM(&b->core));
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORD, MPARAM(&b->core), VellMpFromShorts(VCMA_QPREV, VCMA_ITEMORDER)), MPARAM(&a->core));
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORD, MPARAM(&a->core), VellMpFromShorts(VCMA_QPREV, VCMA_ITEMORDER)), 0u);
    // The allocating container's chain follows its item order.
    EXPECT_EQ(a->core.preccNextRecord, &b->core);
    // b is last again once the x records are gone, so its link has to be back at null and not
    // point to a removed record.
    EXPECT_EQ(b->core.preccNextRecord, nullptr);
}

TEST_F(ContainerTest, RefusedInsertionsAndRemovalsChangeNothing) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    HWND other = makeContainer(320, 0, 0, VCV_NAME, 2);
    TitledRecord* a = add(c, "a");
    TitledRecord* stranger = add(other, "stranger");
    // The same record, order and parent as a valid insertion would use; the refusal comes only
    // from a being in c already.
    VellRecordInsert again{sizeof again, VCMA_END, nullptr, VCMA_TOP, 1, TRUE};
    EXPECT_EQ(VellSendMsg(c, VCM_INSERTRECORD, MPARAM(&a->core), MPARAM(&again)), 0u) << "a record is in a container once";
    VellRecordInsert afterStranger{sizeof afterStranger, &stranger->core, nullptr, VCMA_TOP, 1, TRUE};
    auto* fresh = reinterpret_cast<VellRecordCore*>(VellSendMsg(c, VCM_ALLOCRECORD, 0, 1));
    EXPECT_EQ(VellSendMsg(c, VCM_INSERTRECORD, MPARAM(fresh), MPARAM(&afterStranger)), 0u) << "order record elsewhere";
    VellRecordCore* rm[] = {&stranger->core};
    // A refusal needs its own value: 0 is a proper reply when the last record is taken out, so it
    // could not tell failure from an emptied container.
    EXPECT_EQ(VellSendMsg(c, VCM_REMOVERECORD, MPARAM(rm), VellMpFromShorts(1, 0)), MRESULT(-1));
    VellRecordCore* inUse[] = {&a->core};
    EXPECT_FALSE(VellSendMsg(c, VCM_FREERECORD, MPARAM(inUse), 1)) << "an inserted record is not freed";
    // Both containers are read back, since a half-done insertion or removal could damage either
    // one while still replying with failure.
    EXPECT_EQ(titles(c), std::vector<std::string>{"a"});
    EXPECT_EQ(titles(other), std::vector<std::string>{"stranger"});
}

TEST_F(ContainerTest, ASharedRecordKeepsItsEmphasisPerContainerAndTheInfoQueryFailsElsewhere) {
    HWND c1 = makeContainer(0, 0, 0, VCV_NAME, 1);
    HWND c2 = makeContainer(320, 0, 0, VCV_NAME, 2);
    HWND c3 = makeContainer(320, 0, 0, VCV_NAME, 3);
    // r is allocated and inserted by c1; the insertion into c2 below reuses the same record and
    // allocates nothing.
    TitledRecord* r = add(c1, "shared");
    VellRecordInsert ins{sizeof ins, VCMA_END, nullptr, VCMA_TOP, 1, TRUE};
    ASSERT_EQ(VellSendMsg(c2, VCM_INSERTRECORD, MPARAM(&r->core), MPARAM(&ins)), 1u);
    VellSendMsg(c1, VCM_SETRECORDEMPHASIS, MPARAM(&r->core), VellMpFromShorts(TRUE, VCRA_INUSE));
    VellSendMsg(c2, VCM_SETRECORDEMPHASIS, MPARAM(&r->core), VellMpFromShorts(TRUE, VCRA_SELECTED));
    VellRecordCore* q[] = {&r->core};
    // The record has one flRecordAttr for both containers. The query writes the asking container's
    // emphasis into it, so the value holds only until another container is asked: first in-use for
    // c1, then selected for c2.
    ASSERT_TRUE(VellSendMsg(c1, VCM_QUERYRECORDINFO, MPARAM(q), 1));
    EXPECT_EQ(r->core.flRecordAttr, ULONG(VCRA_INUSE));
    ASSERT_TRUE(VellSendMsg(c2, VCM_QUERYRECORDINFO, MPARAM(q), 1));
    EXPECT_EQ(r->core.flRecordAttr, ULONG(VCRA_SELECTED));
    // c3 never received the record, so it has no emphasis to report and the query fails.
    EXPECT_FALSE(VellSendMsg(c3, VCM_QUERYRECORDINFO, MPARAM(q), 1));
    // Removed from its allocator it stays in the other container, and is freed only when in none.
    EXPECT_EQ(VellSendMsg(c1, VCM_REMOVERECORD, MPARAM(q), VellMpFromShorts(1, 0)), 0u);
    // c1 no longer holds the record but c2 does, so freeing it here would leave c2 with a dangling
    // pointer.
    EXPECT_FALSE(VellSendMsg(c1, VCM_FREERECORD, MPARAM(q), 1));
    EXPECT_EQ(titles(c2), std::vector<std::string>{"shared"});
    EXPECT_EQ(VellSendMsg(c2, VCM_REMOVERECORD, MPARAM(q), VellMpFromShorts(1, 0)), 0u);
    // The allocator frees the record although c2 was the last to hold it. This must come after
    // both removals.
    EXPECT_TRUE(VellSendMsg(c1, VCM_FREERECORD, MPARAM(q), 1));
}

TEST_F(ContainerTest, ClicksWithKeysMakeTheExtendedSelectionAndNotifyEachChange) {
    HWND c = makeContainer(0, 0, VCCS_EXTENDEDSEL, VCV_NAME, 1);
    std::vector<TitledRecord*> r;
    for (const char* t : {"r0", "r1", "r2", "r3", "r4"})
        r.push_back(add(c, t));
    // Each step starts from the selection and anchor left by the one before. Ctrl on r0 puts the
    // anchor at 0, so Shift on r2 gives 0 to 2 and drops r3; Shift on r4 still counts from 0 and
    // gives 0 to 4. Reordering the rows changes the expected lists.
    struct Step {
        const char* name;
        int record;
        ULONG keys;
        std::vector<std::string> selected;
    } steps[] = {
        {"a click selects one", 1, 0, {"r1"}},
        {"a click elsewhere moves it", 3, 0, {"r3"}},
        {"Ctrl adds and sets the anchor", 0, VKF_CTRL, {"r0", "r3"}},
        {"Shift selects the range from the anchor alone", 2, VKF_SHIFT, {"r0", "r1", "r2"}},
        {"Shift moves the range's end", 4, VKF_SHIFT, {"r0", "r1", "r2", "r3", "r4"}},
        {"Ctrl takes one away", 3, VKF_CTRL, {"r0", "r1", "r2", "r4"}},
        {"a plain click on a selected record keeps only it", 2, 0, {"r2"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared for each step, so the check for a non-empty list below cannot be met by notices
        // of an earlier click.
        notices().clear();
        click(c, &r[s.record]->core, s.keys);
        EXPECT_EQ(withEmphasis(c, VCRA_SELECTED), s.selected);
        // The cursor goes to the clicked record even when Ctrl has just deselected it, as with r3
        // in the sixth step.
        EXPECT_EQ(withEmphasis(c, VCRA_CURSORED), std::vector<std::string>{r[s.record]->title});
        // Every change of selection was told, record by record.
        for (const Notice& n : noticesOf(VCN_EMPHASIS)) EXPECT_EQ(n.cnr, c);
        EXPECT_FALSE(noticesOf(VCN_EMPHASIS).empty());
    }
    // Keys move the cursor; Shift extends from the anchor.
    VellInputKeyStroke(c, VVK_HOME, 0, 0);
    // Home without Shift selects as a plain click does: r2 is dropped, r0 is selected alone and
    // becomes the anchor for the next key.
    EXPECT_EQ(withEmphasis(c, VCRA_SELECTED), std::vector<std::string>{"r0"});
    // Down moves the cursor from r0 to r1, and Shift selects from the anchor r0 to it.
    VellInputKeyStroke(c, VVK_DOWN, 0, VKC_SHIFT);
    EXPECT_EQ(withEmphasis(c, VCRA_SELECTED), (std::vector<std::string>{"r0", "r1"}));
}

TEST_F(ContainerTest, InUseAndSourceEmphasisAreKeptAndOnlyInUseIsNotified) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    TitledRecord* a = add(c, "a");
    TitledRecord* b = add(c, "b");
    // Start from an empty list, so the exact counts below cover only the emphasis messages sent
    // here.
    notices().clear();
    EXPECT_TRUE(VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&b->core), VellMpFromShorts(TRUE, VCRA_INUSE)));
    ASSERT_EQ(noticesOf(VCN_EMPHASIS).size(), 1u);
    EXPECT_EQ(noticesOf(VCN_EMPHASIS)[0].record, &b->core);
    EXPECT_EQ(noticesOf(VCN_EMPHASIS)[0].emphasis, ULONG(VCRA_INUSE));
    // The search starts at the first record and passes over a, which lacks the bit.
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE), MPARAM(&b->core));
    // Setting what is already set tells nobody.
    VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&b->core), VellMpFromShorts(TRUE, VCRA_INUSE));
    EXPECT_EQ(noticesOf(VCN_EMPHASIS).size(), 1u);
    // Source emphasis, on a record and on the container as a whole, is drawn but not notified.
    EXPECT_TRUE(VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&a->core), VellMpFromShorts(TRUE, VCRA_SOURCE)));
    // A null record means the container itself, so the list of records with source emphasis below
    // still holds only a.
    EXPECT_TRUE(VellSendMsg(c, VCM_SETRECORDEMPHASIS, 0, VellMpFromShorts(TRUE, VCRA_SOURCE)));
    EXPECT_EQ(withEmphasis(c, VCRA_SOURCE), std::vector<std::string>{"a"});
    EXPECT_EQ(noticesOf(VCN_EMPHASIS).size(), 1u);
    // Taking in-use away is notified with the same bit; the record's header shows its state.
    VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&b->core), VellMpFromShorts(FALSE, VCRA_INUSE));
    ASSERT_EQ(noticesOf(VCN_EMPHASIS).size(), 2u);
    // Read straight from the record, with no info query after the change: the container that
    // allocated it keeps the field current by itself.
    EXPECT_EQ(b->core.flRecordAttr & VCRA_INUSE, 0u);
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE), 0u);
}

// A subclass that freezes source emphasis while its guard is up, and records what it saw.
VellWndProc g_cnrProc = nullptr;
// While true, source emphasis is swallowed; the test switches it off to show that the same message
// then gets through.
bool g_guard = true;
std::vector<ULONG> g_seenEmphasis;
// The high half of mp2 is the emphasis bit, the low half says on or off. Bits are recorded before
// the guard decides, so swallowed messages are seen too. Returning TRUE without passing the
// message on reports success while the container's state stays as it was. The rest goes to
// g_cnrProc, which must hold the replaced procedure by then.
MRESULT guardedProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VCM_SETRECORDEMPHASIS) {
        g_seenEmphasis.push_back(VellMpHiShort(mp2));
        if (VellMpHiShort(mp2) == VCRA_SOURCE && g_guard) return TRUE;
    }
    return VellCallProc(g_cnrProc, h, msg, mp1, mp2);
}

TEST_F(ContainerTest, ASubclassInterceptsSetRecordEmphasisAlsoWhenTheUserClicks) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    TitledRecord* a = add(c, "a");
    g_seenEmphasis.clear();
    g_guard = true;
    // The replaced procedure is kept because guardedProc hands on to it what it does not swallow;
    // without it the container would stop working.
    g_cnrProc = VellSubclassWindow(c, guardedProc);
    VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&a->core), VellMpFromShorts(TRUE, VCRA_SOURCE));
    EXPECT_TRUE(withEmphasis(c, VCRA_SOURCE).empty()) << "the guard ate it";
    g_guard = false;
    VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&a->core), VellMpFromShorts(TRUE, VCRA_SOURCE));
    EXPECT_EQ(withEmphasis(c, VCRA_SOURCE), std::vector<std::string>{"a"});
    // The container's own selection goes through the same message, so the subclass sees it.
    g_seenEmphasis.clear();
    click(c, &a->core);
    // The click may set other emphasis as well, so the test looks for the selected bit among those
    // seen and does not compare the whole list.
    EXPECT_NE(std::find(g_seenEmphasis.begin(), g_seenEmphasis.end(), ULONG(VCRA_SELECTED)), g_seenEmphasis.end());
    EXPECT_EQ(withEmphasis(c, VCRA_SELECTED), std::vector<std::string>{"a"});
}

TEST_F(ContainerTest, DoubleClickContextMenuAndHelpNameTheRecordOrNone) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    TitledRecord* a = add(c, "a");
    VellPoint p = centre(c, &a->core);
    VellInputDoubleClick(c, VINPUT_BUTTON1, p.x, p.y, 0);
    // This point lies away from the only record, so the notice is still sent but carries a null
    // record.
    VellInputDoubleClick(c, VINPUT_BUTTON1, 200, 340, 0);
    ASSERT_EQ(noticesOf(VCN_ENTER).size(), 2u);
    EXPECT_EQ(noticesOf(VCN_ENTER)[0].record, &a->core);
    EXPECT_EQ(noticesOf(VCN_ENTER)[1].record, nullptr);
    // The same two points as for the double clicks: first on the record, then on empty space.
    VellSendMsg(c, VM_CONTEXTMENU, VellMpFromPoint(p.x, p.y), FALSE);
    VellSendMsg(c, VM_CONTEXTMENU, VellMpFromPoint(200, 340), FALSE);
    ASSERT_EQ(noticesOf(VCN_CONTEXTMENU).size(), 2u);
    EXPECT_EQ(noticesOf(VCN_CONTEXTMENU)[0].record, &a->core);
    EXPECT_EQ(noticesOf(VCN_CONTEXTMENU)[1].record, nullptr);
    VellInputKeyStroke(c, VVK_F1, 0, 0);
    ASSERT_EQ(noticesOf(VCN_HELP).size(), 1u);
    EXPECT_EQ(noticesOf(VCN_HELP)[0].record, &a->core); // the cursored record after the click
}

// Negating strcmp reverses the order: for "b" against "c" strcmp is negative, the result positive,
// and "c" comes first. It reads pszIcon, so records given to it need that string set.
LONG byTitleDescending(const VellRecordCore* a, const VellRecordCore* b, void*) {
    return -std::strcmp(a->pszIcon, b->pszIcon);
}

TEST_F(ContainerTest, SortUsesTheCallersComparisonAndAttributesAreOneWord) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    for (const char* t : {"b", "c", "a"})
        add(c, t);
    // The comparison travels as a function pointer in mp1, so its signature must match what the
    // container calls.
    EXPECT_TRUE(VellSendMsg(c, VCM_SORTRECORD, MPARAM(byTitleDescending), 0));
    EXPECT_EQ(titles(c), (std::vector<std::string>{"c", "b", "a"}));
    VellCnrInfo set{sizeof set, "Groups", VCV_NAME | VCV_MINI | VCA_CONTAINERTITLE | VCA_TITLESEPARATOR | VCA_TITLEREADONLY, 0};
    // The flags in mp2 say which fields of the structure to take, here the title and the attribute
    // word.
    EXPECT_TRUE(VellSendMsg(c, VCM_SETCNRINFO, MPARAM(&set), VCMA_CNRTITLE | VCMA_FLWINDOWATTR));
    VellCnrInfo got{};
    EXPECT_EQ(VellSendMsg(c, VCM_QUERYCNRINFO, MPARAM(&got), sizeof got), sizeof got);
    // View bits and title bits share one word, so comparing it whole shows that neither group was
    // lost when the other was set.
    EXPECT_EQ(got.flWindowAttr, set.flWindowAttr);
    EXPECT_STREQ(got.pszCnrTitle, "Groups");
    EXPECT_EQ(got.cRecords, 3u);
}

// Owner drawing: the owner paints the text of "mine" itself and declines everything else.
TEST_F(ContainerTest, OwnerDrawingIsAskedPerPartAndADeclinedPartIsDrawnByTheContainer) {
    HWND c = makeContainer(0, 0, 0, VCV_NAME | VCA_OWNERDRAW | VCA_DRAWICON, 1);
    TitledRecord* mine = add(c, "mine");
    TitledRecord* theirs = add(c, "theirs");
    std::vector<std::pair<VellRecordCore*, ULONG>> asked;
    // The owner is asked while the container paints. A true reply means the part is done and the
    // container leaves it alone; false hands it back to be drawn in the normal way.
    owner().onDrawItem = [&](VellOwnerItem* item) -> MRESULT {
        asked.emplace_back(item->hItem->pRecord, item->idItem);
        EXPECT_EQ(item->hwnd, c);
        EXPECT_EQ(item->hItem->pFieldInfo, nullptr);
        // Accepting and drawing nothing leaves the text of "mine" blank.
        return item->hItem->pRecord == &mine->core && item->idItem == VCMA_TEXT;
    };
    QWidget* view = vell::ws::peerOf(c);
    ASSERT_NE(view, nullptr);
    // grab() renders the widget before it returns, so asked is complete from here on and the
    // picture matches those replies.
    QImage shot = view->grab().toImage();
    for (VellRecordCore* r : {&mine->core, &theirs->core}) {
        // Looked up, not counted, because painting may ask for a part more than once or in another
        // order.
        EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(r, ULONG(VCMA_TEXT))), asked.end());
        EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(r, ULONG(VCMA_ICON))), asked.end());
    }
    // The declined text was drawn (dark pixels in its row), the accepted one was not.
    auto inkIn = [&](VellRecordCore* r) {
        // Counts dark pixels in the record's rectangle, with the right and bottom edges left out.
        // A grey value under 128 counts as ink, so pale backgrounds and faint edges of letters do
        // not.
        VellRect rc = rectOf(c, r);
        int dark = 0;
        for (int y = rc.yTop; y < rc.yBottom; ++y)
            for (int x = rc.xLeft; x < rc.xRight; ++x)
                if (qGray(shot.pixel(x, y)) < 128) ++dark;
        return dark;
    };
    // Exactly 0 also requires that the icon part, declined for both records, leaves nothing dark
    // here; the ink of "theirs" is therefore its text.
    EXPECT_EQ(inkIn(&mine->core), 0);
    EXPECT_GT(inkIn(&theirs->core), 0);
}

VellWndProc g_bgProc = nullptr;
// Paints the background in place of the container and answers TRUE so that the container does not
// paint over it. Other messages go on to the procedure that was replaced.
MRESULT greenBackgroundProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VCM_PAINTBACKGROUND) {
        auto* ob = reinterpret_cast<VellOwnerBackground*>(mp1);
        QPainter* p = ob->hps->painter;
        // QRect takes a width and a height, while the rectangle holds edges: left 10 and right 110
        // become a width of 100.
        p->fillRect(QRect(ob->rclBackground.xLeft, ob->rclBackground.yTop, ob->rclBackground.xRight - ob->rclBackground.xLeft,
                          ob->rclBackground.yBottom - ob->rclBackground.yTop),
                    Qt::green);
        return TRUE;
    }
    return VellCallProc(g_bgProc, h, msg, mp1, mp2);
}

TEST_F(ContainerTest, TheOwnerPaintedBackgroundGoesToTheContainersOwnChain) {
    HWND plain = makeContainer(0, 0, 0, VCV_NAME | VCA_OWNERPAINTBACKGROUND, 1);
    HWND painted = makeContainer(320, 0, 0, VCV_NAME | VCA_OWNERPAINTBACKGROUND, 2);
    // Both containers have the owner-painted style; only this one has a procedure that answers, so
    // the style alone cannot explain a green result.
    g_bgProc = VellSubclassWindow(painted, greenBackgroundProc);
    QImage a = vell::ws::peerOf(plain)->grab().toImage();
    QImage b = vell::ws::peerOf(painted)->grab().toImage();
    // No records were added, so this point shows nothing but background.
    EXPECT_NE(a.pixelColor(150, 300), QColor(Qt::green)) << "declined: the container's own background";
    EXPECT_EQ(b.pixelColor(150, 300), QColor(Qt::green));
}

TEST_F(ContainerTest, DirectEditingAsksForRoomAndStoresTheNewTextOnlyWhenGiven) {
    VellClassInfo entry;
    // Direct editing opens an entry field, so without that window class there is nothing to test.
    if (!VellQueryClassInfo(VC_ENTRYFIELD, &entry)) GTEST_SKIP() << "no entry field class yet";
    HWND c = makeContainer(0, 0, 0, VCV_NAME, 1);
    TitledRecord* r = add(c, "Old");
    struct Case {
        const char* name;
        BOOL giveRoom;
        bool byEsc;
        const char* after;
    } cases[] = {
        {"room given: stored", TRUE, false, "Renamed"},
        {"room refused: kept", FALSE, false, "Old"},
        {"Esc: no room asked", TRUE, true, "Old"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The first case leaves "Renamed" in the record. Resetting it lets the two "kept" cases
        // prove that the old text survived.
        std::strcpy(r->title, "Old");
        notices().clear();
        // The answer to the request for room decides whether the text is stored: TRUE accepts, 0
        // refuses. Other notices get 0.
        owner().onControl = [&](HWND, USHORT code, MPARAM) -> MRESULT { return code == VCN_REALLOCPSZ ? k.giveRoom : 0; };
        VellCnrEditData ed{sizeof ed, c, &r->core, nullptr, nullptr, 0, 17920};
        ASSERT_TRUE(VellSendMsg(c, VCM_OPENEDIT, MPARAM(&ed), 0));
        HWND field = VellWindowFromId(c, VCID_EDIT);
        ASSERT_NE(field, 0u);
        // The field opens with the record's present text, "Old", which is 3 bytes long.
        EXPECT_EQ(VellQueryWindowTextLength(field), 3u);
        VellSetWindowText(field, "Renamed");
        // Esc is typed into the field and abandons the edit, while the close message goes to the
        // container and tries to store the text.
        if (k.byEsc)
            VellInputKeyStroke(field, VVK_ESC, 0, 0);
        else
            EXPECT_TRUE(VellSendMsg(c, VCM_CLOSEEDIT, 0, 0));
        // The field is gone after each of the three endings, including a refusal, so the next pass
        // can open a new one.
        EXPECT_EQ(VellWindowFromId(c, VCID_EDIT), 0u);
        ASSERT_EQ(noticesOf(VCN_BEGINEDIT).size(), 1u);
        // The end of editing is told once even when nothing was stored, so an owner can pair it
        // with the beginning.
        ASSERT_EQ(noticesOf(VCN_ENDEDIT).size(), 1u);
        auto realloc = noticesOf(VCN_REALLOCPSZ);
        ASSERT_EQ(realloc.size(), k.byEsc ? 0u : 1u);
        if (!k.byEsc) {
            // "Renamed" has 7 characters, and the terminating zero makes 8; an owner that reserved
            // only 7 would be one byte short.
            EXPECT_EQ(realloc[0].cbText, 8u) << "the new text's size with its zero";
        }
        EXPECT_STREQ(r->title, k.after);
    }
}

} // namespace

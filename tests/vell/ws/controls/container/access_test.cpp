// The container without a mouse and through assistive technology: the keys that move the cursor,
// edit, open the pop-up menu; the list, items, states, descriptions and change events Qt's
// accessibility (AT-SPI on a desktop) reads from the peer.
#include <QAccessible>
#include <QWidget>

#include "host/ws/input.h"
#include "vell/ws/controls/container/accessible.h"
#include "vell/ws/controls/container/container_fixture.h"
#include "vell/ws/peer.h"

using namespace cnrtest;

namespace {

// Holds a focused container of forty records, where recs[i] is titled "record i" and starts at
// position i. Removing a record from the container does not change recs, so positions and indexes
// part from then on.
class ContainerAccess : public ContainerTest {
  protected:
    void SetUp() override {
        ContainerTest::SetUp();
        c = makeContainer(0, 0, 0, VCV_NAME, 1);
        for (int i = 0; i < 40; ++i) recs.push_back(add(c, ("record " + std::to_string(i)).c_str()));
        VellCnrInfo info{sizeof(VellCnrInfo), "Things", VCV_NAME | VCA_CONTAINERTITLE, 0};
        VellSendMsg(c, VCM_SETCNRINFO, MPARAM(&info), VCMA_CNRTITLE | VCMA_FLWINDOWATTR);
        VellInputFocus(c);
        // The condition is never true, so only the time limit ends this run of the Qt loop.
        vtest::runQtUntil([] { return false; }, 100); // laid out
    }
    void TearDown() override {
        // The observer is cleared first so that changes made while the windows are torn down do
        // not reach this test's log.
        vell::ws::cnr::observeAnnouncements(nullptr);
        ContainerTest::TearDown();
    }
    VellRecordCore* cursor() const {
        return reinterpret_cast<VellRecordCore*>(VellSendMsg(c, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_CURSORED));
    }
    // Gives -1 when the cursor is on none of recs, which lies below every lowest bound in the key
    // cases.
    int cursorIndex() const {
        for (size_t i = 0; i < recs.size(); ++i)
            if (&recs[i]->core == cursor()) return int(i);
        return -1;
    }
    void cursorTo(int i) { VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&recs[size_t(i)]->core), VellMpFromShorts(TRUE, VCRA_CURSORED)); }
    QAccessibleInterface* list() const { return QAccessible::queryAccessibleInterface(vell::ws::peerOf(c)); }

    HWND c = 0;
    std::vector<TitledRecord*> recs;
};

TEST_F(ContainerAccess, ArrowHomeEndAndPageKeysMoveTheCursorAndTheSelection) {
    // A page is what the pane shows: more than one record, fewer than all forty.
    struct Case {
        const char* name;
        int from;
        USHORT vkey;
        // Page moves have a range because the page depends on the layout: 5 to 30 records, so 5 to
        // 30 down from 0 and 9 to 34 up from 39. The stopping cases start closer to the end than
        // the smallest page, as 35 + 5 is already past 39.
        int lowest, highest; // where the cursor may land
    } cases[] = {
        {"Down", 3, VVK_DOWN, 4, 4},
        {"Up", 3, VVK_UP, 2, 2},
        {"Up at the top stays", 0, VVK_UP, 0, 0},
        {"Home", 20, VVK_HOME, 0, 0},
        {"End", 2, VVK_END, 39, 39},
        {"Page Down moves a screenful", 0, VVK_PAGEDOWN, 5, 30},
        {"Page Down stops at the last", 35, VVK_PAGEDOWN, 39, 39},
        {"Page Up moves a screenful", 39, VVK_PAGEUP, 9, 34},
        {"Page Up stops at the first", 2, VVK_PAGEUP, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cursorTo(k.from);
        VellInputKeyStroke(c, k.vkey, 0, 0);
        int at = cursorIndex();
        EXPECT_GE(at, k.lowest);
        EXPECT_LE(at, k.highest);
        // The cases share one container, so this also shows that the old selection goes: Down from
        // 3 leaves record 4 selected, and Up from 3 must then leave only record 2.
        EXPECT_EQ(withEmphasis(c, VCRA_SELECTED), std::vector<std::string>{"record " + std::to_string(at)});
    }
}

TEST_F(ContainerAccess, F2EditsTheCursoredRecordAndTheMenuKeysAskForItsPopUpMenu) {
    cursorTo(5);
    notices().clear();
    // Function keys are numbered on from VVK_F1, so + 1 is F2 and + 9 below is F10.
    VellInputKeyStroke(c, VVK_F1 + 1, 0, 0);
    ASSERT_EQ(noticesOf(VCN_BEGINEDIT).size(), 1u);
    EXPECT_EQ(noticesOf(VCN_BEGINEDIT)[0].record, &recs[5]->core);
    EXPECT_NE(VellWindowFromId(c, VCID_EDIT), 0u);
    // Ends the edit so that the menu keys below meet a container with no edit field open.
    VellSendMsg(c, VCM_CLOSEEDIT, 0, 0);

    struct Case {
        const char* name;
        USHORT vkey;
        ULONG keys;
        bool menu;
    } cases[] = {
        {"Shift+F10", VVK_F1 + 9, VKC_SHIFT, true},
        {"the context-menu key", VVK_MENU, 0, true},
        {"F10 alone", VVK_F1 + 9, 0, false},
        {"Ctrl+Shift+F10", VVK_F1 + 9, VKC_SHIFT | VKC_CTRL, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        notices().clear();
        VellInputKeyStroke(c, k.vkey, 0, k.keys);
        auto menus = noticesOf(VCN_CONTEXTMENU);
        ASSERT_EQ(menus.size(), k.menu ? 1u : 0u);
        if (k.menu) {
            EXPECT_EQ(menus[0].record, &recs[5]->core) << "the cursored record's menu";
        }
    }
}

TEST_F(ContainerAccess, TheListNamesItsRecordsInOrderWithTheirStates) {
    QAccessibleInterface* l = list();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->role(), QAccessible::List);
    EXPECT_EQ(l->text(QAccessible::Name), "Things");
    ASSERT_EQ(l->childCount(), 40);
    for (int i : {0, 17, 39}) EXPECT_EQ(l->child(i)->text(QAccessible::Name), QString("record %1").arg(i));
    EXPECT_EQ(l->indexOfChild(l->child(17)), 17);
    EXPECT_EQ(l->child(17)->role(), QAccessible::ListItem);
    EXPECT_EQ(l->child(17)->parent(), l);

    VellInputKeyStroke(c, VVK_HOME, 0, 0);
    VellInputKeyStroke(c, VVK_DOWN, 0, 0);
    QAccessibleInterface* second = l->child(1);
    EXPECT_TRUE(second->state().selected);
    EXPECT_TRUE(second->state().focused);
    EXPECT_FALSE(l->child(0)->state().selected);
    EXPECT_EQ(l->focusChild(), second);
    // The item's place on the screen is the record's.
    VellRect r = rectOf(c, &recs[1]->core);
    QWidget* peer = vell::ws::peerOf(c);
    // rectOf gives the record's place within the peer, while accessibility uses screen
    // coordinates, so the corner is mapped before it is compared.
    EXPECT_EQ(second->rect().topLeft(), peer->mapToGlobal(QPoint(r.xLeft, r.yTop)));
    EXPECT_EQ(l->childAt(second->rect().center().x(), second->rect().center().y()), second);

    // A record that leaves the container leaves the list; its item is no longer valid.
    VellRecordCore* gone[] = {&recs[1]->core};
    // Children are found by position: once record 1 is gone, record 2 moves up to index 1. The
    // pointer second is not used after this.
    VellSendMsg(c, VCM_REMOVERECORD, MPARAM(gone), VellMpFromShorts(1, 0));
    EXPECT_EQ(l->childCount(), 39);
    EXPECT_EQ(l->child(1)->text(QAccessible::Name), "record 2");
}

TEST_F(ContainerAccess, TheDescriptionIsTheOwnersThenInUse) {
    owner().onControl = [](HWND, USHORT code, MPARAM data) -> MRESULT {
        if (code != VCN_QUERYDESCRIPTION) return 0;
        auto* d = reinterpret_cast<VellCnrDescription*>(data);
        if (std::string(d->pRecord->pszIcon) == "record 0") return FALSE;
        std::snprintf(d->pszText, d->cbText, "%s", "3 objects");
        return TRUE;
    };
    // Records 0 and 1 are in use and the owner describes all but record 0, so the cases cover
    // "open" alone, both parts joined, and the owner's text alone.
    VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&recs[0]->core), VellMpFromShorts(TRUE, VCRA_INUSE));
    VellSendMsg(c, VCM_SETRECORDEMPHASIS, MPARAM(&recs[1]->core), VellMpFromShorts(TRUE, VCRA_INUSE));
    QAccessibleInterface* l = list();
    struct Case {
        int record;
        const char* said;
    } cases[] = {{0, "open"}, {1, "3 objects, open"}, {2, "3 objects"}};
    for (const Case& k : cases)
        EXPECT_EQ(l->child(k.record)->text(QAccessible::Description).toStdString(), k.said) << k.record;
}

// What a listening client is told: every change of the records it can see.
std::vector<std::pair<QAccessible::Event, QString>>& events() {
    // The observer is a plain function with no context argument, so its log lives in a static and
    // carries over between tests until it is cleared.
    static std::vector<std::pair<QAccessible::Event, QString>> e;
    return e;
}

// Copies the name while the event is delivered, because the item may be renamed or gone by the
// time a test looks. An event without an interface is logged with an empty name.
void record(QAccessibleEvent* ev) {
    QAccessibleInterface* iface = ev->accessibleInterface();
    events().emplace_back(ev->type(), iface ? iface->text(QAccessible::Name) : QString());
}

// Searches everything logged since the last clear; order and repeats do not matter.
bool told(QAccessible::Event type, const QString& name) {
    for (auto& [t, n] : events())
        if (t == type && n == name) return true;
    return false;
}

TEST_F(ContainerAccess, ChangesAreAnnouncedToAListeningClient) {
    QAccessibleInterface* l = list();
    ASSERT_NE(l, nullptr);
    vell::ws::cnr::observeAnnouncements(record);
    for (int i = 0; i < 3; ++i) l->child(i)->text(QAccessible::Name); // a client read them
    events().clear();

    VellInputKeyStroke(c, VVK_HOME, 0, 0);
    VellInputKeyStroke(c, VVK_DOWN, 0, 0);
    EXPECT_TRUE(told(QAccessible::Focus, "record 1"));
    EXPECT_TRUE(told(QAccessible::StateChanged, "record 1"));

    // Changing the buffer is not enough: the container learns of the new title from the invalidate
    // message, and the event must already carry the new name.
    std::strcpy(recs[2]->title, "renamed");
    VellRecordCore* edited[] = {&recs[2]->core};
    VellSendMsg(c, VCM_INVALIDATERECORD, MPARAM(edited), VellMpFromShorts(1, VCMA_TEXTCHANGED));
    EXPECT_TRUE(told(QAccessible::NameChanged, "renamed"));

    TitledRecord* fresh = add(c, "fresh", &recs[0]->core);
    EXPECT_TRUE(told(QAccessible::ObjectCreated, "fresh"));
    VellRecordCore* gone[] = {&fresh->core};
    // The expected event carries the title, so the item must still answer with its name while its
    // removal is announced.
    VellSendMsg(c, VCM_REMOVERECORD, MPARAM(gone), VellMpFromShorts(1, VCMA_FREE));
    EXPECT_TRUE(told(QAccessible::ObjectDestroyed, "fresh"));
}

} // namespace

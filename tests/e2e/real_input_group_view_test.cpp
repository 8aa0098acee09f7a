// The Group View with a real mouse: records opened by a double-click, groups and members put in
// order by dragging them, members dropped on a group with the keys that choose the operation.
#include <X11/keysym.h>

#include <QImage>
#include <algorithm>
#include <filesystem>

#include "host/client.h"
#include "real_input_fixture.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

class GroupViewByMouse : public OnTheDisplay {
  protected:
    int firstDisplay() const override { return 250; }
    void SetUp() override {
        OnTheDisplay::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(setup("NEWGROUP=Work;"));
        ASSERT_TRUE(setup("NEWGROUP=Play;"));
        for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"}) fileInVantrel(f, "Work");
        openGroupView();
    }
    void fileInVantrel(const std::string& title, const std::string& group) {
        createInFolder(title, "INGROUP=" + group + ";");
    }
    // Shows a group as a person does: a double-click on its record.
    void display(const std::string& group) {
        AtspiNode record = item(groupPane, QString::fromStdString(group));
        ASSERT_TRUE(record.valid()) << group;
        doubleClickOn(record);
        std::vector<std::string> members = memberTitles(group);
        ASSERT_TRUE(waitUntil([&] {
            return client->name(contentsPane) == QString::fromStdString("Contents of " + group) &&
                   names(contentsPane) == members;
        })) << "a double-click on " << group << " did not show its " << ::testing::PrintToString(members) << ": "
            << client->name(contentsPane).toStdString() << " " << ::testing::PrintToString(names(contentsPane));
    }
    // Where a moved entry lands: the order after taking entry from and putting it after the
    // entry at index after (-1: first), as a drop between records does.
    static std::vector<std::string> moved(std::vector<std::string> v, size_t from, int after) {
        std::string what = v[from];
        std::string anchor = after >= 0 ? v[size_t(after)] : "";
        v.erase(v.begin() + long(from));
        auto at = after >= 0 ? std::find(v.begin(), v.end(), anchor) + 1 : v.begin();
        v.insert(at, what);
        return v;
    }
};

TEST_F(GroupViewByMouse, DraggingAGroupBetweenTwoRecordsPutsItThereAndPlacesThatChangeNothingAreRefused) {
    std::vector<std::string> order = groupTitles();
    ASSERT_GE(order.size(), 6u);
    const size_t last = order.size() - 1;
    struct Case {
        const char* name;
        size_t from;   // index of the dragged group in the order before the case
        size_t onto;   // index of the record the pointer ends on
        double dy;     // where on that record: -0.4 its upper edge (before it), 0.4 its lower (after it)
        int after;     // the index the group lands after (-1: first); -2 refused (the order stays)
    } cases[] = {
        {"to the first place", 2, 0, -0.4, -1},
        {"to the last place", 0, last, 0.4, int(last)},
        {"one place up", 3, 2, -0.4, 1},
        {"onto its own lower edge: refused", 1, 1, 0.4, -2},
        {"right after the record before it: refused", 3, 2, 0.4, -2},
        {"onto the middle of another group: refused", 1, 3, 0.0, -2},
        {"one place down", 1, 2, 0.4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected = c.after == -2 ? order : moved(order, c.from, c.after);
        AtspiNode from = item(groupPane, QString::fromStdString(order[c.from]));
        AtspiNode onto = item(groupPane, QString::fromStdString(order[c.onto]));
        dragOnto(from, onto, kNoMods, c.dy);
        // Stored (vantrel-groups) and shown (the screen reader's list) alike.
        EXPECT_TRUE(waitUntil([&] { return groupTitles() == expected && names(groupPane) == expected; }))
            << "stored " << ::testing::PrintToString(groupTitles()) << " shown "
            << ::testing::PrintToString(names(groupPane)) << " expected " << ::testing::PrintToString(expected);
        order = groupTitles();
    }
}

TEST_F(GroupViewByMouse, AGroupDragShowsWhereItWillLand) {
    std::vector<std::string> order = groupTitles();
    int x0, y0, x1, y1;
    ASSERT_TRUE(centre(item(groupPane, QString::fromStdString(order[4])), &x0, &y0));
    ASSERT_TRUE(centre(item(groupPane, QString::fromStdString(order[1])), &x1, &y1, 0, -0.4));
    input->dragTo(x0, y0, x1, y1);
    // The insertion mark: a line in the highlight colour across the pane above the record.
    int px, py, pw, ph;
    ASSERT_TRUE(client->extents(groupPane, px, py, pw, ph));
    QImage during;
    bool marked = waitUntil([&] {
        during = input->grabScreen();
        int run = 0;
        for (int y = y1 - 12; y < y1; ++y) {
            int n = 0;
            for (int x = px + 4; x < px + pw - 8; ++x) {
                QColor c = during.pixelColor(x, y);
                n += c.blue() > 150 && c.red() < 120;
            }
            run = std::max(run, n);
        }
        return run > pw / 2;
    }, 10000);
    input->drop();
    EXPECT_TRUE(marked) << "no insertion mark above " << order[1];
    std::vector<std::string> expected = moved(order, 4, 0);
    EXPECT_TRUE(waitUntil([&] { return names(groupPane) == expected; }))
        << ::testing::PrintToString(names(groupPane));
    TempDir shots("group-drag");
    during.save(QString::fromStdString(shots.path() + "/during.png"));
    keepShot(shots.path() + "/during.png", "groupview_drag_during.png");
    input->grabScreen().save(QString::fromStdString(shots.path() + "/after.png"));
    keepShot(shots.path() + "/after.png", "groupview_drag_after.png");
}

TEST_F(GroupViewByMouse, DraggingAMemberBetweenTwoOthersPutsItThere) {
    display("Work");
    std::vector<std::string> order = memberTitles("Work");
    ASSERT_EQ(order.size(), 4u);
    struct Case {
        const char* name;
        size_t from, onto;
        double dx; // -0.45 the left edge of the icon (before it), 0.45 its right edge (after it)
        int after; // as for groups; -2 refused
    } cases[] = {
        {"to the first place", 2, 0, -0.45, -1},
        {"to the last place", 0, 3, 0.45, 3},
        {"after the record before it: refused", 2, 1, 0.45, -2},
        {"one place right", 1, 2, 0.45, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected = c.after == -2 ? order : moved(order, c.from, c.after);
        dragOnto(item(contentsPane, QString::fromStdString(order[c.from])),
                 item(contentsPane, QString::fromStdString(order[c.onto])), kNoMods, 0, c.dx);
        EXPECT_TRUE(waitUntil([&] { return memberTitles("Work") == expected && names(contentsPane) == expected; }))
            << "stored " << ::testing::PrintToString(memberTitles("Work")) << " shown "
            << ::testing::PrintToString(names(contentsPane)) << " expected " << ::testing::PrintToString(expected);
        order = memberTitles("Work");
    }
}

TEST_F(GroupViewByMouse, AMemberDroppedOnAGroupRecordJoinsItAsTheKeysSay) {
    display("Work");
    struct Case {
        const char* name;
        const char* file;
        unsigned mods;
        bool staysInWork;      // still a member of the displayed group
        const char* inPlay;    // the title of the new member of Play
        const char* className; // its class
    } cases[] = {
        {"no key: joins, and stays where it was", "a.txt", kNoMods, true, "a.txt", "VellDataFile"},
        {"Shift: moves", "b.txt", kShiftMod, false, "b.txt", "VellDataFile"},
        {"Ctrl: a copy joins", "c.txt", kCtrlMod, true, "c.txt", "VellDataFile"},
        {"Ctrl+Shift: a shadow joins", "d.txt", kCtrlMod | kShiftMod, true, "d.txt", "VellShadow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = memberTitles("Play").size();
        dragOnto(item(contentsPane, c.file), item(groupPane, "Play"), c.mods);
        ASSERT_TRUE(waitUntil([&] { return memberTitles("Play").size() == before + 1; }))
            << ::testing::PrintToString(memberTitles("Play"));
        std::vector<std::string> work = memberTitles("Work");
        EXPECT_EQ(std::count(work.begin(), work.end(), c.file), c.staysInWork ? 1 : 0) << ::testing::PrintToString(work);
        std::vector<GroupLine> all = groups();
        auto play = std::find_if(all.begin(), all.end(), [](auto& g) { return g.title == "Play"; });
        ASSERT_NE(play, all.end());
        VellClientObjectInfo info;
        ASSERT_TRUE(VellClientQueryObject(play->members.back().c_str(), &info));
        EXPECT_EQ(info.className, std::string(c.className));
        // A copy or shadow is a new object, not the one dragged.
        std::vector<GroupLine> again = groups();
        bool same = std::any_of(again.begin(), again.end(), [&](auto& g) {
            return g.title == "Work" && std::find(g.members.begin(), g.members.end(), play->members.back()) != g.members.end();
        });
        EXPECT_EQ(same, c.mods == kNoMods) << "the member of Play is " << (same ? "" : "not ") << "the dragged one";
    }
}

} // namespace
} // namespace vtest

namespace vtest {
namespace {

TEST_F(GroupViewByMouse, TheSplitBarFollowsTheMouse) {
    int gx, gy, gw, gh, cx, cy, cw, ch;
    ASSERT_TRUE(client->extents(groupPane, gx, gy, gw, gh) && client->extents(contentsPane, cx, cy, cw, ch));
    int barX = (gx + gw + cx) / 2, barY = gy + gh / 2;
    struct Case {
        const char* name;
        int by; // pixels to the right
    } cases[] = {{"to the right", 120}, {"to the left", -60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = gw;
        input->drag(barX, barY, barX + c.by, barY);
        EXPECT_TRUE(waitUntil([&] {
            return client->extents(groupPane, gx, gy, gw, gh) && std::abs(gw - (before + c.by)) <= 4;
        }, 10000)) << "the group pane is " << gw << " wide, was " << before;
        ASSERT_TRUE(client->extents(contentsPane, cx, cy, cw, ch));
        EXPECT_GT(cx, gx + gw) << "the contents pane starts right of the group pane";
        barX = (gx + gw + cx) / 2;
    }
}

TEST_F(GroupViewByMouse, MouseButtonTwoAndTheMenuBarOpenTheMenusAndTheirItemsWork) {
    // Button 2 on the pane's background: the pane's menu; its item makes a group whose title
    // is edited in place at once.
    int bx, by;
    ASSERT_TRUE(background(groupPane, &bx, &by));
    size_t groupsBefore = groupTitles().size();
    input->click(bx, by, 3);
    AtspiNode menu = poppedUpMenu("Create group");
    ASSERT_TRUE(menu.valid()) << "no menu on the group pane's background";
    AtspiNode create = item(menu, "Create group", 5000);
    ASSERT_TRUE(create.valid()) << ::testing::PrintToString(names(menu));
    clickOn(create);
    ASSERT_TRUE(waitUntil([&] { return groupTitles().size() == groupsBefore + 1; })) << ::testing::PrintToString(groupTitles());
    input->type("Errands");
    input->key(XK_Return);
    EXPECT_TRUE(waitUntil([&] { return groupTitles().back() == "Errands"; })) << ::testing::PrintToString(groupTitles());

    // Button 2 on a record: the record's menu; Rename edits its title.
    input->click(0, 0); // nothing: the pointer leaves the menu's place
    ASSERT_NO_FATAL_FAILURE(clickOn(item(groupPane, "Play"), 3));
    menu = poppedUpMenu("Rename");
    ASSERT_TRUE(menu.valid()) << "no menu on a group record";
    AtspiNode rename = item(menu, "Rename", 5000);
    ASSERT_TRUE(rename.valid()) << ::testing::PrintToString(names(menu));
    clickOn(rename);
    input->key(XK_a, kCtrlMod);
    input->type("Leisure");
    input->key(XK_Return);
    EXPECT_TRUE(waitUntil([&] {
        auto t = groupTitles();
        return std::find(t.begin(), t.end(), "Leisure") != t.end() && std::find(t.begin(), t.end(), "Play") == t.end();
    })) << ::testing::PrintToString(groupTitles());

    // The menu bar by mouse: View, then Sort groups.
    AtspiNode bar = client->find(groupView, [&](const AtspiNode& n) { return client->role(n) == ATSPI_ROLE_MENU_BAR; });
    ASSERT_TRUE(bar.valid()) << client->dump(groupView);
    AtspiNode view = item(bar, "View");
    clickOn(view);
    // A pull-down opened by the mouse has no current item until the pointer moves onto one.
    int vx, vy, vw, vh;
    ASSERT_TRUE(client->extents(view, vx, vy, vw, vh));
    input->moveTo(vx + vw / 2, vy + vh + 12);
    AtspiNode pulldown = poppedUpMenu("Sort groups");
    ASSERT_TRUE(pulldown.valid()) << "View opened no pull-down";
    AtspiNode sort = item(pulldown, "Sort groups", 5000);
    ASSERT_TRUE(sort.valid()) << ::testing::PrintToString(names(pulldown));
    clickOn(sort);
    EXPECT_TRUE(waitUntil([&] {
        std::vector<std::string> t = groupTitles();
        return std::is_sorted(t.begin() + 1, t.end()); // the misc group stays first
    })) << ::testing::PrintToString(groupTitles());

    // Help by the menu bar: the host opens its pages for the items the view passes on.
    struct HelpCase {
        const char* item;
        const char* page;
    } helps[] = {{"Help index", "Vell desktop - Help index"}, {"Using help", "Using help"}, {"General help", "Vantrel - General help"}};
    for (const HelpCase& h : helps) {
        SCOPED_TRACE(h.item);
        AtspiNode helpItem = item(bar, "Help");
        clickOn(helpItem);
        int hx, hy, hw, hh;
        ASSERT_TRUE(client->extents(helpItem, hx, hy, hw, hh));
        input->moveTo(hx + hw / 2, hy + hh + 12);
        AtspiNode help = poppedUpMenu(h.item);
        ASSERT_TRUE(help.valid());
        AtspiNode entry = item(help, h.item, 5000);
        ASSERT_TRUE(entry.valid()) << ::testing::PrintToString(names(help));
        clickOn(entry);
        EXPECT_TRUE(helpShows(h.page)) << "no help window titled " << h.page;
        closeWindow(h.page);
    }
}

TEST_F(GroupViewByMouse, KeysOnRecordsHelpRenameAndDelete) {
    ASSERT_NE(VellClientCreateObject("VellFolder", "Drawer", "", (desktopPath() + "/Vantrel").c_str(), VELL_CO_FAILIFEXISTS), 0u);
    ASSERT_NE(VellClientCreateShadow((desktopPath() + "/Vantrel/a.txt").c_str(), (desktopPath() + "/Vantrel").c_str()), 0u)
        << VellClientErrorText();
    ASSERT_TRUE(setup("MOVEOBJECTHANDLETOGROUP=" + digits(hexHandle(VellClientQueryObjectHandle((desktopPath() + "/Vantrel/Drawer").c_str()))) + ",Work;"));
    ASSERT_EQ(memberTitles("Other"), std::vector<std::string>{"a.txt"}) << "the shadow of a.txt, in the misc group";
    display("Work");
    // F1 on each kind of record: its own help, never a report of a fault.
    struct HelpCase {
        const char* name;
        bool group;        // a record of the group pane, else of the contents pane
        const char* record;
        const char* page;
    } helps[] = {
        {"a group", true, "Work", "Vantrel - The group pane"},
        {"a data file", false, "a.txt", "Data file"},
        {"a folder", false, "Drawer", "Folder"},
    };
    for (const HelpCase& h : helps) {
        SCOPED_TRACE(h.name);
        AtspiNode record = item(h.group ? groupPane : contentsPane, h.record);
        ASSERT_TRUE(record.valid()) << ::testing::PrintToString(names(contentsPane));
        clickOn(record);
        input->key(XK_F1);
        EXPECT_TRUE(helpShows(h.page)) << "no help titled " << h.page;
        EXPECT_FALSE(input->findWindow("Assertion failed", nullptr, true));
        EXPECT_TRUE(closeWindow(h.page)); // it lies over the Group View
    }
    {
        SCOPED_TRACE("a shadow");
        display("Other");
        clickOn(item(contentsPane, "a.txt"));
        input->key(XK_F1);
        EXPECT_TRUE(helpShows("Shadow"));
        closeWindow("Shadow");
        display("Work");
    }

    // F2 on a group: its title edited in place.
    clickOn(item(groupPane, "Play"));
    input->key(XK_F2);
    input->key(XK_a, kCtrlMod);
    input->type("Hobbies");
    input->key(XK_Return);
    EXPECT_TRUE(waitUntil([&] {
        auto t = groupTitles();
        return std::find(t.begin(), t.end(), "Hobbies") != t.end();
    })) << ::testing::PrintToString(groupTitles());

    // Delete on a member: the object goes, as its menu's Delete would do.
    clickOn(item(contentsPane, "b.txt"));
    input->key(XK_Delete);
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(desktopPath() + "/Vantrel/b.txt"); })) << "b.txt is still there";
    EXPECT_TRUE(waitUntil([&] {
        auto m = memberTitles("Work");
        return std::find(m.begin(), m.end(), "b.txt") == m.end();
    })) << ::testing::PrintToString(memberTitles("Work"));
}

// How much of a pane's left edge, just inside its border, is drawn in a strong colour: the frame
// the pane with the keyboard's focus shows. Below the records, where no record touches the edge.
double markedEdge(const QImage& screen, AtspiClient& client, const AtspiNode& pane) {
    int x0, y0, w, h;
    if (!client.extents(pane, x0, y0, w, h)) return -1;
    int rows = 0, marked = 0;
    for (int y = y0 + h / 2; y < y0 + h * 7 / 8; ++y, ++rows)
        for (int x = x0; x < x0 + 6; ++x) {
            QColor c = screen.pixelColor(x, y);
            if (c.hsvSaturation() > 80 && c.value() > 60) {
                ++marked;
                break;
            }
        }
    return rows ? double(marked) / rows : -1;
}

TEST_F(GroupViewByMouse, KeysMoveGroupsMembersAndTheSplitBarAndThePaneWithTheFocusShowsIt) {
    display("Work");
    // Ctrl+Up and Ctrl+Down on the focused group, then on the focused member: one place.
    struct Case {
        const char* name;
        bool group;
        const char* record;
        unsigned long key;
    } cases[] = {
        {"a group up", true, "Play", XK_Up},
        {"a group down", true, "Play", XK_Down},
        {"a member up", false, "c.txt", XK_Up},
        {"a member down", false, "a.txt", XK_Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> before = c.group ? groupTitles() : memberTitles("Work");
        auto at = std::find(before.begin(), before.end(), c.record);
        ASSERT_NE(at, before.end()) << ::testing::PrintToString(before);
        size_t i = size_t(at - before.begin());
        size_t j = c.key == XK_Up ? i - 1 : i + 1;
        ASSERT_LT(j, before.size());
        std::vector<std::string> expected = before;
        std::swap(expected[i], expected[j]);
        clickOn(item(c.group ? groupPane : contentsPane, c.record));
        input->key(c.key, kCtrlMod);
        EXPECT_TRUE(waitUntil([&] { return (c.group ? groupTitles() : memberTitles("Work")) == expected; }, 20000))
            << ::testing::PrintToString(c.group ? groupTitles() : memberTitles("Work"));
        EXPECT_TRUE(waitUntil([&] { return names(c.group ? groupPane : contentsPane) ==
                                           (c.group ? expected : memberTitles("Work")); }, 20000))
            << "the pane does not show the new order";
    }

    // The pane with the focus shows a frame; Tab goes on to the split bar, then the contents pane.
    clickOn(item(groupPane, "Work"));
    EXPECT_TRUE(waitUntil([&] {
        QImage s = input->grabScreen();
        return markedEdge(s, *client, groupPane) > 0.9 && markedEdge(s, *client, contentsPane) < 0.2;
    }, 20000)) << "the group pane with the focus shows no frame";
    int gx, gy, gw, gh;
    ASSERT_TRUE(client->extents(groupPane, gx, gy, gw, gh));
    input->key(XK_Tab);
    // The split bar, with the focus, moves by the arrow keys.
    int before = gw;
    for (int i = 0; i < 3; ++i) input->key(XK_Right);
    EXPECT_TRUE(waitUntil([&] { return client->extents(groupPane, gx, gy, gw, gh) && gw > before + 10; }, 20000))
        << "the group pane is " << gw << " wide, was " << before;
    input->key(XK_Tab);
    EXPECT_TRUE(waitUntil([&] {
        QImage s = input->grabScreen();
        return markedEdge(s, *client, contentsPane) > 0.9 && markedEdge(s, *client, groupPane) < 0.2;
    }, 20000)) << "the contents pane with the focus shows no frame";
}

} // namespace
} // namespace vtest

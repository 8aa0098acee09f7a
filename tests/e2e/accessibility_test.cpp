// The Group View as a screen reader and a keyboard user meet it: a real shell on a private X display
// with its window manager, a private session bus with the accessibility bus, and the folder Vantrel
// with its six standard groups. Everything is read through AT-SPI (support/atspi.h) and every key
// comes from the X test extension, as from a keyboard (support/xinput.h).
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "build_paths.h"
#include "host/client.h"
#include "support/atspi.h"
#include "support/gui_app.h"
#include "support/xinput.h"
#include "support/xvfb.h"
#include "vantrel_fixture.h"

namespace vtest {
namespace {

constexpr unsigned long kDown = XK_Down, kReturn = XK_Return, kF10 = XK_F10, kMenu = XK_Menu, kEscape = XK_Escape,
                        kLetterV = XK_v, kTab = XK_Tab;

// Side by side with the other display tests (90 and 140 up).
constexpr int kFirstDisplay = 190;

std::vector<std::string> toStd(const std::vector<QString>& names) {
    std::vector<std::string> out;
    for (const QString& n : names) out.push_back(n.toStdString());
    return out;
}

// The shell on the display, readable through the accessibility bus, with the standard groups.
class GroupViewAccess : public VantrelShell {
  protected:
    virtual XvfbOptions screen() const { return XvfbOptions{kFirstDisplay}; }
    virtual std::vector<std::string> scale() const { return {}; }

    void SetUp() override {
        guiApp(); // the event loop the client's listener needs
        x = std::make_unique<Xvfb>(screen());
        ASSERT_TRUE(x->ready()) << "Xvfb or openbox did not start (scripts/install-deps installs them)";
        ASSERT_TRUE(session.ok()) << session.error();
        bus = std::make_unique<AccessibilityBus>(x->display());
        ASSERT_TRUE(bus->ready()) << bus->error();
        std::vector<std::string> env{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
        for (const std::string& e : scale()) env.push_back(e);
        session.showOnDisplay(x->display(), env);
        VantrelShell::SetUp();
        if (HasFatalFailure()) return;
        makeStandardGroups();
        if (HasFatalFailure()) return;
        client = std::make_unique<AtspiClient>();
        ASSERT_TRUE(client->connected()) << client->error().toStdString();
        keys = std::make_unique<XInput>(x->display());
        ASSERT_TRUE(keys->ready()) << "no X test extension (libxtst6)";

        // The first Group View of a profile opens with the product information over it: the
        // request is answered once the view exists, never held by the box; the user reads the box
        // and dismisses it with Enter.
        bool opened = VellClientOpenView("<VANTREL>", "25857", nullptr);
        ASSERT_TRUE(opened) << VellClientErrorText() << "\n" << session.shellErr();
        AtspiNode box = client->waitFor([&](const AtspiNode& n) {
            uint32_t role = client->role(n);
            return role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_DIALOG;
        }, 20000);
        ASSERT_TRUE(box.valid()) << "no product information box on the accessibility bus\n" << client->dumpAll();
        AtspiNode ok = client->find(box, [&](const AtspiNode& n) {
            return client->role(n) == ATSPI_ROLE_PUSH_BUTTON && client->name(n) == "OK";
        });
        EXPECT_TRUE(ok.valid()) << "the box's button is not a push button named OK\n" << client->dump(box);
        boxTitle = client->name(box).toStdString();
        // Enter once the box has the keyboard (the window manager activates it a moment after it
        // shows), again should the first press have gone to the window before it.
        auto gone = [&] { return !client->hasState(box, ATSPI_STATE_SHOWING); };
        for (int i = 0; !gone() && i < 10; ++i) {
            waitUntil([&] { return client->hasState(box, ATSPI_STATE_ACTIVE); }, 3000);
            keys->key(kReturn);
            waitUntil(gone, 2000);
        }
        ASSERT_TRUE(gone()) << "Enter did not dismiss the product information";
        view = client->waitFor([&](const AtspiNode& n) {
            return client->role(n) == ATSPI_ROLE_FRAME && client->name(n) == "Vantrel - Group View";
        }, 20000);
        ASSERT_TRUE(view.valid()) << "no Group View frame on the accessibility bus\n" << session.shellErr();
        groupPane = client->find(view, [&](const AtspiNode& n) {
            return client->role(n) == ATSPI_ROLE_LIST && client->name(n) == "Groups";
        });
        contentsPane = client->find(view, [&](const AtspiNode& n) {
            return client->role(n) == ATSPI_ROLE_LIST && client->name(n).startsWith("Contents of");
        });
        ASSERT_TRUE(groupPane.valid() && contentsPane.valid()) << "the panes are not lists named by their titles";
    }

    void TearDown() override {
        client.reset();
        keys.reset();
        session.stopShell(SIGTERM);
        bus.reset();
        x.reset();
    }

    std::vector<std::string> groupTitles() {
        std::vector<std::string> out;
        for (auto& g : groups()) out.push_back(g.title);
        return out;
    }
    std::vector<std::string> memberTitles(const std::string& group) {
        std::vector<std::string> out;
        for (auto& g : groups())
            if (g.title == group)
                for (auto& m : g.members) {
                    VellClientObjectInfo info;
                    EXPECT_TRUE(VellClientQueryObject(m.c_str(), &info)) << m;
                    out.push_back(info.title);
                }
        return out;
    }
    std::vector<AtspiNode> selectedGroups() {
        std::vector<AtspiNode> out;
        for (auto& r : client->children(groupPane))
            if (client->hasState(r, ATSPI_STATE_SELECTED)) out.push_back(r);
        return out;
    }

    std::unique_ptr<Xvfb> x;
    std::unique_ptr<AccessibilityBus> bus;
    std::unique_ptr<AtspiClient> client;
    std::unique_ptr<XInput> keys;
    AtspiNode view, groupPane, contentsPane;
    std::string boxTitle;
};

TEST_F(GroupViewAccess, AScreenReaderReadsTheGroupsAndFollowsTheKeyboard) {
    EXPECT_EQ(boxTitle.rfind("Vantrel", 0), 0u) << "the box is named by its caption: " << boxTitle;
    // The group pane lists the folder's groups, in the folder's order, by title.
    std::vector<std::string> titles = groupTitles();
    ASSERT_EQ(titles.size(), 7u) << "six standard groups and the misc group";
    ASSERT_TRUE(waitUntil([&] { return toStd(client->childNames(groupPane)) == titles; }))
        << "pane: " << ::testing::PrintToString(toStd(client->childNames(groupPane)));
    for (auto& r : client->children(groupPane)) EXPECT_EQ(client->role(r), ATSPI_ROLE_LIST_ITEM);

    // The view opens with the focus in the group pane and its first group selected and displayed.
    std::vector<AtspiNode> records = client->children(groupPane);
    ASSERT_TRUE(waitUntil([&] { return client->hasState(records[0], ATSPI_STATE_SELECTED); }));
    EXPECT_TRUE(client->hasState(records[0], ATSPI_STATE_FOCUSED)) << client->dump(view);
    EXPECT_TRUE(client->description(records[0]).contains("open")) << client->description(records[0]).toStdString();

    // Down selects the next group, Enter shows its contents.
    keys->key(kDown);
    ASSERT_TRUE(waitUntil([&] {
        auto s = selectedGroups();
        return s.size() == 1 && client->name(s[0]).toStdString() == titles[1];
    })) << "Down did not select " << titles[1];
    EXPECT_TRUE(client->hasState(records[1], ATSPI_STATE_FOCUSED));
    keys->key(kReturn);
    std::vector<std::string> members = memberTitles(titles[1]);
    ASSERT_FALSE(members.empty());
    EXPECT_TRUE(waitUntil([&] { return toStd(client->childNames(contentsPane)) == members; }))
        << "contents: " << ::testing::PrintToString(toStd(client->childNames(contentsPane))) << " expected "
        << ::testing::PrintToString(members);
    EXPECT_EQ(client->name(contentsPane).toStdString(), "Contents of " + titles[1]);
    // The displayed group's record says how many objects it holds and that it is the open one.
    QString said = client->description(records[1]);
    EXPECT_TRUE(said.contains(QString("%1 objects").arg(members.size()))) << said.toStdString();
    EXPECT_TRUE(said.contains("open")) << said.toStdString();

    // The context-menu key (Shift+F10 on keyboards without one) opens the group record's menu; a
    // screen reader meets it as the focus on its first item.
    client->listen();
    auto menuItem = [&](const AtspiNode& n) { return client->role(n) == ATSPI_ROLE_MENU_ITEM; };
    struct Case {
        const char* name;
        unsigned long keysym;
        unsigned mods;
    } cases[] = {{"Shift+F10", kF10, kShiftMod}, {"the context-menu key", kMenu, kNoMods}};
    std::vector<std::string> first;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        keys->key(k.keysym, k.mods);
        AtspiNode item = client->waitForFocus(menuItem, 10000);
        ASSERT_TRUE(item.valid()) << "no pop-up menu item got the focus";
        AtspiNode menu = client->parent(item);
        EXPECT_EQ(client->role(menu), ATSPI_ROLE_POPUP_MENU);
        std::vector<std::string> items = toStd(client->childNames(menu));
        // The displayed group's menu: no "View contents" (it is shown), the rest as the library has it.
        for (const char* expected : {"Create another", "Rename", "Delete"})
            EXPECT_NE(std::find(items.begin(), items.end(), expected), items.end())
                << expected << " in " << ::testing::PrintToString(items);
        for (const std::string& item : items) EXPECT_EQ(item.find_first_of("~&"), std::string::npos) << item;
        if (first.empty()) first = items;
        EXPECT_EQ(items, first);
        keys->key(kEscape);
        EXPECT_TRUE(waitUntil([&] { return !client->hasState(menu, ATSPI_STATE_SHOWING); }, 5000));
    }

    // The menu bar by its mnemonics: Alt+V opens "View" (the bar's item has the focus first, then
    // the first item of the pull-down).
    keys->key(kLetterV, kAltMod);
    AtspiNode item = client->waitForFocus([&](const AtspiNode& n) {
        return menuItem(n) && client->role(client->parent(n)) != ATSPI_ROLE_MENU_BAR;
    }, 10000);
    ASSERT_TRUE(item.valid()) << "Alt+V opened no pull-down";
    std::vector<std::string> items = toStd(client->childNames(client->parent(item)));
    for (const char* expected : {"Sort groups", "Select", "Refresh now"})
        EXPECT_NE(std::find(items.begin(), items.end(), expected), items.end())
            << expected << " in " << ::testing::PrintToString(items);
    keys->key(kEscape);
    keys->key(kEscape);

    // Tab goes to the split bar, then into the contents pane: the reader hears the record the keys
    // act on there, not only the list; Ctrl+Down then moves that member one place in its group.
    ASSERT_TRUE(waitUntil([&] { return !client->hasState(client->parent(item), ATSPI_STATE_SHOWING); }, 5000));
    keys->key(kTab);
    keys->key(kTab);
    AtspiNode record = client->waitForFocus([&](const AtspiNode& n) {
        AtspiNode list = client->parent(n);
        return client->role(n) == ATSPI_ROLE_LIST_ITEM && list.service == contentsPane.service && list.path == contentsPane.path;
    }, 10000);
    ASSERT_TRUE(record.valid()) << "tabbing into the contents pane announced no record";
    std::string moved = client->name(record).toStdString();
    EXPECT_EQ(moved, members.front());
    keys->key(kDown, kCtrlMod);
    std::vector<std::string> reordered = members;
    if (reordered.size() > 1) std::swap(reordered[0], reordered[1]);
    EXPECT_TRUE(waitUntil([&] { return memberTitles(titles[1]) == reordered; }, 10000))
        << ::testing::PrintToString(memberTitles(titles[1]));
}

// The same view at twice the size: what the screen reader reads is unchanged, the records lie inside
// their pane, and the screen shows the pane at twice its size; the screenshot, looked at, is
// docs/screenshots/groupview_scale2.png.
// An open Group View follows what another program does to the groups through the mount
// (`vell mount`, tools/vell-mount): a group made, renamed and removed with mkdir, mv and rmdir.
TEST_F(GroupViewAccess, AnOpenGroupViewFollowsTheMount) {
    int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) GTEST_SKIP() << "no FUSE here: /dev/fuse cannot be opened";
    ::close(fuse);
    std::string mnt = scratch.path() + "/mnt";
    std::filesystem::create_directories(mnt);
    RunResult r = session.vell({"mount", mnt});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string folder = mnt + "/Vantrel";
    auto pane = [&] { return toStd(client->childNames(groupPane)); };
    auto shows = [&](const std::string& title) {
        auto p = pane();
        return std::find(p.begin(), p.end(), title) != p.end();
    };
    ASSERT_EQ(::mkdir((folder + "/Projects").c_str(), 0755), 0) << std::strerror(errno);
    EXPECT_TRUE(waitUntil([&] { return shows("Projects"); })) << ::testing::PrintToString(pane());
    EXPECT_EQ(pane(), groupTitles()) << "the pane in the folder's order";
    ASSERT_EQ(::rename((folder + "/Projects").c_str(), (folder + "/Work").c_str()), 0) << std::strerror(errno);
    EXPECT_TRUE(waitUntil([&] { return shows("Work") && !shows("Projects"); })) << ::testing::PrintToString(pane());
    ASSERT_EQ(::rmdir((folder + "/Work").c_str()), 0) << std::strerror(errno);
    EXPECT_TRUE(waitUntil([&] { return !shows("Work"); })) << ::testing::PrintToString(pane());
    EXPECT_EQ(session.vell({"unmount", mnt}).status, 0);
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(folder); })) << "still mounted";
}

class GroupViewAtScaleTwo : public GroupViewAccess {
  protected:
    XvfbOptions screen() const override {
        XvfbOptions o{kFirstDisplay + 20}; // beside the other case when ctest runs both at once
        o.width = 1600, o.height = 1200;
        return o;
    }
    std::vector<std::string> scale() const override { return {"QT_SCALE_FACTOR=2"}; }
};

TEST_F(GroupViewAtScaleTwo, TheViewReadsAlikeAndShowsItsPanesTwiceAsLarge) {
    std::vector<std::string> titles = groupTitles();
    ASSERT_TRUE(waitUntil([&] { return toStd(client->childNames(groupPane)) == titles; }));
    // Positions come in the application's own (unscaled) pixels: every record lies inside its pane.
    int px, py, pw, ph;
    ASSERT_TRUE(client->extents(groupPane, px, py, pw, ph));
    for (auto& r : client->children(groupPane)) {
        int rx, ry, rw, rh;
        ASSERT_TRUE(client->extents(r, rx, ry, rw, rh));
        EXPECT_GT(rh, 0) << client->name(r).toStdString();
        EXPECT_TRUE(rx >= px && ry >= py && rx + rw <= px + pw && ry + rh <= py + ph)
            << client->name(r).toStdString() << " lies outside its pane";
    }
    keys->key(kDown);
    keys->key(kReturn);
    std::vector<std::string> members = memberTitles(titles[1]);
    ASSERT_TRUE(waitUntil([&] { return toStd(client->childNames(contentsPane)) == members; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    TempDir shots("scale-shots");
    std::string png = shots.path() + "/groupview_scale2.png";
    RunResult grab = runProgram({VANTREL_BUILD_DIR "/bin/view_demo", "--grab", png},
                                {"DISPLAY=" + x->display(), "QT_QPA_PLATFORM=xcb", "QT_SCALE_FACTOR="}, shots.path());
    ASSERT_EQ(grab.status, 0) << grab.err;
    QImage shot(QString::fromStdString(png));
    ASSERT_EQ(shot.width(), 1600);
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int xx = 0; xx < shot.width(); xx += 3) colours.insert(shot.pixel(xx, y));
    EXPECT_GT(colours.size(), 40u) << "text and icons, not an empty field";
    // The selected record's highlight, measured down a column through it, is twice the record's
    // height in the application's pixels (at scale 1 it would fit inside that height).
    AtspiNode chosen = client->children(groupPane).at(1);
    int rx, ry, rw, rh;
    ASSERT_TRUE(client->extents(chosen, rx, ry, rw, rh));
    int highlighted = 0;
    for (int y = 2 * ry; y < 2 * (ry + rh) && y < shot.height(); ++y) {
        QColor c = shot.pixelColor(2 * (rx + 23), y); // between the icon and the text
        highlighted += c.blue() > 150 && c.red() < 120;
    }
    EXPECT_GT(highlighted, rh + 8) << "highlight rows " << highlighted << " for a record " << rh << " high";
    keepShot(png, "groupview_scale2.png");
}

} // namespace
} // namespace vtest

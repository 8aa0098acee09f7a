// What a person does at the desktop and in the Group View, done with a real mouse and keyboard
// (XTest on Xvfb under openbox) and checked where the person sees it or where it is stored.
#include <X11/keysym.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "host/client.h"
#include "real_input_fixture.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

class RealInput : public OnTheDisplay {
  protected:
    // Waits for the frame a case opened; the first Group View brings the product information.
    AtspiNode opened(const QString& title) {
        AtspiNode f = frame(title);
        if (f.valid() && title.endsWith("Group View") && !productDismissed_) {
            EXPECT_TRUE(dismissProductInformation()) << "no product information over the first Group View";
            productDismissed_ = true;
        }
        return f;
    }
    bool productDismissed_ = false;
};

TEST_F(RealInput, DoubleClickAndEnterOpenFoldersAndTheGroupViewOnTheDesktopAndFromShadows) {
    ASSERT_NE(VellClientCreateObject("VellFolder", "Letters", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u)
        << VellClientErrorText();
    ASSERT_NE(VellClientCreateObject("VellFolder", "Links", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u);
    ASSERT_NE(VellClientCreateShadow((desktopPath() + "/Letters").c_str(), (desktopPath() + "/Links").c_str()), 0u)
        << VellClientErrorText();
    ASSERT_NE(VellClientCreateShadow("<VANTREL>", (desktopPath() + "/Links").c_str()), 0u) << VellClientErrorText();
    ASSERT_TRUE(item(desktopList, "Links").valid()) << ::testing::PrintToString(names(desktopList));

    struct Case {
        const char* name;
        bool inLinks;      // the record is a shadow in the folder Links, else the object on the desktop
        const char* record;
        bool enter;        // a click, then Enter; else a double-click
        const char* window; // the title of the view that opens (the object's title, then the view's)
    } cases[] = {
        {"a folder, double-click", false, "Letters", false, "Letters"},
        {"a folder, Enter", false, "Letters", true, "Letters"},
        {"the Vantrel folder, double-click", false, "Vantrel", false, "Vantrel - Group View"},
        {"the Vantrel folder, Enter", false, "Vantrel", true, "Vantrel - Group View"},
        {"a folder's shadow, double-click", true, "Letters", false, "Letters"},
        {"a folder's shadow, Enter", true, "Letters", true, "Letters"},
        {"the Vantrel folder's shadow, double-click", true, "Vantrel", false, "Vantrel - Group View"},
        {"the Vantrel folder's shadow, Enter", true, "Vantrel", true, "Vantrel - Group View"},
    };
    // The desktop's cases first: the folder of shadows, once open, lies over the desktop's icons.
    AtspiNode linksList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inLinks && !linksList.valid()) {
            doubleClickOn(item(desktopList, "Links"));
            AtspiNode links = opened("Links");
            ASSERT_TRUE(links.valid()) << "a double-click on Links opened no view";
            linksList = list(links);
            ASSERT_TRUE(item(linksList, "Vantrel").valid() && item(linksList, "Letters").valid())
                << ::testing::PrintToString(names(linksList));
        }
        AtspiNode record = item(c.inLinks ? linksList : desktopList, c.record);
        ASSERT_TRUE(record.valid());
        if (c.enter) {
            clickOn(record);
            ASSERT_TRUE(waitUntil([&] { return client->hasState(record, ATSPI_STATE_SELECTED); }, 10000))
                << "a click did not select " << c.record;
            input->key(XK_Return);
        } else {
            doubleClickOn(record);
        }
        AtspiNode view = opened(c.window);
        ASSERT_TRUE(view.valid()) << "no view titled " << c.window << " opened\n" << session.shellErr();
        EXPECT_TRUE(closeWindow(client->name(view).toStdString())) << c.window << " did not close";
    }
}

} // namespace
} // namespace vtest

namespace vtest {
namespace {

TEST_F(RealInput, OnTheDesktopMenusHelpRenameAndDeleteWorkByMouseAndKeys) {
    ASSERT_NE(VellClientCreateObject("VellDataFile", "memo.txt", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u);
    ASSERT_NE(VellClientCreateObject("VellDataFile", "old.txt", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u);
    AtspiNode memo = item(desktopList, "memo.txt");
    ASSERT_TRUE(memo.valid()) << ::testing::PrintToString(names(desktopList));

    // Mouse button 2 on an object and on the background: their menus.
    struct MenuCase {
        const char* name;
        bool onRecord;
        const char* expected; // an item the menu has
    } menus[] = {{"on an object", true, "Delete"}, {"on the background", false, "Refresh now"}};
    for (const MenuCase& m : menus) {
        SCOPED_TRACE(m.name);
        int px, py;
        if (m.onRecord)
            ASSERT_TRUE(centre(memo, &px, &py));
        else
            ASSERT_TRUE(centre(desktopList, &px, &py)); // the middle of the screen: no icon there
        input->click(px, py, 3);
        // A menu opened by the mouse has no current item until the pointer moves onto one; on a
        // busy machine the menu may show after the move, so the pointer moves again until it has.
        AtspiNode menu;
        int step = 0;
        waitUntil([&] {
            input->moveTo(px + 24 + (step++ % 2), py + 14);
            menu = poppedUpMenu(m.expected, 1000);
            return menu.valid();
        }, 60000);
        EXPECT_TRUE(menu.valid()) << "no menu with " << m.expected;
        // A screen reader finds the menu among its application's windows too, not only by focus.
        AtspiNode app = client->parent(menu);
        EXPECT_EQ(client->role(app), uint32_t(ATSPI_ROLE_APPLICATION));
        std::vector<AtspiNode> windows = client->children(app);
        EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [&](const AtspiNode& w) { return w.path == menu.path; }))
            << "the menu is not among its application's children\n" << client->dump(app, 2);
        input->key(XK_Escape);
        // Gone before the next click: a click while it is still up only closes it (a busy machine
        // takes a while for the key).
        EXPECT_TRUE(waitUntil([&] { return !client->hasState(menu, ATSPI_STATE_SHOWING); })) << "the menu stayed";
    }

    // F1: the object's own help.
    struct HelpCase {
        const char* record;
        const char* page;
    } helps[] = {{"memo.txt", "Data file"}, {"Vantrel", "Vantrel - General help"}};
    for (const HelpCase& h : helps) {
        SCOPED_TRACE(h.record);
        clickOn(item(desktopList, h.record));
        input->key(XK_F1);
        EXPECT_TRUE(helpShows(h.page)) << "no help titled " << h.page;
        EXPECT_TRUE(closeWindow(h.page));
    }

    // F2: the file is renamed on disk.
    clickOn(memo);
    input->key(XK_F2);
    input->key(XK_a, kCtrlMod);
    input->type("minutes.txt");
    input->key(XK_Return);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(desktopPath() + "/minutes.txt"); })) << "F2 renamed nothing";
    EXPECT_FALSE(fs::exists(desktopPath() + "/memo.txt"));
    EXPECT_TRUE(item(desktopList, "minutes.txt").valid()) << ::testing::PrintToString(names(desktopList));

    // Delete: the file goes (to the trash) and its icon with it.
    clickOn(item(desktopList, "old.txt"));
    input->key(XK_Delete);
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(desktopPath() + "/old.txt"); })) << "Delete left old.txt";
    EXPECT_TRUE(waitUntil([&] { return !item(desktopList, "old.txt", 0).valid(); }));
}

TEST_F(RealInput, TheFirstStartPutsTheStandardFoldersOnTheDesktopOnce) {
    for (const char* name : {"System", "Games", "Information", "Templates", "Trash"})
        EXPECT_TRUE(item(desktopList, name).valid()) << name << " " << ::testing::PrintToString(names(desktopList));
    // They open as the folders they stand for.
    doubleClickOn(item(desktopList, "System"));
    AtspiNode system = frame("System");
    ASSERT_TRUE(system.valid()) << "a double-click on System opened nothing";
    EXPECT_TRUE(item(list(system), "Colour Palette").valid()) << ::testing::PrintToString(names(list(system)));
    ASSERT_TRUE(closeWindow("System"));

    // A shadow the user deleted stays deleted when the shell starts again.
    clickOn(item(desktopList, "Games"));
    input->key(XK_Delete);
    ASSERT_TRUE(waitUntil([&] { return !item(desktopList, "Games", 0).valid(); }));
    EXPECT_TRUE(fs::is_directory(testHome() + "/Games")) << "deleting the shadow took the folder";
    ASSERT_TRUE(restartShell()) << session.shellErr();
    desktop = frame("Desktop", 60000);
    ASSERT_TRUE(desktop.valid());
    desktopList = list(desktop);
    ASSERT_TRUE(item(desktopList, "System").valid()) << ::testing::PrintToString(names(desktopList));
    EXPECT_FALSE(item(desktopList, "Games", 2000).valid()) << ::testing::PrintToString(names(desktopList));
}

TEST_F(RealInput, TheDesktopsMenuCreatesNewObjectsThatAreNamedInPlace) {
    struct Case {
        const char* name;
        const char* item;     // of Create new
        const char* typed;    // the name typed in place, "" to keep the one given
        bool selectAll;       // Ctrl+A first; else typing replaces what the field has selected
        std::string path;     // what is made
        const char* cls;      // its class
    } cases[] = {
        {"a folder", "Folder", "Plans", true, desktopPath() + "/Plans", "VellFolder"},
        {"a text file", "Text file", "", false, desktopPath() + "/New text file.txt", "VellDataFile"},
        {"a second text file", "Text file", "", false, desktopPath() + "/New text file (2).txt", "VellDataFile"},
        {"a text file named by typing at once: its extension stays", "Text file", "notes", false,
         desktopPath() + "/notes.txt", "VellDataFile"},
        {"a Vantrel folder (the class is installed)", "Vantrel", "Ideas", true, desktopPath() + "/Ideas", "ExVantrel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int px, py;
        ASSERT_TRUE(centre(desktopList, &px, &py)); // the middle of the screen: no icon there
        input->click(px, py, 3);
        input->moveTo(px + 24, py + 14);
        AtspiNode menu = poppedUpMenu("Create new");
        ASSERT_TRUE(menu.valid()) << "no menu on the desktop's background";
        AtspiNode create = item(menu, "Create new", 5000);
        ASSERT_TRUE(create.valid()) << ::testing::PrintToString(names(menu));
        clickOn(create);
        int x, y, w, h;
        ASSERT_TRUE(client->extents(create, x, y, w, h));
        input->moveTo(x + w + 30, y + h / 2); // onto the submenu's first item
        AtspiNode sub = poppedUpMenu(c.item);
        ASSERT_TRUE(sub.valid()) << "Create new opened no submenu with " << c.item;
        AtspiNode entry = item(sub, c.item, 5000);
        ASSERT_TRUE(entry.valid()) << ::testing::PrintToString(names(sub));
        clickOn(entry);
        // The new object's title opens for editing at once.
        AtspiNode field = client->waitForFocus([&](const AtspiNode& n) {
            return client->role(n) == ATSPI_ROLE_TEXT || client->role(n) == ATSPI_ROLE_ENTRY;
        }, 20000);
        ASSERT_TRUE(field.valid()) << "no title opened for editing";
        if (c.selectAll) input->key(XK_a, kCtrlMod);
        if (*c.typed) input->type(c.typed);
        input->key(XK_Return);
        EXPECT_TRUE(waitUntil([&] { return fs::exists(c.path); })) << c.path << " was not made";
        VellClientObjectInfo info{};
        EXPECT_TRUE(waitUntil([&] { return VellClientQueryObject(c.path.c_str(), &info); }));
        EXPECT_EQ(info.className, c.cls);
        EXPECT_TRUE(item(desktopList, fs::path(c.path).filename().string().c_str()).valid())
            << ::testing::PrintToString(names(desktopList));
    }
}

TEST_F(RealInput, TheDesktopCoversTheScreenAndStaysBelowTheViewsWhenClicked) {
    XTopLevel desk;
    ASSERT_TRUE(input->findWindow("Desktop", &desk));
    std::vector<std::string> type = input->atomProperty(desk.id, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(type.empty());
    EXPECT_EQ(type.front(), "_NET_WM_WINDOW_TYPE_DESKTOP") << ::testing::PrintToString(type);
    EXPECT_TRUE(waitUntil([&] { return input->findWindow("Desktop", &desk) && desk.x == 0 && desk.y == 0 && desk.cx == 1600 && desk.cy == 1000; }))
        << "the desktop is at " << desk.x << "," << desk.y << " " << desk.cx << "x" << desk.cy;

    doubleClickOn(item(desktopList, "Vantrel"));
    AtspiNode view = opened("Vantrel - Group View");
    ASSERT_TRUE(view.valid());
    XTopLevel gv;
    ASSERT_TRUE(input->findWindow(client->name(view).toStdString(), &gv));
    // A click on an icon of the desktop: once the desktop has taken it (the icon selected), the
    // view is still above it.
    AtspiNode icon = item(desktopList, "Vantrel");
    clickOn(icon);
    ASSERT_TRUE(waitUntil([&] { return client->hasState(icon, ATSPI_STATE_SELECTED); }, 10000))
        << "the desktop did not take the click";
    std::vector<unsigned long> s = input->stacking();
    auto d = std::find(s.begin(), s.end(), desk.id), g = std::find(s.begin(), s.end(), gv.id);
    ASSERT_TRUE(d != s.end() && g != s.end());
    EXPECT_LT(d, g) << "the desktop came over the Group View";
}

TEST_F(RealInput, ARenameShowsInEveryOpenViewAndInTheTitlesOfTheObjectsWindows) {
    ASSERT_NE(VellClientCreateObject("VellFolder", "Letters", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u);
    HOBJECT memo = VellClientCreateObject("VellDataFile", "memo.txt", "", (desktopPath() + "/Letters").c_str(),
                                          VELL_CO_FAILIFEXISTS);
    ASSERT_NE(memo, 0u);
    std::string report = createInFolder("report.txt"); // in no group: the misc group's
    ASSERT_FALSE(report.empty());
    openGroupView();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(moveWindow(client->name(groupView).toStdString(), 640, 30));
    doubleClickOn(item(groupPane, "Other"));
    ASSERT_TRUE(waitUntil([&] { return names(contentsPane) == std::vector<std::string>{"report.txt"}; }))
        << ::testing::PrintToString(names(contentsPane));
    doubleClickOn(item(desktopList, "Letters"));
    AtspiNode letters = frame("Letters");
    ASSERT_TRUE(letters.valid());
    ASSERT_TRUE(moveWindow("Letters", 640, 680));
    AtspiNode lettersList = list(letters);
    ASSERT_TRUE(item(lettersList, "memo.txt").valid());

    struct Case {
        const char* name;
        std::function<void()> rename;
        AtspiNode* list;        // where the new title shows
        const char* shown;
        const char* window;     // a window that then carries the new title, or ""
    } cases[] = {
        {"a file in a folder's view, by a setup string",
         [&] { ASSERT_TRUE(VellClientSetObjectData(memo, "TITLE=minutes.txt;")) << VellClientErrorText(); },
         &lettersList, "minutes.txt", ""},
        {"a member of the displayed group, by a setup string",
         [&] { ASSERT_TRUE(VellClientSetObjectData(report.c_str(), "TITLE=summary.txt;")) << VellClientErrorText(); },
         &contentsPane, "summary.txt", ""},
        {"the folder of an open view, by a setup string",
         [&] { ASSERT_TRUE(VellClientSetObjectData((desktopPath() + "/Letters").c_str(), "TITLE=Papers;")); },
         &desktopList, "Papers", "Papers"},
        {"the Vantrel folder, with F2 on the desktop",
         [&] {
             clickOn(item(desktopList, "Vantrel"));
             input->key(XK_F2);
             input->key(XK_a, kCtrlMod);
             input->type("Projects");
             input->key(XK_Return);
         },
         &desktopList, "Projects", "Projects - Group View"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.rename();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(item(*c.list, c.shown).valid()) << ::testing::PrintToString(names(*c.list));
        if (*c.window)
            EXPECT_TRUE(waitUntil([&] { return input->findWindow(c.window, nullptr); }, 20000))
                << "no window titled " << c.window;
    }
}

TEST_F(RealInput, OpeningAnObjectWhoseViewIsOpenBringsThatViewForward) {
    ASSERT_NE(VellClientCreateObject("VellFolder", "Letters", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u);
    openGroupView();
    if (HasFatalFailure()) return;
    const std::string groupViewTitle = client->name(groupView).toStdString();
    ASSERT_TRUE(moveWindow(groupViewTitle, 640, 30));
    doubleClickOn(item(desktopList, "Letters"));
    ASSERT_TRUE(frame("Letters").valid());
    ASSERT_TRUE(moveWindow("Letters", 200, 300)); // over a part of the Group View, its title bar clear of it
    auto count = [&](const std::string& title) {
        int n = 0;
        for (const XTopLevel& w : input->windows()) n += w.title == title;
        return n;
    };
    // Whether the Group View is above Letters in the window manager's stacking.
    auto groupViewOnTop = [&] {
        XTopLevel gv, letters;
        if (!input->findWindow(groupViewTitle, &gv) || !input->findWindow("Letters", &letters)) return false;
        std::vector<unsigned long> s = input->stacking();
        auto g = std::find(s.begin(), s.end(), gv.id), l = std::find(s.begin(), s.end(), letters.id);
        return g != s.end() && l != s.end() && l < g;
    };
    auto raiseLetters = [&] {
        XTopLevel letters;
        ASSERT_TRUE(input->findWindow("Letters", &letters));
        input->click(letters.x + 40, letters.y - 8);
        ASSERT_TRUE(waitUntil([&] { return !groupViewOnTop(); }, 20000)) << "a click did not raise Letters";
    };
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"a double-click on its icon", [&] { doubleClickOn(item(desktopList, "Vantrel")); }},
        {"vell open", [&] { EXPECT_EQ(session.vell({"open", "<VANTREL>"}).status, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raiseLetters();
        if (HasFatalFailure()) return;
        c.open();
        EXPECT_TRUE(waitUntil(groupViewOnTop, 20000)) << "the open Group View did not come forward";
        EXPECT_EQ(count(groupViewTitle), 1) << "a second Group View opened";
    }
    // Asked for: the folder's own choice opens a second view.
    ASSERT_TRUE(setup("CONCURRENTVIEW=YES;"));
    doubleClickOn(item(desktopList, "Vantrel"));
    EXPECT_TRUE(waitUntil([&] { return count(groupViewTitle) == 2; }, 20000)) << "no second Group View";
}

TEST_F(RealInput, OpenOnTheCommandLineOpensTheGroupViewByDefault) {
    RunResult r;
    std::thread open([&] { r = session.vell({"open", "<VANTREL>"}); });
    AtspiNode view = opened("Vantrel - Group View");
    open.join();
    EXPECT_TRUE(view.valid()) << "vell open <VANTREL> opened no Group View: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("0x", 0), 0u) << "the frame's handle: " << r.out;
}

} // namespace
} // namespace vtest

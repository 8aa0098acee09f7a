/*
 * Brings up a virtual X display, an accessibility bus and the shell on them, then lets tests work
 * the shell's windows with mouse and keyboard input. Widgets are found by role and name through
 * client, their extents give screen points, and input sends clicks and drags there; windows to be
 * moved or closed are found by title through input instead. SetUp has to succeed before the
 * helpers are used, and openGroupView before groupView, groupPane and contentsPane mean anything.
 * Screens change some time after the input, so waiting helpers poll up to a limit and then return
 * false or an invalid node.
 */
#include "real_input_fixture.h"

#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/client.h"
#include "support/gui_app.h"
#include "support/temp_home.h"

namespace vtest {

void OnTheDisplay::SetUp() {
    guiApp(); // the event loop the accessibility client's listener needs
    XvfbOptions screen{firstDisplay()};
    // Room for the desktop's icons, two views and another program side by side.
    screen.width = 1600, screen.height = 1000;
    x = std::make_unique<Xvfb>(screen);
    ASSERT_TRUE(x->ready()) << "Xvfb or openbox did not start (scripts/install-deps installs them)";
    ASSERT_TRUE(session.ok()) << session.error();
    bus = std::make_unique<AccessibilityBus>(x->display());
    ASSERT_TRUE(bus->ready()) << bus->error();
    // Display and environment are given to the session before the base SetUp runs, and the bus has
    // to be up by then.
    session.showOnDisplay(x->display(), {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    VantrelShell::SetUp();
    // A failed ASSERT returns from the function it stands in and no further, so the caller has to
    // look for it and stop too.
    if (HasFatalFailure()) return;
    makeStandardGroups();
    if (HasFatalFailure()) return;
    client = std::make_unique<AtspiClient>();
    ASSERT_TRUE(client->connected()) << client->error().toStdString();
    client->listen();
    input = std::make_unique<XInput>(x->display());
    ASSERT_TRUE(input->ready()) << "no X test extension on " << x->display();
    desktop = frame("Desktop");
    ASSERT_TRUE(desktop.valid()) << "no desktop on the accessibility bus\n" << session.shellErr();
    desktopList = list(desktop);
    ASSERT_TRUE(desktopList.valid()) << client->dump(desktop);
    ASSERT_TRUE(item(desktopList, "Vantrel").valid()) << ::testing::PrintToString(names(desktopList));
}

void OnTheDisplay::TearDown() {
    // A test may have ended its program already without reaping it. The pid then still belongs to
    // the zombie, so the signal does no harm and waitpid collects it.
    for (pid_t p : programs_) {
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
    }
    // What uses the display and the bus goes first, the display itself last. After a SetUp that
    // stopped halfway some of these pointers are null, and reset accepts that.
    input.reset();
    client.reset();
    session.stopShell(SIGTERM);
    bus.reset();
    x.reset();
}

// Takes the whole title or its last part after a dash: "Group View" would match "Vantrel - Group
// View", but "Vantrel" would not.
AtspiNode OnTheDisplay::frame(const QString& title, int ms) {
    return client->waitFor([&](const AtspiNode& n) {
        if (client->role(n) != ATSPI_ROLE_FRAME) return false;
        QString name = client->name(n);
        return name == title || name.endsWith(" - " + title);
    }, ms);
}

AtspiNode OnTheDisplay::list(const AtspiNode& in, const QString& prefix) {
    return client->find(in, [&](const AtspiNode& n) {
        return client->role(n) == ATSPI_ROLE_LIST && client->name(n).startsWith(prefix);
    });
}

AtspiNode OnTheDisplay::item(const AtspiNode& in, const QString& name, int ms) {
    AtspiNode found;
    // Looks at direct children only and reads them anew on each try, as records appear late. On a
    // time-out found is still the default node, which callers test with valid().
    waitUntil([&] {
        for (const AtspiNode& c : client->children(in))
            if (client->name(c) == name) {
                found = c;
                return true;
            }
        return false;
    }, ms);
    return found;
}

std::vector<std::string> OnTheDisplay::names(const AtspiNode& in) {
    std::vector<std::string> out;
    for (const QString& n : client->childNames(in)) out.push_back(n.toStdString());
    return out;
}

// dx and dy shift the point from the middle by a fraction of the node's size: with left 100, width
// 200 and dx 0.25, cx is 100 + 100 + 50 = 250. Nodes without a visible area are refused, as a
// click there would hit something else.
bool OnTheDisplay::centre(const AtspiNode& n, int* cx, int* cy, double dx, double dy) {
    int left = 0, top = 0, w = 0, h = 0;
    if (!n.valid() || !client->extents(n, left, top, w, h) || w <= 0 || h <= 0) return false;
    *cx = left + w / 2 + int(dx * w);
    *cy = top + h / 2 + int(dy * h);
    return true;
}

bool OnTheDisplay::background(const AtspiNode& l, int* bx, int* by) {
    int left = 0, top = 0, w = 0, h = 0;
    if (!client->extents(l, left, top, w, h)) return false;
    // Starts at the top so that an empty list works too. With top 100 and height 300 the point
    // lies at y 388, and a lowest record ending at 388 or below makes the call fail.
    int bottom = top;
    for (const AtspiNode& c : client->children(l)) {
        int cx, cy, cw, ch;
        if (client->extents(c, cx, cy, cw, ch)) bottom = std::max(bottom, cy + ch);
    }
    if (bottom + 12 >= top + h) return false; // no room below the records
    *bx = left + w - 16;
    *by = top + h - 12;
    return true;
}

void OnTheDisplay::clickOn(const AtspiNode& n, int button, unsigned mods) {
    int cx = 0, cy = 0;
    ASSERT_TRUE(centre(n, &cx, &cy)) << "no place on the screen for " << client->name(n).toStdString();
    input->click(cx, cy, button, mods);
}

void OnTheDisplay::doubleClickOn(const AtspiNode& n) {
    int cx = 0, cy = 0;
    ASSERT_TRUE(centre(n, &cx, &cy)) << "no place on the screen for " << client->name(n).toStdString();
    input->doubleClick(cx, cy);
}

// The offsets apply to the target alone, and dy comes before dx here, the reverse of centre.
void OnTheDisplay::dragOnto(const AtspiNode& from, const AtspiNode& to, unsigned mods, double dy, double dx) {
    int x0, y0, x1, y1;
    ASSERT_TRUE(centre(from, &x0, &y0)) << client->name(from).toStdString();
    ASSERT_TRUE(centre(to, &x1, &y1, dx, dy)) << client->name(to).toStdString();
    input->drag(x0, y0, x1, y1, mods);
}

bool OnTheDisplay::moveWindow(const std::string& title, int tx, int ty) {
    XTopLevel w;
    if (!waitUntil([&] { return input->findWindow(title, &w); }, 20000)) return false;
    // The title bar lies just above the client area; its middle is the title, which moves it.
    int grabX = w.x + std::min(w.cx / 2, 60), grabY = w.y - 8;
    // The pointer travels as far as the window should: from x 100 to 640 with the grab at 160, the
    // drop is at 700.
    input->drag(grabX, grabY, grabX + (tx - w.x), grabY + (ty - w.y));
    return waitUntil([&] { return input->findWindow(title, &w) && std::abs(w.x - tx) <= 2 && std::abs(w.y - ty) <= 2; },
                     10000);
}

bool OnTheDisplay::closeWindow(const std::string& title) {
    // Alt+F4 closes whatever has the focus: it is pressed only once the click on the title bar has
    // given the window the focus (on a busy machine a newly mapped window may not take it at once),
    // so that it never closes the desktop or another view instead.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        XTopLevel w;
        // A window that is not there counts as closed, whether an earlier round closed it or it
        // never existed.
        if (!input->findWindow(title, &w)) return true;
        input->click(w.x + std::min(w.cx / 2, 60), w.y - 8);
        // Without the focus no key is sent; the next round finds the window's place again and
        // clicks once more.
        if (!waitUntil([&] { return input->hasFocus(w.id); }, 5000)) continue;
        input->key(XK_F4, kAltMod);
        if (waitUntil([&] { return !input->findWindow(title, nullptr); }, 10000)) return true;
    }
    return !input->findWindow(title, nullptr);
}

pid_t OnTheDisplay::startProgram(const std::vector<std::string>& args) {
    pid_t p = spawnProgram(args, {"DISPLAY=" + x->display(), "QT_QPA_PLATFORM=xcb"});
    // TearDown signals each pid kept here, and kill with 0 or -1 would reach a whole process group
    // or nearly every process.
    if (p > 0) programs_.push_back(p);
    return p;
}

AtspiNode OnTheDisplay::poppedUpMenu(const QString& withItem, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // The menu bar's own item takes the focus first when a pull-down opens: its item follows.
        AtspiNode focused = client->waitForFocus([&](const AtspiNode& n) {
            return client->role(n) == ATSPI_ROLE_MENU_ITEM && client->role(client->parent(n)) != ATSPI_ROLE_MENU_BAR;
        }, ms);
        if (!focused.valid()) return {};
        AtspiNode menu = client->parent(focused);
        // The menu is looked at once, without waiting; if it lacks the item, the loop waits for
        // the focus to reach another one.
        if (withItem.isEmpty() || item(menu, withItem, 0).valid()) return menu;
    }
    return {};
}

bool OnTheDisplay::helpShows(const std::string& title, int ms) {
    return waitUntil([&] { return input->findWindow(title, nullptr); }, ms);
}

bool OnTheDisplay::dismissProductInformation() {
    AtspiNode box = client->waitFor([&](const AtspiNode& n) {
        uint32_t role = client->role(n);
        return role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_DIALOG;
    }, 20000);
    if (!box.valid()) return false;
    // Enter once the box has the keyboard (the window manager activates it a moment after it shows).
    return waitUntil([&] {
        // Success is the box having gone, not the key having been sent, so Enter is repeated while
        // the box stays active.
        if (!client->hasState(box, ATSPI_STATE_SHOWING)) return true;
        if (client->hasState(box, ATSPI_STATE_ACTIVE)) input->key(XK_Return);
        return false;
    }, 20000);
}

void OnTheDisplay::openGroupView() {
    AtspiNode icon = item(desktopList, "Vantrel");
    ASSERT_TRUE(icon.valid());
    doubleClickOn(icon);
    if (HasFatalFailure()) return;
    groupView = frame("Vantrel - Group View");
    ASSERT_TRUE(groupView.valid()) << "a double-click on Vantrel opened no Group View\n" << session.shellErr();
    // The box has to go before the panes are used, since it would otherwise hold the keyboard.
    ASSERT_TRUE(dismissProductInformation()) << "no product information over the first Group View";
    groupPane = list(groupView, "Groups");
    contentsPane = list(groupView, "Contents of");
    ASSERT_TRUE(groupPane.valid() && contentsPane.valid()) << client->dump(groupView);
    // The pane may fill after it shows; it is ready once its names equal the folder's groups, in
    // the same order.
    ASSERT_TRUE(waitUntil([&] { return names(groupPane) == groupTitles(); }))
        << ::testing::PrintToString(names(groupPane));
}

std::vector<std::string> OnTheDisplay::groupTitles() {
    std::vector<std::string> out;
    for (auto& g : groups()) out.push_back(g.title);
    return out;
}

std::vector<std::string> OnTheDisplay::memberTitles(const std::string& group) {
    std::vector<std::string> out;
    std::vector<GroupLine> all;
    // Tests call this while polling, so a refused read gives a text that matches no expected list,
    // and the poll tries again.
    if (!tryGroups(&all)) return {"(vantrel-groups refused)"};
    for (auto& g : all)
        if (g.title == group)
            for (auto& m : g.members) {
                VellClientObjectInfo info;
                // A member the shell cannot describe appears as its handle, which keeps the count
                // right and shows in a failure's output.
                out.push_back(VellClientQueryObject(m.c_str(), &info) ? info.title : m);
            }
    return out;
}

std::string OnTheDisplay::desktopPath() const { return testHome() + "/Desktop"; }

} // namespace vtest

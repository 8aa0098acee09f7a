// Where the views' windows come back, read from the window manager: after restarts of the shell,
// after a view was moved and resized by the mouse and closed, and when the stored rectangle no
// longer fits the screen. And what the screen itself shows of them (as screenshot tools and screen
// sharing read it): painted windows, not black ones.
#include <X11/keysym.h>

#include <QImage>
#include <QSet>
#include <algorithm>
#include <map>
#include <thread>

#include "host/client.h"
#include "host/sys/profile.h"
#include "real_input_fixture.h"
#include "vell/ws/stored_pos.h"

namespace vtest {
namespace {

constexpr int kScreenW = 1600, kScreenH = 1000; // OnTheDisplay's screen

std::string frameText(const XTopLevel& w) {
    return "frame " + std::to_string(w.frameX) + "," + std::to_string(w.frameY) + " " + std::to_string(w.frameCx) +
           "x" + std::to_string(w.frameCy) + ", client " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
           std::to_string(w.cx) + "x" + std::to_string(w.cy);
}

bool samePlace(const XTopLevel& a, const XTopLevel& b) {
    return a.frameX == b.frameX && a.frameY == b.frameY && a.frameCx == b.frameCx && a.frameCy == b.frameCy;
}

// How many colours an area of the screen shows (up to limit).
int colours(const QImage& screen, const QRect& area, int limit = 8) {
    QSet<QRgb> seen;
    QRect r = area.intersected(screen.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            seen.insert(screen.pixel(x, y) & 0xFFFFFF);
            if (seen.size() >= limit) return int(seen.size());
        }
    return int(seen.size());
}

class ViewWindows : public OnTheDisplay {
  protected:
    int firstDisplay() const override { return 290; }

    // Stops the shell (it stores its views as it ends) and starts it again with env added; the
    // desktop's nodes are those of the new shell.
    void restart(const std::vector<std::string>& env = {}) {
        ASSERT_EQ(session.stopShell(SIGTERM), 0) << session.shellErr();
        std::vector<std::string> all = shellEnv();
        all.insert(all.end(), env.begin(), env.end());
        ASSERT_TRUE(session.startShell(all)) << session.shellErr();
        desktop = frame("Desktop", 60000);
        ASSERT_TRUE(desktop.valid()) << "no desktop after the restart\n" << session.shellErr();
        desktopList = list(desktop);
        ASSERT_TRUE(desktopList.valid());
        ASSERT_TRUE(item(desktopList, "Vantrel", 60000).valid()) << ::testing::PrintToString(names(desktopList));
    }
    // Opens a view by a double-click on its record on the desktop, as a person does; its window as
    // the window manager lists it once it stands still (mapped and framed).
    bool openByDoubleClick(const QString& record, const QString& title, XTopLevel* out) {
        AtspiNode icon = item(desktopList, record);
        if (!icon.valid()) return false;
        doubleClickOn(icon);
        AtspiNode view = frame(title, 60000);
        if (!view.valid()) return false;
        if (title == "Group View" && !productDismissed_) productDismissed_ = dismissProductInformation();
        std::string name = client->name(view).toStdString();
        XTopLevel last{};
        // Framed: the window manager has said its decorations, and two looks agree.
        return waitUntil([&] {
            XTopLevel now;
            if (!input->findWindow(name, &now) || now.frameCy == now.cy) return false;
            bool still = samePlace(now, last);
            last = now;
            *out = now;
            return still;
        }, 60000);
    }
    // The Group View's title as the window manager shows it.
    std::string groupViewTitle() {
        AtspiNode view = frame("Group View");
        return view.valid() ? client->name(view).toStdString() : std::string();
    }
    bool productDismissed_ = false;
};

TEST_F(ViewWindows, ViewsComeBackWhereTheyWereAfterFiveRestarts) {
    ASSERT_NE(VellClientCreateObject("VellFolder", "Letters", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u)
        << VellClientErrorText();
    ASSERT_TRUE(item(desktopList, "Letters").valid()) << ::testing::PrintToString(names(desktopList));
    struct View {
        QString record, title;
        int right, bottom; // the mouse leaves the frame this far from the screen's right and bottom
    } views[] = {{"Letters", "Letters", 40, 40}, {"Vantrel", "Group View", 90, 70}};
    std::map<std::string, XTopLevel> placed;
    for (const View& v : views) {
        XTopLevel w;
        ASSERT_TRUE(openByDoubleClick(v.record, v.title, &w)) << v.title.toStdString() << " did not open";
        // Into the lower right, clear of the desktop's icons, whole on the screen.
        int x = kScreenW - v.right - w.frameCx + (w.x - w.frameX), y = kScreenH - v.bottom - w.frameCy + (w.y - w.frameY);
        ASSERT_TRUE(moveWindow(w.title, x, y)) << v.title.toStdString() << " did not follow its title bar";
        ASSERT_TRUE(input->findWindow(w.title, &w));
        placed[v.title.toStdString()] = w;
    }
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("restart " + std::to_string(run));
        restart();
        if (HasFatalFailure()) return;
        for (const View& v : views) {
            const XTopLevel& was = placed[v.title.toStdString()];
            XTopLevel now;
            ASSERT_TRUE(openByDoubleClick(v.record, v.title, &now)) << v.title.toStdString() << " did not open";
            EXPECT_TRUE(samePlace(now, was))
                << v.title.toStdString() << " was at " << frameText(was) << ", came back at " << frameText(now);
        }
    }
}

TEST_F(ViewWindows, AGroupViewMovedResizedAndClosedComesBackAsItWasWhileTheShellRuns) {
    makeStandardGroups();
    XTopLevel w;
    ASSERT_TRUE(openByDoubleClick("Vantrel", "Group View", &w));
    std::string title = w.title;
    ASSERT_TRUE(moveWindow(title, 300, 200));
    ASSERT_TRUE(input->findWindow(title, &w));
    // The frame's bottom right corner, dragged as a person resizes a window.
    int cornerX = w.frameX + w.frameCx - 3, cornerY = w.frameY + w.frameCy - 3;
    input->drag(cornerX, cornerY, cornerX - 180, cornerY - 120);
    ASSERT_TRUE(waitUntil([&] { return input->findWindow(title, &w) && w.cx < 900 && w.cy < 520; }, 20000))
        << "the corner did not resize the view: " << frameText(w);
    // Another group displayed, by a double-click on its record.
    groupView = frame("Group View");
    groupPane = list(groupView, "Groups");
    contentsPane = list(groupView, "Contents of");
    ASSERT_TRUE(groupPane.valid() && contentsPane.valid()) << client->dump(groupView);
    std::vector<std::string> titles = groupTitles();
    ASSERT_GE(titles.size(), 2u);
    std::string shown = titles[1];
    doubleClickOn(item(groupPane, QString::fromStdString(shown)));
    ASSERT_TRUE(waitUntil([&] { return client->name(contentsPane).toStdString() == "Contents of " + shown; }))
        << client->name(contentsPane).toStdString();
    ASSERT_TRUE(input->findWindow(title, &w));
    XTopLevel was = w;

    ASSERT_TRUE(closeWindow(title));
    XTopLevel again;
    ASSERT_TRUE(openByDoubleClick("Vantrel", "Group View", &again));
    EXPECT_TRUE(samePlace(again, was)) << "was at " << frameText(was) << ", came back at " << frameText(again);
    AtspiNode contents = list(frame("Group View"), "Contents of");
    EXPECT_TRUE(waitUntil([&] { return client->name(contents).toStdString() == "Contents of " + shown; }))
        << "the view came back showing " << client->name(contents).toStdString() << ", not " << shown;
}

TEST_F(ViewWindows, AStoredRectangleThatNoLongerFitsComesBackInsideTheScreen) {
    // The view's stored rectangle is written as a shell would have left it, with the shell stopped.
    struct Case {
        const char* name;
        vell::ws::StoredPos stored;
        std::vector<std::string> env; // of the shell that shows it
    } cases[] = {
        {"larger than the screen", {vell::ws::kStoredPosTag, -40, 10, 2400, 1500, 0}, {}},
        {"right of and below the screen", {vell::ws::kStoredPosTag, 1500, 900, 500, 400, 0}, {}},
        // Fits at scale 1, twice the screen at scale 2.
        {"stored at another scale", {vell::ws::kStoredPosTag, 500, 300, 1000, 600, 0}, {"QT_SCALE_FACTOR=2"}},
    };
    std::string key = "Frame:" + digits(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(session.stopShell(SIGTERM), 0);
        BYTE bytes[vell::ws::kStoredPosSize];
        vell::ws::encodeStoredPos(c.stored, bytes);
        ASSERT_TRUE(VellPrfWriteData("ExVantrel", key.c_str(), bytes, sizeof bytes));
        VellPrfClose();
        std::vector<std::string> env = shellEnv();
        env.insert(env.end(), c.env.begin(), c.env.end());
        ASSERT_TRUE(session.startShell(env)) << session.shellErr();
        // Opened by the command line: where the view's window goes is the question here, and the
        // desktop's icons are elsewhere at another scale.
        RunResult r;
        std::thread open([&] { r = session.vell({"open", "<VANTREL>"}); });
        AtspiNode view = frame("Group View", 60000);
        if (view.valid() && !productDismissed_) productDismissed_ = dismissProductInformation();
        open.join();
        ASSERT_TRUE(view.valid()) << "no Group View: " << r.err << session.shellErr();
        XTopLevel w;
        std::string title = client->name(view).toStdString();
        EXPECT_TRUE(waitUntil([&] {
            return input->findWindow(title, &w) && w.frameCy > w.cy && w.frameX >= 0 && w.frameY >= 0 &&
                   w.frameX + w.frameCx <= kScreenW && w.frameY + w.frameCy <= kScreenH;
        }, 60000)) << "the view is at " << frameText(w) << " on a screen of " << kScreenW << "x" << kScreenH;
        EXPECT_TRUE(closeWindow(title));
    }
}

TEST_F(ViewWindows, TheScreenShowsTheWindowsPaintedNotBlack) {
    ASSERT_NE(VellClientCreateObject("VellFolder", "Letters", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS), 0u);
    ASSERT_TRUE(item(desktopList, "Letters").valid());
    // The screen as the X server holds it, the way screenshot tools and screen sharing read it: a
    // window's own area shows what it drew (menu bar, records, status line), never one colour. Each
    // is looked at while it is the top window: the desktop first, then the Group View, then a
    // folder's view opened while the Group View is up.
    struct Case {
        const char* name;
        QString record, title; // opened by a double-click on the desktop's record; none for the desktop
    } cases[] = {{"the desktop", "", "Desktop"},
                 {"the Group View", "Vantrel", "Group View"},
                 {"a folder's view over another view", "Letters", "Letters"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XTopLevel w;
        if (c.record.isEmpty())
            ASSERT_TRUE(input->findWindow(c.title.toStdString(), &w));
        else
            ASSERT_TRUE(openByDoubleClick(c.record, c.title, &w)) << c.name << " did not open";
        // Into the lower right, off the desktop's icons (the next one is double-clicked there).
        if (!c.record.isEmpty()) {
            ASSERT_TRUE(moveWindow(w.title, kScreenW - 40 - w.cx, kScreenH - 40 - w.cy));
            ASSERT_TRUE(input->findWindow(w.title, &w));
        }
        // The desktop's icons lie in its top left corner.
        QRect area = c.record.isEmpty() ? QRect(w.x, w.y, 500, 200) : QRect(w.x, w.y, w.cx, w.cy);
        QImage screen;
        EXPECT_TRUE(waitUntil([&] {
            screen = input->grabScreen();
            return colours(screen, area) >= 3;
        }, 60000)) << c.name << " shows " << colours(screen, area) << " colour(s) on the screen at " << frameText(w);
    }
}

} // namespace
} // namespace vtest

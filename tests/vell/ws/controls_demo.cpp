// The controls on a real display, for screenshots: a frame with the class library's menu bar and a
// pull-down open, the group record pop-up menu with its submenu open, the installer's dialog (from
// this program's own resources) and a help panel. vell_ws_controls_demo <folder> saves
// menubar.png, popup.png, dialog.png and help.png there and ends.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "host/errors.h"
#include "host/ws/dialog.h"
#include "host/ws/draw.h"
#include "host/ws/help.h"
#include "host/ws/menu.h"
#include "host/ws/ws.h"
#include "vell/ws/peer.h"

namespace {

// Builds a frame over a plain backdrop and queues the scenes as timers before the event loop
// starts, so their delays alone set the order. Scenes open something in one callback and
// photograph it in a later one, which leaves time for painting. The pictures are due at about
// 2200, 4300, 6200 and 8200 ms; a scene has to be closed before the next one opens. Failures are
// counted rather than ending the run, and the last callback turns the count into the exit code.
std::string g_out;
int g_failures = 0;

// A client that looks like a Group View: two panes of titles with a split line between them.
MRESULT clientProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != VM_PAINT) return VellDefWindowProc(h, msg, mp1, mp2);
    HPS ps = reinterpret_cast<HPS>(mp1);
    VellRect r;
    VellQueryWindowRect(h, &r);
    VellPsSetRgbMode(ps, TRUE);
    VellPsFillRect(ps, &r, LONG(VellQuerySysColor(VSYSCLR_WINDOW)));
    // The left pane takes a third of the width and everything else is placed relative to this, so
    // the picture adapts when the frame is resized.
    LONG split = r.xRight / 3;
    VellPsSetColor(ps, LONG(VellQuerySysColor(VSYSCLR_TITLEBOTTOM)));
    VellPoint a{split, 0}, b{split, r.yBottom};
    VellPsLine(ps, &a, &b);
    LONG fg = LONG(VellQuerySysColor(VSYSCLR_WINDOWTEXT)), bg = LONG(VellQuerySysColor(VSYSCLR_WINDOW));
    VellRect title{12, 8, split - 8, 30};
    VellPsDrawText(ps, -1, "Groups", &title, fg, bg, VDT_LEFT | VDT_VCENTER);
    VellRect title2{split + 12, 8, r.xRight - 8, 30};
    VellPsDrawText(ps, -1, "Contents of Work", &title2, fg, bg, VDT_LEFT | VDT_VCENTER);
    const char* groups[] = {"Work", "Games", "Tools", "Other"};
    for (int i = 0; i < 4; ++i) {
        // Rows are 22 high and start 26 apart: the first spans 40 to 62, the second 66 to 88. The
        // object pane uses the same numbers, so the rows line up.
        VellRect line{12, 40 + i * 26, split - 8, 62 + i * 26};
        bool selected = i == 0;
        if (selected) {
            // Reaches a little beyond the text on both sides and is filled before the text is
            // drawn, which would otherwise be covered.
            VellRect hi{6, line.yTop, split - 6, line.yBottom};
            VellPsFillRect(ps, &hi, LONG(VellQuerySysColor(VSYSCLR_HILITEBACKGROUND)));
        }
        VellPsDrawText(ps, -1, groups[i], &line,
                       LONG(VellQuerySysColor(selected ? VSYSCLR_HILITEFOREGROUND : VSYSCLR_WINDOWTEXT)), bg,
                       VDT_LEFT | VDT_VCENTER);
    }
    const char* objects[] = {"Report.odt", "Budget.ods", "Shadow of Projects", "Notes.txt"};
    for (int i = 0; i < 4; ++i) {
        VellRect line{split + 12, 40 + i * 26, r.xRight - 8, 62 + i * 26};
        // The third entry is drawn in the shadow text colour to set it apart from ordinary
        // objects.
        VellPsDrawText(ps, -1, objects[i], &line,
                       LONG(VellQuerySysColor(i == 2 ? VSYSCLR_SHADOWTEXT : VSYSCLR_WINDOWTEXT)), bg,
                       VDT_LEFT | VDT_VCENTER);
    }
    return 0;
}

// The delay counts from this call, so the calls in main share nearly the same starting point. The
// application object is the context, so it must exist already, and a callback still pending when
// it is destroyed does not run.
void after(int ms, std::function<void()> f) {
    QTimer::singleShot(ms, qApp, std::move(f));
}

// Saves the screen around the given widgets (their frames and whatever pops up over them).
void shoot(const char* name, std::initializer_list<QWidget*> widgets) {
    // Null and hidden widgets are passed over, so callers can hand in a pop-up that may not have
    // opened.
    QRect area;
    for (QWidget* w : widgets)
        if (w && w->isVisible()) area |= w->frameGeometry();
    area.adjust(-24, -24, 24, 24);
    QScreen* screen = QGuiApplication::primaryScreen();
    // The margin of 24 may reach past the edge of the screen, so the area is cut back to what can
    // be grabbed.
    area &= screen->geometry();
    QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    std::string path = g_out + "/" + name;
    if (!shot.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "controls_demo: cannot save %s\n", path.c_str());
        ++g_failures;
    }
}

// Handles the initialisation to give field 102 a sample path and the focus; the other messages go
// to the default dialog procedure.
MRESULT installerDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_INITDLG) {
        VellSetDlgItemText(dlg, 102, "/usr/lib/vantrel");
        VellSetFocus(VellWindowFromId(dlg, 102));
        return TRUE;
    }
    return VellDefDlgProc(dlg, msg, mp1, mp2);
}

} // namespace

int main(int argc, char** argv) {
    // Checked before the application object is created, so a call without a folder ends with 2
    // even where there is no display. A failed setup ends with 1, and a failed scene with 3.
    if (argc < 2) {
        std::fprintf(stderr, "usage: vell_ws_controls_demo <folder for the screenshots>\n");
        return 2;
    }
    g_out = argv[1];
    QApplication app(argc, argv);
    HMQ hmq = VellCreateMsgQueue(VellInitialize(0), 0);
    HMODULE vantrel = nullptr;
    char why[256] = {};
    if (VellLoadModule(why, sizeof why, "VANTREL", &vantrel) != VELL_OK) {
        std::fprintf(stderr, "controls_demo: VANTREL not found: %s\n", why);
        return 1;
    }
    QScreen* screen = QGuiApplication::primaryScreen();

    // A quiet desktop behind the windows.
    QWidget desktop;
    // Keeps the backdrop below the frame, the menus and the dialog, which would otherwise be
    // hidden by a window of full screen size.
    desktop.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    desktop.setStyleSheet("background: #4a5d6e;");
    desktop.setGeometry(screen->geometry());
    desktop.show();

    VellRegisterClass("Demo.GroupView", clientProc, VCS_SIZEREDRAW, 0);
    ULONG flags = VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_MENU | VFCF_SIZEBORDER | VFCF_MINBUTTON | VFCF_MAXBUTTON;
    HWND client = 0;
    // Created without the visible style, so the menu changes below are made before the frame is
    // first shown.
    HWND frame = VellCreateFrame(HWND_DESKTOP, 0, &flags, "Demo.GroupView", "Projects - Group View", 0, vantrel,
                                 17925, &client);
    HWND bar = VellWindowFromId(frame, VFID_MENU);
    if (!frame || !bar) {
        std::fprintf(stderr, "controls_demo: no frame or menu bar\n");
        return 1;
    }
    // Item 17942 sits in a pull-down and not in the bar itself, so the high short asks for a
    // search through the submenus.
    VellSendMsg(bar, VMM_SETITEMTEXT, VellMpFromShorts(17942, TRUE), MPARAM("Minimize on ~open"));
    VellSendMsg(bar, VMM_SETITEMATTR, VellMpFromShorts(17942, TRUE), VellMpFromShorts(VMIA_CHECKED, VMIA_CHECKED));
    VellSetWindowPos(frame, 0, 60, 60, 520, 340, VSWP_MOVE | VSWP_SIZE | VSWP_SHOW | VSWP_ACTIVATE);
    QWidget* frameWidget = vell::ws::peerOf(frame);

    // 1. The menu bar with the View pull-down open.
    after(1200, [&] {
        // Index 1 is the second title. Using value() gives a null action when the bar has fewer
        // titles, where indexing would not be allowed.
        auto* qbar = qobject_cast<QMenuBar*>(vell::ws::peerOf(bar));
        if (qbar) qbar->setActiveAction(qbar->actions().value(1));
    });
    after(2200, [&] {
        shoot("menubar.png", {frameWidget, QApplication::activePopupWidget()});
        // Closed here so that the pull-down is gone before the pop-up menu of the next scene
        // opens.
        if (QWidget* p = QApplication::activePopupWidget()) p->close();
    });

    // 2. The group record menu popped up over the client with its submenu open.
    HWND popup = 0;
    after(2800, [&] {
        popup = VellLoadMenu(HWND_OBJECT, vantrel, 16896);
        // The loaded texts are used as printf formats: each is read, filled in with the group name
        // and written back to its item.
        for (USHORT id : {17930, 17935, 17936, 17932, 17931}) {
            char text[96], format[48];
            VellSendMsg(popup, VMM_QUERYITEMTEXT, VellMpFromShorts(id, sizeof format), MPARAM(format));
            std::snprintf(text, sizeof text, format, "Games");
            VellSendMsg(popup, VMM_SETITEMTEXT, VellMpFromShorts(id, TRUE), MPARAM(text));
        }
        VellSendMsg(popup, VMM_DELETEITEM, VellMpFromShorts(17930, TRUE), 0); // not on the displayed group
        VellPoint at{60, 70};
        VellPopupMenu(client, frame, popup, at.x, at.y, 17928,
                      VPU_HCONSTRAIN | VPU_VCONSTRAIN | VPU_SELECTITEM | VPU_KEYBOARD | VPU_MOUSEBUTTON1);
    });
    after(3300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (a->menu()) {
                // The pointer is moved onto the item as well as making it active, so the submenu
                // opens as it would for a user and the item is shown as selected.
                QTest::mouseMove(menu, menu->actionGeometry(a).center());
                menu->setActiveAction(a);
            }
    });
    after(4300, [&] {
        // With the submenu open, the active pop-up is the submenu and the loop looks for the other
        // visible menu. If it did not open, sub is the menu itself, top stays null and shoot()
        // skips it.
        QWidget* sub = QApplication::activePopupWidget();
        QWidget* top = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(w) && w->isVisible() && w != sub) top = w;
        shoot("popup.png", {frameWidget, top, sub});
        VellDismissMenu(popup);
    });

    // 3. The installer's dialog, from this program's own resources, run modally.
    after(5000, [&] {
        VellShowWindow(frame, FALSE); // the dialog alone on the desktop
        HWND dlg = VellLoadDlg(HWND_DESKTOP, 0, installerDlgProc, nullptr, 100, nullptr);
        if (!dlg) {
            std::fprintf(stderr, "controls_demo: dialog 100 not loaded\n");
            ++g_failures;
            // Only this scene is given up; the help timer is already queued and still ends the
            // program.
            return;
        }
        VellSwp swp;
        VellQueryWindowPos(dlg, &swp);
        // Centres the dialog: on a screen 1920 wide, one of width 400 goes to x = 760. The zero
        // size has no effect because VSWP_SIZE is not among the flags.
        VellSetWindowPos(dlg, VHWND_TOP, (screen->geometry().width() - swp.cx) / 2,
                         (screen->geometry().height() - swp.cy) / 2, 0, 0, VSWP_MOVE | VSWP_ZORDER);
        // Must be queued before VellProcessDlg, which does not return until the dialog is
        // dismissed. The timer fires inside that call, takes the picture and dismisses the dialog.
        after(1200, [dlg] {
            shoot("dialog.png", {vell::ws::peerOf(dlg)});
            VellDismissDlg(dlg, VDID_CANCEL);
        });
        VellProcessDlg(dlg);
        // Dismissing ends the modal run but the window is still destroyed explicitly, once nothing
        // is using it any more.
        VellDestroyWindow(dlg);
    });

    // 4. A panel of the class library's help.
    after(7000, [&] {
        APIRET rc = VellShowHelpPanel(vantrel, "VANTREL.HLP", 17925);
        if (rc) {
            std::fprintf(stderr, "controls_demo: help panel not shown (%u)\n", unsigned(rc));
            ++g_failures;
        }
    });
    after(8200, [&] {
        // Without a help window there is no picture to take. The failure was already counted when
        // the panel could not be shown.
        if (HWND help = VellQueryHelpWindow()) shoot("help.png", {vell::ws::peerOf(help)});
        QCoreApplication::exit(g_failures ? 3 : 0);
    });
    int rc = app.exec();
    // Runs after the event loop has ended but while the application object still exists.
    VellDestroyMsgQueue(hmq);
    return rc;
}

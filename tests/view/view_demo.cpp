// The Group View on a real display, for screenshots: a Vantrel folder with the standard groups and
// the misc group displayed at the default split (groupview.png), the same view after the split bar
// was dragged (groupview_dragged.png), and an older host's owner-drawn contents pane showing the
// "Misc" group, whose folder shadows have their titles in the shadow colours (groupview_ownerdraw.png),
// the group record menu with its "~Selected contents" submenu open (groupview_menu.png) and two
// groups being dragged between two others, just before the drop (groupview_drag.png); the group
// menu opened with the menu key beside the focused group (groupview_keymenu.png) and the menu bar
// after F10 (groupview_menubar.png).
//   view_demo <home folder> <folder for the screenshots>
//   view_demo --grab <png>     (only a screenshot of the whole screen)
//   view_demo --press-enter    (only a press of Enter on the display)
//   view_demo --grab-window <title> <png>   (only the window whose title holds <title>)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/objects/objects.h"
#include "host/sys/profile.h"
#include "host/ws/dragdrop.h"
#include "host/ws/input.h"
#include "host/ws/menu.h"
#include "host/ws/ws.h"
#include "vell/shell/standard_objects.h"
#include "view/group_view.h"

namespace {

std::string g_out;
int g_failures = 0;

void run(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

template <class Pred>
bool runUntil(Pred pred, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < ms) run(20);
    return pred();
}

void shoot(const char* name, HWND frame) {
    VellSwp pos{};
    VellQueryWindowPos(frame, &pos);
    QRect area(pos.x - 30, pos.y - 50, pos.cx + 60, pos.cy + 80);
    QScreen* screen = QGuiApplication::primaryScreen();
    area &= screen->geometry();
    QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    std::string path = g_out + "/" + name;
    if (!shot.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "view_demo: cannot save %s\n", path.c_str());
        ++g_failures;
    }
}

Group* groupTitled(ExVantrel* folder, const char* title) {
    Group* found = nullptr;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (folder->exGroupListNext(e, &g))
            if (!found && std::string(g->title) == title) found = g;
        folder->exGroupListEndEnum(e);
    }
    return found;
}

// The group pane under a scripted drag: the drop waits until the picture of the drag in progress
// (source emphasis on the dragged groups, the target line between two records) is taken.
VellWndProc g_groupPaneProc = nullptr;
HWND g_dragFrame = 0;
MRESULT groupPaneWhileDragged(HWND pane, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VDM_DROP && g_dragFrame) {
        run(800);
        shoot("groupview_drag.png", g_dragFrame);
        g_dragFrame = 0;
    }
    return VellCallProc(g_groupPaneProc, pane, msg, mp1, mp2);
}

VellRecordCore* groupRecord(HWND groups, Group* group) {
    for (auto* r = reinterpret_cast<VellRecordCore*>(
             VellSendMsg(groups, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
         r; r = reinterpret_cast<VellRecordCore*>(
                VellSendMsg(groups, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
        if (reinterpret_cast<ExGroupRecord*>(r)->group == group) return r;
    return nullptr;
}

// The menus by keyboard alone, with the pointer left far off in the contents pane's corner: the
// group menu asked for with the menu key beside the cursored group (groupview_keymenu.png; the
// menu Qt shows must lie beside the record, level with it), and F10 highlighting the menu bar's
// first title (groupview_menubar.png).
void keyboardMenus(HWND frame, HWND groups, VellRecordCore* group) {
    HWND contents = VellWindowFromId(frame, VFID_CLIENT);
    VellRect far{}, rc{};
    VellQueryWindowRect(contents, &far);
    VellInputMouseMove(contents, far.xRight - 4, far.yBottom - 4, 0);
    if (!group || !VellSendMsg(groups, VCM_QUERYRECORDRECT, MPARAM(&rc), MPARAM(group))) {
        std::fprintf(stderr, "view_demo: no group for the keyboard menu\n");
        ++g_failures;
        return;
    }
    VellInputFocus(groups);
    VellSendMsg(groups, VCM_SETRECORDEMPHASIS, MPARAM(group), VellMpFromShorts(TRUE, VCRA_CURSORED));
    VellInputKeyStroke(groups, VVK_MENU, 0, 0);
    run(800);
    VellPoint corners[2] = {{rc.xLeft, rc.yTop}, {rc.xRight, rc.yBottom}};
    VellMapWindowPoints(groups, HWND_DESKTOP, corners, 2);
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) {
        std::fprintf(stderr, "view_demo: the menu key showed no menu\n");
        ++g_failures;
    } else {
        QRect m = popup->geometry();
        bool beside = m.left() >= corners[1].x - 1 || m.right() < corners[0].x;
        bool level = m.top() <= corners[1].y && m.bottom() >= corners[0].y;
        if (!beside || !level) {
            std::fprintf(stderr, "view_demo: the keyboard menu at %d,%d is not beside its group at %d,%d-%d,%d\n",
                         m.left(), m.top(), corners[0].x, corners[0].y, corners[1].x, corners[1].y);
            ++g_failures;
        }
    }
    shoot("groupview_keymenu.png", frame);
    if (HWND menu = VellWindowFromId(HWND_OBJECT, EXMENU_GROUP_RECORD)) VellDismissMenu(menu);
    run(300);

    VellInputFocus(groups);
    VellInputKeyStroke(0, VVK_F1 + 9, 0, 0);
    run(500);
    HWND bar = VellWindowFromId(frame, VFID_MENU);
    if (VellSendMsg(bar, VMM_QUERYSELITEMID, 0, 0) != VellSendMsg(bar, VMM_ITEMIDFROMPOSITION, 0, 0)) {
        std::fprintf(stderr, "view_demo: F10 did not highlight the first title\n");
        ++g_failures;
    }
    shoot("groupview_menubar.png", frame);
    VellInputKeyStroke(0, VVK_ESC, 0, 0);
    run(300);
}

} // namespace

// Presses Enter on the display through the X test extension (the libraries are loaded by name, so
// the program builds without their headers). For a box that another program shows.
int pressEnter() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return 1;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto keycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11, "XKeysymToKeycode"));
    auto flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
    auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    auto key = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
    void* display = open && keycode && flush && close && key ? open(nullptr) : nullptr;
    if (!display) return 1;
    unsigned code = keycode(display, 0xff0d); // Return
    key(display, code, 1, 0);
    key(display, code, 0, 0);
    flush(display);
    close(display);
    return 0;
}

// Where the top-level window whose title contains `title` lies on the screen (the first found in
// the X window tree, the window manager's frames searched too); false when there is none. X is
// loaded by name, as for pressEnter.
bool findWindow(const char* title, int* x, int* y, unsigned* width, unsigned* height) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    using Window = unsigned long;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto rootOf = reinterpret_cast<Window (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
    auto tree = reinterpret_cast<int (*)(void*, Window, Window*, Window*, Window**, unsigned*)>(dlsym(x11, "XQueryTree"));
    auto fetchName = reinterpret_cast<int (*)(void*, Window, char**)>(dlsym(x11, "XFetchName"));
    auto geometry = reinterpret_cast<int (*)(void*, Window, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                                             unsigned*)>(dlsym(x11, "XGetGeometry"));
    auto translate = reinterpret_cast<int (*)(void*, Window, Window, int, int, int*, int*, Window*)>(
        dlsym(x11, "XTranslateCoordinates"));
    auto xfree = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFree"));
    auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    void* display = open && rootOf && tree && fetchName && geometry && translate && xfree && close ? open(nullptr) : nullptr;
    if (!display) return false;
    Window root = rootOf(display), found = 0;
    std::vector<Window> todo{root};
    while (!todo.empty() && !found) {
        Window w = todo.back();
        todo.pop_back();
        char* name = nullptr;
        if (w != root && fetchName(display, w, &name) && name) {
            if (std::strstr(name, title)) found = w;
            xfree(name);
        }
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!found && tree(display, w, &r, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i) todo.push_back(children[i]);
            if (children) xfree(children);
        }
    }
    bool ok = false;
    if (found) {
        Window r = 0, child = 0;
        int gx = 0, gy = 0;
        unsigned border = 0, depth = 0;
        ok = geometry(display, found, &r, &gx, &gy, width, height, &border, &depth) &&
             translate(display, found, root, 0, 0, x, y, &child);
    }
    close(display);
    return ok;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--press-enter") return pressEnter();
    // view_demo --grab-window <title> <png>: only the window whose title contains <title>; exit
    // status 3 when there is none.
    if (argc == 4 && std::string(argv[1]) == "--grab-window") {
        QApplication app(argc, argv);
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
        if (!findWindow(argv[2], &x, &y, &width, &height) || width == 0 || height == 0) return 3;
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, x, y, int(width), int(height));
        return shot.save(QString::fromUtf8(argv[3]), "PNG") ? 0 : 1;
    }
    // view_demo --grab <png>: the whole screen as it is (for a shell another program runs).
    if (argc == 3 && std::string(argv[1]) == "--grab") {
        QApplication app(argc, argv);
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        return shot.save(QString::fromUtf8(argv[2]), "PNG") ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: view_demo <home folder> <folder for the screenshots>\n");
        return 2;
    }
    setenv("VELL_HOME", argv[1], 1);
    g_out = argv[2];
    QApplication app(argc, argv);
    HMQ hmq = VellCreateMsgQueue(VellInitialize(0), 0);
    if (VellObjectModelInit(nullptr) != VELL_OK || !VellRegisterClass("ExVantrel", "VANTREL")) {
        std::fprintf(stderr, "view_demo: no object model or no ExVantrel class\n");
        return 1;
    }
    vell::shell::createStandardObjects();
    HOBJECT h = VellCreateObject("ExVantrel", "Vantrel", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    auto* folder = static_cast<ExVantrel*>(VellQueryObject(h));
    if (!folder) {
        std::fprintf(stderr, "view_demo: no folder\n");
        return 1;
    }
    folder->exQueryMiscGroup();
    // A few objects of the folder's own, which land in the misc group.
    for (const char* title : {"Notes", "Budget", "Report", "Travel plans"})
        VellCreateObject("VellProgram", title, "", folder->vellQueryPath().c_str(), VELL_CO_FAILIFEXISTS);
    folder->vellSetup("CREATESTANDARDGROUPS=YES;");
    if (!runUntil([&] { return groupTitled(folder, "Help") && !folder->exAreChangesInProgress(); }, 20000))
        std::fprintf(stderr, "view_demo: the standard groups did not arrive\n");

    // Something stored already: no product-information box over the picture.
    VellPrfWriteString("ExVantrel", "Demo", "1");
    HWND frame = folder->vellOpen(0, EX_VIEW_GROUP, 0);
    if (!frame) return 1;
    VellSetWindowPos(frame, 0, 60, 60, 680, 440, VSWP_MOVE | VSWP_SIZE);
    run(1500);
    shoot("groupview.png", frame);

    HWND bar = VellWindowFromId(frame, EXID_SPLIT_BAR);
    VellSwp b{};
    VellQueryWindowPos(bar, &b);
    VellInputButton(bar, VINPUT_BUTTON1, 1, 40, TRUE, 0);
    VellInputMouseMove(bar, 300 - b.x, 40, 0);
    VellInputButton(bar, VINPUT_BUTTON1, 300 - b.x, 40, FALSE, 0);
    run(800);
    shoot("groupview_dragged.png", frame);

    // The group record menu of another group, with its "~Selected contents" submenu open for the
    // first object of the contents pane.
    HWND groups = VellWindowFromId(frame, EXID_GROUP_PANE);
    HWND shown = VellWindowFromId(frame, VFID_CLIENT);
    if (auto* first = reinterpret_cast<VellRecordCore*>(
            VellSendMsg(shown, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER))))
        VellSendMsg(shown, VCM_SETRECORDEMPHASIS, MPARAM(first), VellMpFromShorts(TRUE, VCRA_SELECTED));
    VellRecordCore* target = nullptr;
    for (auto* r = reinterpret_cast<VellRecordCore*>(
             VellSendMsg(groups, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
         r; r = reinterpret_cast<VellRecordCore*>(
                VellSendMsg(groups, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
        if (reinterpret_cast<ExGroupRecord*>(r)->group == groupTitled(folder, "Help")) target = r;
    VellRect rc{};
    if (target && VellSendMsg(groups, VCM_QUERYRECORDRECT, MPARAM(&rc), MPARAM(target))) {
        VellInputMouseMove(groups, (rc.xLeft + rc.xRight) / 2, (rc.yTop + rc.yBottom) / 2, 0);
        VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(EXID_GROUP_PANE, VCN_CONTEXTMENU), MPARAM(target));
        run(500);
        if (HWND menu = VellWindowFromId(HWND_OBJECT, EXMENU_GROUP_RECORD)) {
            VellInputMenuItem(menu, EXMENU_SELECTED_CONTENTS);
            run(800);
            shoot("groupview_menu.png", frame);
            VellDismissMenu(menu);
        } else {
            std::fprintf(stderr, "view_demo: no group record menu\n");
            ++g_failures;
        }
    }
    keyboardMenus(frame, groups, groupRecord(groups, groupTitled(folder, "Games")));
    // Two selected groups dragged into the gap above a third; the picture is taken over the
    // target, before the drop.
    {
        VellRecordCore* a = groupRecord(groups, groupTitled(folder, "Games"));
        VellRecordCore* b = groupRecord(groups, groupTitled(folder, "System"));
        VellRecordCore* gap = groupRecord(groups, groupTitled(folder, "Help"));
        VellRect ra{}, rg{};
        if (a && b && gap && VellSendMsg(groups, VCM_QUERYRECORDRECT, MPARAM(&ra), MPARAM(a)) &&
            VellSendMsg(groups, VCM_QUERYRECORDRECT, MPARAM(&rg), MPARAM(gap))) {
            for (auto* r = reinterpret_cast<VellRecordCore*>(
                     VellSendMsg(groups, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED));
                 r; r = reinterpret_cast<VellRecordCore*>(
                        VellSendMsg(groups, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED)))
                VellSendMsg(groups, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(FALSE, VCRA_SELECTED));
            for (VellRecordCore* r : {a, b})
                VellSendMsg(groups, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(TRUE, VCRA_SELECTED));
            run(300);
            g_groupPaneProc = VellSubclassWindow(groups, groupPaneWhileDragged);
            g_dragFrame = frame;
            VellScriptedDrag(groups, (ra.xLeft + ra.xRight) / 2, (ra.yTop + ra.yBottom) / 2, groups,
                             (rg.xLeft + rg.xRight) / 2, rg.yTop + 1, 0);
            if (g_dragFrame) {
                std::fprintf(stderr, "view_demo: the group drag was not dropped\n");
                ++g_failures;
                g_dragFrame = 0;
            }
            VellSubclassWindow(groups, g_groupPaneProc);
            run(300);
        } else {
            std::fprintf(stderr, "view_demo: no groups to drag\n");
            ++g_failures;
        }
    }
    VellDestroyWindow(frame);
    run(300);

    // An older host, and a folder whose contents view is owner-drawn: shadows and templates are
    // drawn by the view.
    setenv("VELL_HOST_VERSION", "20.5", 1);
    folder->vellSetFldrAttr(VCV_NAME | VCA_DRAWICON | VCA_OWNERDRAW, VELL_OPEN_CONTENTS);
    folder->exSetSelectedGroupTitle("Misc");
    frame = folder->vellOpen(0, EX_VIEW_GROUP, 0);
    if (!frame) return 1;
    VellSetWindowPos(frame, 0, 60, 60, 680, 440, VSWP_MOVE | VSWP_SIZE);
    run(1500);
    // One shadow selected, so both shadow colours show.
    HWND contents = VellWindowFromId(frame, VFID_CLIENT);
    if (auto* last = reinterpret_cast<VellRecordCore*>(
            VellSendMsg(contents, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QLAST, VCMA_ITEMORDER))))
        VellSendMsg(contents, VCM_SETRECORDEMPHASIS, MPARAM(last), VellMpFromShorts(TRUE, VCRA_SELECTED));
    VellSetFocus(contents);
    run(500);
    shoot("groupview_ownerdraw.png", frame);
    VellDestroyWindow(frame);
    VellObjectModelTerm();
    VellDestroyMsgQueue(hmq);
    return g_failures ? 1 : 0;
}

// Two containers in a frame, on a real display: an icon view with mini icons and a name view
// showing in-use and source emphasis. With --screenshot FILE it saves the frame as a PNG and quits.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <cstring>
#include <string>
#include <vector>

#include "host/ws/container.h"
#include "host/ws/ws.h"
#include "vell/ws/peer.h"

namespace {

// Builds a frame whose client holds two container panes, fills them with titled, themed records,
// sets sample emphasis and runs the Qt event loop. main() stores the panes in two globals that
// clientProc() reads on VM_SIZE, so the frame gets its size only after both exist. Records go
// through add(), which allocates from the container that will show them and keeps the title in the
// record's extra bytes.
struct Rec {
    VellRecordCore core;
    char title[64];
};

// Returns 0 when the theme has no icon of that name, and add() stores that 0 as the record's icon.
HPOINTER themeIcon(const char* name) {
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) return 0;
    // The pixmap may come out at another size than 64 by 64, so all that follows uses the image's
    // own width and height. ARGB32 gives one 32-bit word per pixel.
    QImage img = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t> argb(size_t(img.width() * img.height()));
    // Copied row by row so that the packed array does not depend on the image's stride; at width
    // 64, row 2 starts at word 128.
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(&argb[size_t(y * img.width())], img.constScanLine(y), size_t(img.width()) * 4);
    return VellCreatePointer(argb.data(), ULONG(img.width()), ULONG(img.height()), 0, 0);
}

Rec* add(HWND cnr, const char* title, const char* icon) {
    // Only the bytes beyond the header are asked for, so header and extra bytes together make up
    // one Rec.
    auto* r = reinterpret_cast<Rec*>(VellSendMsg(cnr, VCM_ALLOCRECORD, sizeof(Rec) - sizeof(VellRecordCore), 1));
    std::strncpy(r->title, title, sizeof r->title - 1);
    r->core.pszIcon = r->title;
    r->core.hptrIcon = themeIcon(icon);
    VellRecordInsert ins{sizeof ins, VCMA_END, nullptr, VCMA_TOP, 1, TRUE};
    VellSendMsg(cnr, VCM_INSERTRECORD, MPARAM(&r->core), MPARAM(&ins));
    return r;
}

// The bits travel in the high half of the second parameter and so must fit in 16 bits. This helper
// only turns emphasis on.
void emphasis(HWND cnr, Rec* r, ULONG bits) {
    VellSendMsg(cnr, VCM_SETRECORDEMPHASIS, MPARAM(&r->core), VellMpFromShorts(TRUE, USHORT(bits)));
}

HWND container(HWND parent, ULONG id, const char* title, ULONG attr) {
    // The 10 by 10 size is a placeholder; clientProc() gives the pane its real place.
    HWND c = VellCreateWindow(parent, VC_CONTAINER, "", ULONG(VWS_VISIBLE) | ULONG(VCCS_EXTENDEDSEL), 0, 0, 10, 10, parent, id, nullptr);
    VellCnrInfo info{sizeof info, title, attr | VCA_CONTAINERTITLE | VCA_TITLESEPARATOR | VCA_TITLEREADONLY | VCA_DRAWICON, 0};
    VellSendMsg(c, VCM_SETCNRINFO, MPARAM(&info), VCMA_CNRTITLE | VCMA_FLWINDOWATTR);
    return c;
}

HWND g_left = 0, g_right = 0;

// The client lays the two panes out side by side with a small gap.
MRESULT clientProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // A size message that arrives before both panes exist only gets the default handling.
    if (msg == VM_SIZE && g_left && g_right) {
        LONG cx = LONG(VellMpLoShort(mp2)), cy = LONG(VellMpHiShort(mp2));
        // For a width of 700 the split is 280: the left pane takes 278, the right one starts at
        // 282 and is 418 wide, which leaves a gap of 4.
        LONG split = cx * 2 / 5;
        VellSetWindowPos(g_left, 0, 0, 0, split - 2, cy, VSWP_MOVE | VSWP_SIZE);
        VellSetWindowPos(g_right, 0, split + 2, 0, cx - split - 2, cy, VSWP_MOVE | VSWP_SIZE);
    }
    return VellDefWindowProc(h, msg, mp1, mp2);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // With no theme, or just the hicolor fallback, the icon names used below may not be found.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("Adwaita");
    std::string shot;
    // Stops one short of the end so that a value always follows the option; if it is repeated, the
    // last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--screenshot") shot = argv[i + 1];
    HMQ hmq = VellCreateMsgQueue(VellInitialize(0), 0);
    VellRegisterClass("Demo.Client", clientProc, 0, 0);
    HWND client = 0;
    HWND frame = VellCreateFrame(HWND_DESKTOP, 0, nullptr, "Demo.Client", "Project Files", 0, nullptr, 0, &client);
    g_left = container(client, 10, "Groups", VCV_ICON | VCV_MINI);
    g_right = container(client, 11, "Contents of Reports", VCV_NAME | VCV_MINI);
    for (auto [t, i] : std::vector<std::pair<const char*, const char*>>{
             {"Reports", "folder"}, {"Letters", "folder"}, {"Pictures", "folder-pictures"},
             {"Music", "folder-music"}, {"Programs", "application-x-executable"}, {"Other", "folder-documents"}})
        add(g_left, t, i);
    // Records were appended, so the first in item order is "Reports".
    Rec* reports = reinterpret_cast<Rec*>(VellSendMsg(g_left, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
    emphasis(g_left, reports, VCRA_INUSE | VCRA_SELECTED | VCRA_CURSORED);
    std::vector<Rec*> docs;
    for (auto [t, i] : std::vector<std::pair<const char*, const char*>>{
             {"Annual report 2026.odt", "x-office-document"}, {"Budget.ods", "x-office-spreadsheet"},
             {"Board presentation.odp", "x-office-presentation"}, {"Meeting notes.txt", "text-x-generic"},
             {"Site photo.png", "image-x-generic"}, {"Archive.tar.gz", "package-x-generic"},
             {"Quarterly figures.csv", "text-x-generic"}, {"Summary.pdf", "x-office-document"}})
        docs.push_back(add(g_right, t, i));
    emphasis(g_right, docs[1], VCRA_INUSE);
    emphasis(g_right, docs[3], VCRA_SOURCE);
    emphasis(g_right, docs[4], VCRA_SELECTED);
    emphasis(g_right, docs[5], VCRA_SELECTED | VCRA_CURSORED);
    // Sizing the frame now, with both panes stored, lets clientProc() lay them out.
    VellSetWindowPos(frame, 0, 40, 40, 720, 420, VSWP_MOVE | VSWP_SIZE | VSWP_SHOW);
    VellSetFocus(g_right);
    if (!shot.empty()) {
        // The delay leaves the event loop time to show and paint the frame. The captured locals
        // live in main() until exec() returns.
        QTimer::singleShot(800, [&] {
            // The screen where the frame is, so a window manager's decorations are in the picture.
            QWidget* w = vell::ws::peerOf(frame);
            QRect fg = w ? w->frameGeometry() : QRect();
            // Without a widget no picture is taken, but the program still quits.
            if (w) QGuiApplication::primaryScreen()->grabWindow(0, fg.x(), fg.y(), fg.width(), fg.height()).save(QString::fromStdString(shot));
            app.quit();
        });
    }
    int rc = app.exec();
    // The window goes before its message queue, and both go while the QApplication still exists.
    VellDestroyWindow(frame);
    VellDestroyMsgQueue(hmq);
    return rc;
}

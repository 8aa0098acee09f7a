// A frame with a client window on a real display: the client paints through the host message
// layer (VM_PAINT), the frame lays it out under a menu-bar-sized strip. With a file argument the
// program takes a screenshot of the screen once the frame is up, saves it as PNG and ends.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "host/ws/ws.h"
#include "vell/ws/ps.h"

namespace {

// The client: a dark-blue field (its background presentation parameter) with a red square and a
// line of text drawn on VM_PAINT.
MRESULT clientProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_PAINT) {
        auto* ps = reinterpret_cast<VellPs*>(mp1);
        ps->painter->fillRect(20, 20, 80, 80, QColor(255, 0, 0));
        ps->painter->setPen(Qt::white);
        ps->painter->drawText(20, 130, "Vell window system");
        return 0;
    }
    return VellDefWindowProc(h, msg, mp1, mp2);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    HMQ hmq = VellCreateMsgQueue(VellInitialize(0), 0);
    VellRegisterClass("Demo.Client", clientProc, VCS_SIZEREDRAW, 0);
    ULONG flags = VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_SIZEBORDER | VFCF_MINBUTTON | VFCF_MAXBUTTON;
    HWND client = 0;
    HWND frame = VellCreateFrame(HWND_DESKTOP, 0, &flags, "Demo.Client", "Vell demo", 0, nullptr, 0, &client);
    if (!frame) {
        std::fprintf(stderr, "ws_demo: cannot create the frame (error %u)\n", VellQueryWsError());
        return 1;
    }
    ULONG blue = 0x000080;
    VellSetPresParam(client, VPP_BACKGROUNDCOLOR, sizeof blue, &blue);
    VellSetWindowPos(frame, 0, 40, 40, 320, 200, VSWP_MOVE | VSWP_SIZE | VSWP_SHOW | VSWP_ACTIVATE);

    if (argc > 1) {
        const char* out = argv[1];
        // Give the window manager-less X server time to map and paint the window, then shoot.
        QTimer::singleShot(1500, [out, frame] {
            VellUpdateWindow(frame);
            QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
            bool saved = shot.save(QString::fromUtf8(out), "PNG");
            VellDestroyWindow(frame);
            QCoreApplication::exit(saved ? 0 : 2);
        });
    }
    int rc = app.exec();
    VellDestroyMsgQueue(hmq);
    return rc;
}

// Qt's drag: QDrag for drags we start, and Qt's drag events on our peers for every drag that
// passes over them, ours or another program's.
#include "vell/ws/dnd/qt_driver.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

#include "vell/ws/controls/container/delegate.h"
#include "vell/ws/dnd/engine.h"
#include "vell/ws/dnd/mime.h"
#include "vell/ws/keys.h"
#include "vell/ws/peer.h"

namespace vell::ws::dnd {
namespace {

// Another program's drag while it is over our windows: its information and its engine drag.
struct External {
    const QMimeData* mime = nullptr;
    VellDragInfo* info = nullptr;
    std::unique_ptr<Drag> drag;
    ~External() {
        drag.reset();
        if (info) {
            VellDeleteDragInfoStrHandles(info);
            VellFreeDragInfo(info);
        }
    }
};
std::unique_ptr<External> g_external;

Qt::DropAction qtAction(USHORT op, bool external) {
    switch (op) {
    case VDO_LINK:
        return Qt::LinkAction;
    case VDO_COPY:
    case VDO_CREATE:
        return Qt::CopyAction;
    default:
        // The host carries out a move itself: another program is told "copy", so it never deletes
        // what it dragged on the strength of our answer.
        return external ? Qt::CopyAction : Qt::MoveAction;
    }
}

// The engine drag behind a Qt drag event: ours, or another program's (made on first sight).
Drag* dragFor(const QMimeData* mime, bool& external) {
    uint64_t serial = 0;
    external = false;
    if (ownSerial(mime, serial)) {
        Drag* d = Drag::current();
        return d && d->serial() == serial ? d : nullptr;
    }
    external = true;
    if (g_external && g_external->mime == mime) return g_external->drag.get();
    g_external.reset();
    VellDragInfo* info = dragInfoFromUris(mime);
    if (!info) return nullptr;
    g_external = std::make_unique<External>();
    g_external->mime = mime;
    g_external->info = info;
    g_external->drag = std::make_unique<Drag>(info, 0);
    return g_external->drag.get();
}

} // namespace

void qtDragMove(HWND h, QDragMoveEvent* e, QPoint p) {
    bool external = false;
    Drag* drag = dragFor(e->mimeData(), external);
    if (!drag) {
        e->ignore();
        return;
    }
    MRESULT answer = drag->over(h, p.x(), p.y(), vkfFromModifiers(e->modifiers()));
    if (VellMpLoShort(answer) == VDOR_DROP) {
        e->setDropAction(qtAction(drag->info()->usOperation, external));
        e->accept();
    } else {
        e->ignore();
    }
}

void qtDragEnter(HWND h, QDragEnterEvent* e, QPoint p) {
    qtDragMove(h, e, p);
    if (e->isAccepted()) return;
    bool external = false;
    if (!dragFor(e->mimeData(), external)) return;
    e->setDropAction(Qt::IgnoreAction); // taken, but no drop here yet
    e->accept();
}

void qtDragLeave(HWND h) {
    Drag* drag = Drag::current();
    if (g_external && g_external->drag->target() == h) drag = g_external->drag.get();
    if (drag && drag->target() == h) drag->cancel();
}

void qtDrop(HWND h, QDropEvent* e, QPoint p) {
    bool external = false;
    Drag* drag = dragFor(e->mimeData(), external);
    if (!drag) {
        e->ignore();
        return;
    }
    drag->over(h, p.x(), p.y(), vkfFromModifiers(e->modifiers()));
    USHORT op = drag->info()->usOperation;
    HWND target = drag->drop();
    if (target) {
        e->setDropAction(qtAction(op, external));
        e->accept();
    } else {
        e->ignore();
    }
    if (external) g_external.reset();
}

bool runQtDrag(Drag& drag, const VellDragImage* images, ULONG cImages, HWND& dropTarget) {
    QString platform = QGuiApplication::platformName();
    if (!qApp || platform == "offscreen" || platform == "minimal") return false;
    QWidget* source = peerOf(drag.source());
    // Qt deletes the QDrag itself: on X11 only once the target has fetched the data, which may be
    // after exec() returns (deleting it here left another program's drop with empty URLs).
    auto* qdrag = new QDrag(source ? static_cast<QObject*>(source) : qApp);
    qdrag->setMimeData(mimeForDrag(drag.info(), drag.serial()));
    if (images && cImages > 0 && images[0].hImage) {
        QPixmap pm = cnr::iconPixmap(images[0].hImage, 32);
        if (!pm.isNull()) {
            qdrag->setPixmap(pm);
            qdrag->setHotSpot(QPoint(-images[0].cxOffset, -images[0].cyOffset));
        }
    }
    qdrag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    dropTarget = drag.dropped();
    return true;
}

} // namespace vell::ws::dnd

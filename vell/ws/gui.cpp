// The Qt event loop's side of the message layer: waking the GUI thread, letting it run, timers,
// and the process-wide bits Qt owns (cursor, beep, screen).
#include "vell/ws/gui.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QThread>
#include <QTimer>

#include "host/ws/pointer.h"
#include "vell/ws/pointers.h"

namespace vell::ws::gui {

bool isGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int loopLevel() {
    return QThread::currentThread()->loopLevel();
}

void scheduleWake(ThreadState& ts) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [&ts] { drainFromQt(ts, QThread::currentThread()->loopLevel()); }, Qt::QueuedConnection);
}

void processEvents(bool wait) {
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
}

void armTimer(ThreadState& ts, Clock::time_point due) {
    static QTimer* timer = nullptr;
    static ThreadState* owner = nullptr;
    if (!isGuiThread()) return;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout,
                         [] { drainFromQt(*owner, QThread::currentThread()->loopLevel()); });
    }
    owner = &ts;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    timer->start(int(std::clamp<long long>(ms, 0, 1 << 30)));
}

namespace {

QCursor cursorFor(HPOINTER ptr) {
    switch (ptr) {
    case VSPTR_WAIT:
        return Qt::WaitCursor;
    case VSPTR_TEXT:
        return Qt::IBeamCursor;
    case VSPTR_MOVE:
        return Qt::SizeAllCursor;
    case VSPTR_ILLEGAL:
        return Qt::ForbiddenCursor;
    }
    PointerImage img;
    if (!pointerImage(ptr, img)) return Qt::ArrowCursor;
    QImage image(reinterpret_cast<const uchar*>(img.argb.data()), int(img.cx), int(img.cy), int(img.cx * 4),
                 QImage::Format_ARGB32);
    return QCursor(QPixmap::fromImage(image.copy()), int(img.xHot), int(img.yHot));
}

} // namespace

void applyPointer(HPOINTER ptr) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (!isGuiThread()) {
        QMetaObject::invokeMethod(
            app, [] { applyPointer(VellQueryPointer()); }, Qt::QueuedConnection);
        return;
    }
    if (ptr == VSPTR_ARROW) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    } else if (QGuiApplication::overrideCursor()) {
        QGuiApplication::changeOverrideCursor(cursorFor(ptr));
    } else {
        QGuiApplication::setOverrideCursor(cursorFor(ptr));
    }
}

void beep() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (isGuiThread())
        QApplication::beep();
    else
        QMetaObject::invokeMethod(
            app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

bool screenSize(LONG& cx, LONG& cy) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return false;
    cx = screen->geometry().width();
    cy = screen->geometry().height();
    return true;
}

LONG scrollBarWidth() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !isGuiThread()) return 16;
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

LONG doubleClickTime() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : 400;
}

} // namespace vell::ws::gui

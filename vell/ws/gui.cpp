// The Qt event loop's side of the message layer: waking the GUI thread, letting it run, timers,
// and the process-wide bits Qt owns (cursor, beep, screen).
#include "vell/ws/gui.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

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

namespace {

// Qt's event queue hands the job over under locks ThreadSanitizer cannot see (the distribution's Qt
// is not instrumented), so the hand-over is declared to it on both sides. A job is our own event,
// not a functor slot object, because Qt allocates those inside the posting call, where no
// declaration can come between the allocation and the hand-over.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
void handOver(void* p) { __tsan_release(p); }
void takeOver(void* p) { __tsan_acquire(p); }
#else
void handOver(void*) {}
void takeOver(void*) {}
#endif

const QEvent::Type kJobEvent = QEvent::Type(QEvent::registerEventType());

struct JobEvent : QEvent {
    explicit JobEvent(std::function<void()> f) : QEvent(kJobEvent), fn(std::move(f)) {}
    std::function<void()> fn;
};

// Lives on the GUI thread and runs the jobs posted to it.
class JobRunner : public QObject {
public:
    bool event(QEvent* e) override {
        takeOver(e); // before anything of the event is read; a no-op for Qt's own events
        if (e->type() != kJobEvent) return QObject::event(e);
        static_cast<JobEvent*>(e)->fn();
        return true;
    }
};

JobRunner* jobRunner(QCoreApplication* app) {
    // One per application; a test may run several applications one after another.
    static std::mutex mu;
    static QCoreApplication* owner = nullptr;
    static JobRunner* runner = nullptr;
    std::lock_guard lk(mu);
    if (owner != app) {
        runner = new JobRunner;
        runner->moveToThread(app->thread());
        // Not a child of the application: that would change its children from this thread.
        QObject::connect(app, &QObject::destroyed, [r = runner, a = app] {
            std::lock_guard lk(mu);
            if (owner == a) owner = nullptr, runner = nullptr;
            delete r;
        });
        owner = app;
    }
    return runner;
}

} // namespace

bool post(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    auto* e = new JobEvent(std::move(fn));
    handOver(e);
    QCoreApplication::postEvent(jobRunner(app), e);
    return true;
}

bool runOnGuiThread(std::function<void()> fn, long limitMs) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    struct Done {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    post([done, fn = std::move(fn)] {
        fn();
        std::lock_guard lk(done->mu);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock lk(done->mu);
    auto finished = [&] { return done->done; };
    if (limitMs < 0) {
        done->cv.wait(lk, finished);
        return true;
    }
    return done->cv.wait_for(lk, std::chrono::milliseconds(limitMs), finished);
}

void scheduleWake(ThreadState& ts) {
    post([&ts] { drainFromQt(ts, QThread::currentThread()->loopLevel()); });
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
        post([] { applyPointer(VellQueryPointer()); });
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
        post([] { QApplication::beep(); });
}

bool screenSize(LONG& cx, LONG& cy) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return false;
    cx = screen->geometry().width();
    cy = screen->geometry().height();
    return true;
}

bool workArea(LONG& x, LONG& y, LONG& cx, LONG& cy) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return false;
    QRect r = screen->availableGeometry();
    x = r.x(), y = r.y(), cx = r.width(), cy = r.height();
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

namespace {
QApplication* g_ownApplication = nullptr; // made by VellCreateApplication
} // namespace

BOOL VellCreateApplication(int& argc, char** argv, const char* iconName) {
    if (QCoreApplication::instance()) return FALSE;
    g_ownApplication = new QApplication(argc, argv);
    if (iconName) g_ownApplication->setWindowIcon(QIcon::fromTheme(QString::fromUtf8(iconName)));
    return TRUE;
}

void VellDestroyApplication() {
    delete g_ownApplication;
    g_ownApplication = nullptr;
}

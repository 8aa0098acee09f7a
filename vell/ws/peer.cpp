// Qt peers: the widgets of visible windows on the GUI thread, kept in step with the window table,
// (Their input becomes host messages in peer_input.cpp.)
#include "vell/ws/peer.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <map>
#include <utility>

#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/presparam.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/internal.h"
#include "vell/ws/peer_input.h"
#include "vell/ws/ps.h"
#include "vell/ws/stored_pos.h"
#include "vell/ws/table.h"

namespace vell::ws {
namespace {

constexpr const char* kHwndProperty = "vell.hwnd";

std::map<std::string, PeerFactory>& factories() {
    static std::map<std::string, PeerFactory> f;
    return f;
}

// Set while we move a peer ourselves, so its resize and move events are not taken for the user's.
bool g_applying = false;

QColor rgb(ULONG v) {
    return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The plain peer: paints the background (the presentation parameter, else the palette) and lets
// the window's procedure draw the rest with VM_PAINT.
class PeerWidget : public QWidget {
  public:
    PeerWidget(HWND h, QWidget* parent) : QWidget(parent), h_(h) {}

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter painter(this);
        ULONG found = 0, value = 0;
        if (VellQueryPresParam(h_, VPP_BACKGROUNDCOLOR, VPP_BACKGROUNDCOLORINDEX, &found, sizeof value,
                               &value, 0))
            painter.fillRect(e->rect(),
                             rgb(found == VPP_BACKGROUNDCOLOR ? value : VellRgbFromIndex(LONG(value))));
        else
            painter.fillRect(e->rect(), palette().window());
        VellPs ps{&painter, this, h_};
        QRect r = e->rect();
        VellRect area{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        callChain(h_, VM_PAINT, MPARAM(&ps), MPARAM(&area));
    }

  private:
    HWND h_;
};

// A plain peer to assistive technology: a top-level one is a window named by its title (Qt would
// call any plain QWidget a client area), a child one is named by its window text.
class PeerAccessible : public QAccessibleWidget {
  public:
    explicit PeerAccessible(PeerWidget* w)
        : QAccessibleWidget(w, w->isWindow() ? QAccessible::Window : QAccessible::Client) {}
    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        HWND h = windowOfPeer(widget());
        if (t != QAccessible::Name || !own.isEmpty() || !h) return own;
        char text[256] = "";
        VellQueryWindowText(h, sizeof text, text);
        return QString::fromUtf8(text);
    }
};

QAccessibleInterface* peerAccessible(const QString&, QObject* object) {
    if (auto* w = dynamic_cast<PeerWidget*>(object)) return new PeerAccessible(w);
    return nullptr;
}

bool canHavePeers() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && gui::isGuiThread();
}

QWidget* peerOfLocked(HWND h) {
    Window* w = findLocked(h);
    return w ? w->peer : nullptr;
}

// The desktop's window: of the window manager's desktop type (set before the first map, which is
// when the window manager reads it), without decorations, and kept over the screen's work area.
void applyDesktopType(QWidget* widget, HWND h) {
    if (widget->testAttribute(Qt::WA_X11NetWmWindowTypeDesktop)) return;
    // The type goes to the native window once it exists, and a change of flags after it would
    // put the normal type back: flags first, then the native window, then the type.
    widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    widget->winId();
    widget->setAttribute(Qt::WA_X11NetWmWindowTypeDesktop, true);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    auto place = [h](const QRect& r) {
        if (VellIsWindow(h)) VellSetWindowPos(h, 0, r.x(), r.y(), r.width(), r.height(), VSWP_MOVE | VSWP_SIZE);
    };
    QObject::connect(screen, &QScreen::availableGeometryChanged, widget, place);
    // After the sync that made the peer: its placement is the host window's.
    QTimer::singleShot(0, widget, [place, screen] { place(screen->availableGeometry()); });
}

// The window manager's decorations for the frame's flags. A shown window's flags change in place:
// QWidget::setWindowFlags would hide and show it again, and a window manager that sees the new map
// before it has let go of the window after the unmap leaves the window unmapped for good.
void applyFrameFlags(QWidget* widget, HWND h) {
    if (!withWindow(h, false, [](Window& w) { return bool(w.frame); })) return;
    ULONG flags = VellQueryFrameFlags(h);
    if (flags & VFCF_DESKTOP) {
        applyDesktopType(widget, h);
        return;
    }
    Qt::WindowFlags want = Qt::Window | Qt::CustomizeWindowHint;
    if (flags & VFCF_TITLEBAR) want |= Qt::WindowTitleHint;
    if (flags & VFCF_SYSMENU) want |= Qt::WindowSystemMenuHint;
    if (flags & (VFCF_MINBUTTON | VFCF_HIDEBUTTON)) want |= Qt::WindowMinimizeButtonHint;
    if (flags & VFCF_MAXBUTTON) want |= Qt::WindowMaximizeButtonHint;
    if (VellIsCloseCommandEnabled(h)) want |= Qt::WindowCloseButtonHint;
    if (!(flags & (VFCF_TITLEBAR | VFCF_SIZEBORDER | VFCF_BORDER))) want |= Qt::FramelessWindowHint;
    if (widget->windowFlags() == want) return;
    if (widget->isVisible() && widget->windowHandle()) {
        widget->overrideWindowFlags(want);
        widget->windowHandle()->setFlags(want);
    } else {
        widget->setWindowFlags(want);
    }
}

// The frame's flags and its minimised or maximised state.
void applyFrame(QWidget* widget, HWND h) {
    applyFrameFlags(widget, h);
    if (!widget->isVisible()) return;
    ULONG style = VellQueryWindowStyle(h);
    if ((style & VWS_MINIMIZED) && !widget->isMinimized())
        widget->showMinimized();
    else if (!(style & (VWS_MINIMIZED | VWS_MAXIMIZED)) && (widget->isMinimized() || widget->isMaximized()))
        widget->showNormal();
}

void applyFont(QWidget* widget, HWND h) {
    char font[128] = {};
    if (!VellQueryPresParam(h, VPP_FONTNAMESIZE, 0, nullptr, sizeof font - 1, font, 0)) {
        widget->setFont(QFont());
        return;
    }
    QString fontText = QString::fromUtf8(font);
    int dot = fontText.indexOf('.');
    int points = dot > 0 ? fontText.left(dot).toInt() : 0;
    QFont f(dot > 0 ? fontText.mid(dot + 1) : fontText);
    if (points > 0) f.setPointSize(points);
    widget->setFont(f);
}

// Whether the frame was placed from a stored rectangle that is to be kept on the screen (and the
// request is taken).
bool takeKeepOnScreen(HWND h) {
    return withWindow(h, false, [](Window& w) { return w.frame && std::exchange(w.frame->keepOnScreen, false); });
}

// A frame restored from a stored rectangle was fitted to the work area before the window manager
// framed it, without its decorations (unknown until then; another scale or a smaller screen can
// make the stored rectangle too large): once the window is framed, which it is when it is first
// exposed, the whole frame is brought inside the work area. Called once the widget is shown.
void keepOnScreenOnceFramed(QWidget* widget, HWND h) {
    struct Watch : QObject {
        Watch(QWidget* w, HWND h) : QObject(w->windowHandle()), widget(w), hwnd(h) {
            w->windowHandle()->installEventFilter(this);
        }
        QPointer<QWidget> widget;
        HWND hwnd;
        bool eventFilter(QObject*, QEvent* ev) override {
            if (ev->type() != QEvent::Expose || !widget || !widget->windowHandle()->isExposed()) return false;
            QScreen* screen = widget->screen();
            if (screen && VellIsWindow(hwnd) && !(VellQueryWindowStyle(hwnd) & (VWS_MINIMIZED | VWS_MAXIMIZED))) {
                // The window's own margins: the widget's copy is only brought up to date by a move.
                QMargins m = widget->windowHandle()->frameMargins();
                QRect client = widget->windowHandle()->geometry(), area = screen->availableGeometry();
                ScreenRect in = fitInside(ScreenRect{client.x(), client.y(), client.width(), client.height()},
                                          FrameEdges{m.left(), m.top(), m.right(), m.bottom()},
                                          ScreenRect{area.x(), area.y(), area.width(), area.height()});
                if (!(in == ScreenRect{client.x(), client.y(), client.width(), client.height()})) {
                    HWND h = hwnd;
                    // Not inside the expose: the move paints again.
                    QTimer::singleShot(0, widget, [h, in] {
                        VellSetWindowPos(h, 0, in.x, in.y, in.cx, in.cy, VSWP_MOVE | VSWP_SIZE);
                    });
                }
            }
            deleteLater();
            return false;
        }
    };
    if (widget->windowHandle()) new Watch(widget, h);
}

QWidget* makePeer(HWND h, const std::string& cls, QWidget* parentWidget) {
    static const bool accessible = (QAccessible::installFactory(peerAccessible), true);
    (void)accessible;
    auto it = factories().find(cls);
    QWidget* widget = it != factories().end() ? it->second(h, parentWidget) : nullptr;
    if (!widget) widget = new PeerWidget(h, parentWidget);
    widget->setProperty(kHwndProperty, uint(h));
    widget->installEventFilter(inputBridge());
    widget->setMouseTracking(true);
    widget->setFocusPolicy(Qt::ClickFocus);
    return widget;
}

} // namespace

bool isPlainPeer(const QWidget* widget) {
    return dynamic_cast<const PeerWidget*>(widget) != nullptr;
}

bool placingPeer() {
    return g_applying;
}

void registerPeerFactory(const char* className, PeerFactory factory) {
    if (className) factories()[className] = std::move(factory);
}

QWidget* peerOf(HWND h) {
    if (!gui::isGuiThread()) return nullptr;
    std::lock_guard<std::mutex> lock(tableMutex());
    return peerOfLocked(h);
}

HWND windowOfPeer(const QWidget* widget) {
    if (!widget) return 0;
    QVariant v = widget->property(kHwndProperty);
    return v.isValid() ? HWND(v.toUInt()) : 0;
}

namespace gui {

void syncPeer(HWND h) {
    if (!canHavePeers() || h == HWND_DESKTOP || h == HWND_OBJECT) return;
    bool visible = VellIsWindowVisible(h);
    QWidget* widget;
    QWidget* parentWidget = nullptr;
    std::string cls, text;
    HWND parent, above = 0, madeBefore = 0;
    LONG x, y, cx, cy;
    ULONG style;
    bool mine, held;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        Window* w = findLocked(h);
        if (!w) return;
        widget = w->peer;
        mine = w->thread && w->thread->gui;
        parent = w->parent;
        if (parent != HWND_DESKTOP) parentWidget = peerOfLocked(parent);
        if (Window* p = findLocked(parent)) {
            auto pos = std::find(p->children.begin(), p->children.end(), h);
            if (pos != p->children.begin() && pos != p->children.end()) above = *(pos - 1);
            // Children are kept newest first: the one after is the sibling made just before.
            if (pos != p->children.end() && pos + 1 != p->children.end()) madeBefore = *(pos + 1);
        }
        cls = w->className, text = w->text;
        x = w->x, y = w->y, cx = w->cx, cy = w->cy;
        style = w->style;
        held = w->updateDisabled;
        kids = w->children;
    }
    if (!visible || !mine || (parent != HWND_DESKTOP && !parentWidget)) {
        if (widget) widget->hide();
        return;
    }
    bool fresh = !widget || widget->isHidden();
    if (!widget) {
        widget = makePeer(h, cls, parentWidget);
        if (parent == HWND_DESKTOP) widget->setWindowTitle(QString::fromUtf8(text.c_str()));
        // An entry field is named, for screen readers, by the static text just before it (a
        // dialog's label comes first), as a sighted user reads the dialog.
        if (cls == VC_ENTRYFIELD && madeBefore) {
            std::string label = withWindow(madeBefore, std::string(), [](Window& a) {
                return a.className == VC_STATIC ? a.text : std::string();
            });
            if (!label.empty()) widget->setAccessibleName(QString::fromUtf8(label.c_str()).remove(QLatin1Char('~')));
        }
        applyFont(widget, h);
        withWindow(h, 0, [&](Window& w) {
            w.peer = widget;
            return 0;
        });
    }
    // A top-level window's flags come before its geometry: Qt takes a position given before a change
    // of flags for the frame's (decorations included), and a restored window came back lower and
    // further right by its decorations at every start.
    if (fresh && parent == HWND_DESKTOP) applyFrameFlags(widget, h); // before the map, never after it
    g_applying = true;
    widget->setGeometry(x, y, cx, cy);
    g_applying = false;
    widget->setEnabled(!(style & VWS_DISABLED));
    widget->setUpdatesEnabled(!held);
    if (parent != HWND_DESKTOP) {
        QWidget* aboveWidget = above ? peerOf(above) : nullptr;
        if (aboveWidget)
            widget->stackUnder(aboveWidget);
        else
            widget->raise();
    }
    if (fresh) {
        bool keep = parent == HWND_DESKTOP && takeKeepOnScreen(h);
        g_applying = true;
        widget->show();
        g_applying = false;
        if (keep) keepOnScreenOnceFramed(widget, h);
        // The focus given before the window was shown (a view focuses its pane while it is built)
        // is Qt's too now, so the keyboard reaches that window as soon as the frame is active.
        if (VellQueryFocus() == h) widget->setFocus(Qt::OtherFocusReason);
        if (parent == HWND_DESKTOP) applyFrame(widget, h);
        for (HWND c : kids)
            syncPeer(c);
    }
}

void destroyPeer(HWND h) {
    QWidget* widget = nullptr;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        Window* w = findLocked(h);
        if (!w) return;
        widget = std::exchange(w->peer, nullptr);
        // Descendants' widgets go with this one.
        std::vector<HWND> todo = w->children;
        while (!todo.empty()) {
            Window* d = findLocked(todo.back());
            todo.pop_back();
            if (!d) continue;
            d->peer = nullptr;
            todo.insert(todo.end(), d->children.begin(), d->children.end());
        }
    }
    if (widget && gui::isGuiThread()) {
        widget->hide();
        widget->setProperty(kHwndProperty, QVariant());
        widget->deleteLater(); // never inside its own event handler
    }
}

void peerHide(HWND h) {
    if (QWidget* w = peerOf(h)) w->hide();
}

void peerTextChanged(HWND h) {
    QWidget* w = peerOf(h);
    if (!w) return;
    if (w->isWindow()) {
        char text[512];
        VellQueryWindowText(h, sizeof text, text);
        w->setWindowTitle(QString::fromUtf8(text));
    }
    w->update();
}

void peerPresParamChanged(HWND h, ULONG id) {
    QWidget* w = peerOf(h);
    if (!w) return;
    if (id == VPP_FONTNAMESIZE) applyFont(w, h);
    w->update();
}

void peerSetFocus(HWND h) {
    if (QWidget* w = peerOf(h)) w->setFocus(Qt::OtherFocusReason);
}

void peerRaise(HWND h, bool activate) {
    QWidget* w = peerOf(h);
    if (!w || !w->isWindow() || !w->isVisible()) return;
    w->raise();
    if (activate) w->activateWindow();
}

void peerSetCapture(HWND h, bool on) {
    QWidget* w = peerOf(h);
    if (!w || !w->isVisible()) return;
    if (on)
        w->grabMouse();
    else
        w->releaseMouse();
}

void peerEnableUpdate(HWND h, bool on) {
    QWidget* w = peerOf(h);
    if (!w) return;
    w->setUpdatesEnabled(on);
    if (on) w->update();
}

void peerInvalidate(HWND h, const VellRect* r) {
    QWidget* w = peerOf(h);
    if (!w) return;
    if (r)
        w->update(QRect(r->xLeft, r->yTop, r->xRight - r->xLeft, r->yBottom - r->yTop));
    else
        w->update();
}

void peerUpdateNow(HWND h) {
    if (QWidget* w = peerOf(h)) w->repaint();
}

void peerFrameChanged(HWND h) {
    QWidget* w = peerOf(h);
    if (w && w->isWindow()) applyFrame(w, h);
}

} // namespace gui
} // namespace vell::ws

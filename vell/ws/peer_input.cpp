// Qt input to host messages: the event filter on every peer, and synthetic input delivered through a
// peer exactly as Qt would deliver it.
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/input.h"
#include "vell/ws/internal.h"
#include "vell/ws/keyboard_menu.h"
#include "vell/ws/keys.h"
#include "vell/ws/peer.h"
#include "vell/ws/peer_input.h"

namespace vell::ws {
namespace {

// The answer of the last input message a peer delivered (synthetic input returns it).
MRESULT g_lastResult = 0;
// The context-menu key was taken as VM_CONTEXTMENU: the context-menu event the platform sends
// after the key (X11 does) is the same request and goes nowhere.
bool g_menuKeyTaken = false;
// QtOnlyKeys alive on the GUI thread.
int g_qtOnlyKeys = 0;

ULONG buttonBase(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return VM_BUTTON1DOWN;
    case Qt::RightButton:
        return VM_BUTTON2DOWN;
    case Qt::MiddleButton:
        return VM_BUTTON3DOWN;
    default:
        return 0;
    }
}

// A Qt mouse event as the host message it is, delivered at pos (the peer's coordinates); false
// for buttons the host has no message for.
bool mouseToHost(HWND h, const QMouseEvent& me, QPointF pos, MRESULT& result) {
    ULONG msg = VM_MOUSEMOVE;
    if (me.type() != QEvent::MouseMove) {
        ULONG base = buttonBase(me.button());
        if (!base) return false;
        msg = base + (me.type() == QEvent::MouseButtonPress     ? 0
                      : me.type() == QEvent::MouseButtonRelease ? 1
                                                                : 2);
    }
    result = deliverMouse(h, msg, LONG(pos.x()), LONG(pos.y()), vkfFromModifiers(me.modifiers()));
    return true;
}

class Bridge : public QObject {
  public:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        auto* widget = qobject_cast<QWidget*>(obj);
        HWND h = widget ? windowOfPeer(widget) : 0;
        if (!h || !VellIsWindow(h)) return false;
        // A plain peer has nothing native to fall back on: its input ends here either way, so Qt
        // never passes it on to the parent's peer (the host passes keys to owners itself).
        generic_ = isPlainPeer(widget);
        switch (ev->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(ev);
            MRESULT r = 0;
            if (!mouseToHost(h, *me, me->position(), r)) return false;
            return answer(r);
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (g_qtOnlyKeys) return false;
            auto* ke = static_cast<QKeyEvent*>(ev);
            USHORT vkey = vkeyFromQt(ke->key(), ke->modifiers());
            USHORT ch = ke->text().isEmpty() ? 0 : USHORT(ke->text().at(0).unicode());
            if (ch < 0x20 || ch == 0x7F) ch = 0; // control characters travel as virtual keys
            ULONG fl = vkcFromModifiers(ke->modifiers()) |
                       (ev->type() == QEvent::KeyRelease ? VKC_KEYUP : 0) |
                       (ke->isAutoRepeat() ? VKC_PREVDOWN : 0);
            bool menuKey = isContextMenuKey(vkey, fl);
            bool taken = answer(deliverKey(h, vkey, ch, fl));
            if (menuKey) g_menuKeyTaken = g_lastResult != 0;
            return taken;
        }
        case QEvent::FocusIn: {
            // Only the user moves our focus from Qt; Qt's own moves (window activation, ours
            // through peerSetFocus) leave the host's focus window where it is.
            auto reason = static_cast<QFocusEvent*>(ev)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::OtherFocusReason &&
                VellQueryFocus() != h)
                VellSetFocus(h);
            return false;
        }
        case QEvent::ContextMenu: {
            auto* ce = static_cast<QContextMenuEvent*>(ev);
            bool keyboard = ce->reason() == QContextMenuEvent::Keyboard;
            if (keyboard && std::exchange(g_menuKeyTaken, false)) return true;
            if (!keyboard) return answer(VellSendMsg(h, VM_CONTEXTMENU, VellMpFromPoint(ce->pos().x(), ce->pos().y()), FALSE));
            KeyboardMenuRequest request(h, nullptr);
            return answer(VellSendMsg(h, VM_CONTEXTMENU, VellMpFromPoint(ce->pos().x(), ce->pos().y()), TRUE));
        }
        case QEvent::Close:
            // The window manager asks; the frame's procedure decides (and destroys the window).
            ev->ignore();
            deliverClose(h);
            g_lastResult = TRUE;
            return true;
        case QEvent::Resize:
        case QEvent::Move:
            if (!placingPeer() && VellQueryWindow(h, VQW_PARENT) == HWND_DESKTOP && widget->isVisible()) {
                QRect g = widget->geometry();
                noteGeometryFromPeer(h, g.x(), g.y(), g.width(), g.height());
            }
            return false;
        case QEvent::WindowStateChange: {
            ULONG style = VellQueryWindowStyle(h);
            // A frame whose button hides is hidden by the window manager's minimise, as by its own.
            if (widget->isMinimized() && (VellQueryFrameFlags(h) & VFCF_HIDEBUTTON)) {
                widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
                VellPostMsg(h, VM_SYSCOMMAND, VellMpFromShorts(VSC_HIDE, 0), VellMpFromShorts(VCMDSRC_BUTTON, TRUE));
            } else if (widget->isMinimized() && !(style & VWS_MINIMIZED))
                VellSetWindowPos(h, 0, 0, 0, 0, 0, VSWP_MINIMIZE);
            else if (!widget->isMinimized() && (style & VWS_MINIMIZED))
                VellSetWindowPos(h, 0, 0, 0, 0, 0, VSWP_RESTORE);
            return false;
        }
        default:
            return false;
        }
    }

  private:
    bool answer(MRESULT r) {
        g_lastResult = r;
        return generic_ || r != 0;
    }
    bool generic_ = false;
};

} // namespace

bool deliverPeerMouse(QWidget* peer, const QMouseEvent& e, QPointF local) {
    HWND h = windowOfPeer(peer);
    if (!h || !VellIsWindow(h)) return false;
    MRESULT r = 0;
    if (!mouseToHost(h, e, local, r)) return false;
    g_lastResult = r;
    return r != 0;
}

QtOnlyKeys::QtOnlyKeys() { ++g_qtOnlyKeys; }
QtOnlyKeys::~QtOnlyKeys() { --g_qtOnlyKeys; }

QObject* inputBridge() {
    static Bridge* b = nullptr;
    if (!b) b = new Bridge; // lives as long as the process: peers of any later QApplication use it
    return b;
}

namespace gui {

bool injectMouse(HWND h, ULONG msg, LONG x, LONG y, ULONG keyFlags, MRESULT& result) {
    QWidget* w = peerOf(h);
    if (!w || !w->isVisible()) return false;
    QEvent::Type type;
    Qt::MouseButton button = Qt::NoButton;
    if (msg == VM_MOUSEMOVE) {
        type = QEvent::MouseMove;
    } else {
        ULONG i = msg - VM_BUTTON1DOWN;
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        button = buttons[i / 3];
        type = i % 3 == 0   ? QEvent::MouseButtonPress
               : i % 3 == 1 ? QEvent::MouseButtonRelease
                            : QEvent::MouseButtonDblClick;
    }
    Qt::KeyboardModifiers mods = modifiersFromVkf(keyFlags);
    QPointF local(x, y);
    QMouseEvent ev(type, local, w->mapToGlobal(local), button,
                   type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), mods);
    g_lastResult = 0;
    QCoreApplication::sendEvent(w, &ev);
    result = g_lastResult;
    return true;
}

bool injectKey(HWND h, USHORT vkey, USHORT ch, ULONG vkcFlags, MRESULT& result) {
    QWidget* w = peerOf(h);
    if (!w || !w->isVisible()) return false;
    Qt::KeyboardModifiers mods = modifiersFromVkc(vkcFlags);
    int key = qtKeyFromVkey(vkey, ch);
    QString text = ch ? QString(QChar(ch)) : QString();
    QKeyEvent ev(vkcFlags & VKC_KEYUP ? QEvent::KeyRelease : QEvent::KeyPress, key, mods, text);
    g_lastResult = 0;
    QCoreApplication::sendEvent(w, &ev);
    result = g_lastResult;
    return true;
}

bool injectClose(HWND h) {
    QWidget* w = peerOf(h);
    if (!w || !w->isWindow()) return false;
    QCloseEvent ev;
    QCoreApplication::sendEvent(w, &ev);
    return true;
}

} // namespace gui
} // namespace vell::ws

// User input to host messages, and synthetic input for tests.
#include "vell/ws/input.h"

#include <atomic>

#include "host/ws/input.h"
#include "host/ws/pointer.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/keyboard_menu.h"
#include "vell/ws/table.h"


using namespace vell::ws;

namespace {
// Where the last mouse input was, in screen coordinates (packed x, y).
std::atomic<uint64_t> g_pointerPos{0};
} // namespace

// The capture test comes first, so the enabled check, the recorded position and the message all
// concern the window that really gets the input.
MRESULT vell::ws::deliverMouse(HWND h, ULONG msg, LONG x, LONG y, ULONG keyFlags) {
    HWND capture = VellQueryCapture();
    if (capture && capture != h) {
        VellPoint pt{x, y};
        VellMapWindowPoints(h, capture, &pt, 1);
        h = capture, x = pt.x, y = pt.y;
    }
    VellPoint screen{x, y};
    // Recorded before the enabled check, so input over a disabled window still moves the known
    // pointer position. x fills the upper 32 bits and y the lower; the uint32_t casts keep a
    // negative y from spreading its sign into x's half. For example (-1, 5) is stored as
    // 0xFFFFFFFF00000005.
    if (VellMapWindowPoints(h, HWND_DESKTOP, &screen, 1))
        g_pointerPos.store(uint64_t(uint32_t(screen.x)) << 32 | uint32_t(screen.y));
    if (!VellIsWindowEnabled(h)) return FALSE;
    return VellSendMsg(h, msg, VellMpFromPoint(x, y), MPARAM(keyFlags & 0xFFFF) << 16);
}

// The modifiers must match exactly: Ctrl+Shift+F10 is an ordinary key. F10 is written as VVK_F1 +
// 9. Releases don't count, so one stroke asks for one menu; the release itself goes on through
// deliverKey as a VM_CHAR with VKC_KEYUP.
bool vell::ws::isContextMenuKey(USHORT vkey, ULONG vkcFlags) {
    ULONG mods = vkcFlags & (VKC_SHIFT | VKC_CTRL | VKC_ALT);
    return !(vkcFlags & VKC_KEYUP) &&
           ((vkey == VVK_MENU && mods == 0) || (vkey == VVK_F1 + 9 && mods == VKC_SHIFT));
}

MRESULT vell::ws::deliverKey(HWND h, USHORT vkey, USHORT ch, ULONG vkcFlags) {
    if (!h || !VellIsWindowEnabled(h)) return FALSE;
    // The context-menu key and Shift+F10 ask for the window's pop-up menu, as a click of button 2
    // does: the window decides where (a container at its cursored record).
    if (isContextMenuKey(vkey, vkcFlags)) {
        // Must stay alive until VellSendMsg returns, because a pop-up opened by the handler takes
        // its place from this request. The null area stands for the window as a whole.
        KeyboardMenuRequest request(h, nullptr);
        return VellSendMsg(h, VM_CONTEXTMENU, VellMpFromPoint(0, 0), MPARAM(TRUE));
    }
    // These two flags tell the receiver which halves of the second parameter hold something; a
    // zero vkey or ch counts as absent.
    if (vkey) vkcFlags |= VKC_VIRTUALKEY;
    if (ch) vkcFlags |= VKC_CHAR;
    return VellSendMsg(h, VM_CHAR, VellMpFromShorts(USHORT(vkcFlags), 1), VellMpFromShorts(ch, vkey));
}

void vell::ws::deliverClose(HWND h) {
    VellSendMsg(h, VM_SYSCOMMAND, VSC_CLOSE, VCMDSRC_OTHER);
}

namespace {

// Counts on three consecutive messages per button, in the order of kind. Button 2 going up gives
// VM_BUTTON1DOWN + 1 * 3 + 1, which is VM_BUTTON1DOWN + 4. An unknown button gives 0, which
// injectMouse turns into VWSERR_BAD_PARAMETER.
ULONG buttonMsg(ULONG button, ULONG kind) { // kind 0 down, 1 up, 2 double click
    if (button < VINPUT_BUTTON1 || button > VINPUT_BUTTON3) return 0;
    return VM_BUTTON1DOWN + (button - 1) * 3 + kind;
}

// Runs on the thread that owns the window. The peer gets the first try, so the event takes Qt's
// route; without a peer deliverMouse sends the message directly. The result stays 0 if neither
// ran.
MRESULT injectMouse(HWND h, ULONG msg, LONG x, LONG y, ULONG keyFlags) {
    MRESULT result = 0;
    if (!msg) {
        setWsError(VWSERR_BAD_PARAMETER);
        return 0;
    }
    runOnOwner(h, [&] {
        if (!gui::injectMouse(h, msg, x, y, keyFlags, result)) result = deliverMouse(h, msg, x, y, keyFlags);
    });
    return result;
}

} // namespace

MRESULT VellInputButton(HWND hwnd, ULONG button, LONG x, LONG y, BOOL down, ULONG keyFlags) {
    return injectMouse(hwnd, buttonMsg(button, down ? 0 : 1), x, y, keyFlags);
}

MRESULT VellInputClick(HWND hwnd, ULONG button, LONG x, LONG y, ULONG keyFlags) {
    MRESULT a = VellInputButton(hwnd, button, x, y, TRUE, keyFlags);
    // The handler of the press may have destroyed the window; the release is then left out and
    // counts as unanswered.
    MRESULT b = VellIsWindow(hwnd) ? VellInputButton(hwnd, button, x, y, FALSE, keyFlags) : 0;
    return (a || b) ? TRUE : FALSE;
}

// Sends down, up, double click, up, with the double click in place of the second press. Only the
// answer to the double click is returned.
MRESULT VellInputDoubleClick(HWND hwnd, ULONG button, LONG x, LONG y, ULONG keyFlags) {
    VellInputClick(hwnd, button, x, y, keyFlags);
    MRESULT r = injectMouse(hwnd, buttonMsg(button, 2), x, y, keyFlags);
    if (VellIsWindow(hwnd)) VellInputButton(hwnd, button, x, y, FALSE, keyFlags);
    return r;
}

MRESULT VellInputMouseMove(HWND hwnd, LONG x, LONG y, ULONG keyFlags) {
    return injectMouse(hwnd, VM_MOUSEMOVE, x, y, keyFlags);
}

// Moves the focus to hwnd first and gives up with 0 if that fails; a null hwnd means the window
// that has the focus now. Only the shift, ctrl and alt bits of keyFlags are kept, so the down
// argument alone decides about VKC_KEYUP.
MRESULT VellInputKey(HWND hwnd, USHORT vkey, USHORT ch, ULONG keyFlags, BOOL down) {
    if (hwnd && VellQueryFocus() != hwnd && !VellSetFocus(hwnd)) return 0;
    HWND target = hwnd ? hwnd : VellQueryFocus();
    if (!target) return 0;
    ULONG flags = (keyFlags & (VKC_SHIFT | VKC_CTRL | VKC_ALT)) | (down ? 0 : VKC_KEYUP);
    MRESULT result = 0;
    runOnOwner(target, [&] {
        if (!gui::injectKey(target, vkey, ch, flags, result)) result = deliverKey(target, vkey, ch, flags);
    });
    return result;
}

MRESULT VellInputKeyStroke(HWND hwnd, USHORT vkey, USHORT ch, ULONG keyFlags) {
    MRESULT a = VellInputKey(hwnd, vkey, ch, keyFlags, TRUE);
    // With a null hwnd the focus is looked up again, so if the press moved it, the release goes to
    // the new focus window.
    MRESULT b = VellInputKey(hwnd, vkey, ch, keyFlags, FALSE);
    return (a || b) ? TRUE : FALSE;
}

BOOL VellInputFocus(HWND hwnd) {
    return VellSetFocus(hwnd);
}

BOOL VellInputClose(HWND frame) {
    if (!VellIsWindow(frame)) {
        setWsError(VWSERR_INVALID_WINDOW);
        return FALSE;
    }
    // TRUE tells that the request was carried out on the owner thread, not that the window is
    // gone: its procedure may decline to close.
    return runOnOwner(frame,
                      [&] {
                          if (!gui::injectClose(frame)) deliverClose(frame);
                      })
               ? TRUE
               : FALSE;
}

BOOL VellQueryPointerPos(VellPoint* pt) {
    if (!pt) return FALSE;
    // One atomic load gives x and y of the same input. The int32_t casts bring negative
    // coordinates back, and before the first mouse input the answer is (0, 0).
    uint64_t v = g_pointerPos.load();
    pt->x = LONG(int32_t(uint32_t(v >> 32)));
    pt->y = LONG(int32_t(uint32_t(v)));
    return TRUE;
}

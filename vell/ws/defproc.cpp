// The host's default handling of messages, at the end of every procedure chain.
#include <cstring>

#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/internal.h"
#include "vell/ws/table.h"

using namespace vell::ws;

// Handles the messages a window's own procedure leaves over: it stores the text, passes keys and
// the choice of pointer to the owner, and sets the focus on a button press. A separate helper
// copies as much of a text as fits a buffer and returns the number of bytes without the closing
// zero.
ULONG vell::ws::copyText(const std::string& text, ULONG size, char* buffer) {
    if (!buffer || size == 0) return 0;
    // One byte is kept for the zero: with size 4, "window" becomes "win" and 3 is returned.
    ULONG n = std::min<ULONG>(ULONG(text.size()), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n;
}

MRESULT VellDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(mp1);
        BOOL ok = withWindow(hwnd, BOOL(FALSE), [&](Window& w) {
            w.text = text ? text : "";
            return BOOL(TRUE);
        });
        if (ok) gui::peerTextChanged(hwnd);
        return ok;
    }
    case VM_CHAR: {
        // Keys a window does not use go up to its owner (a pane's frame sees Tab and Delete).
        HWND owner = VellQueryWindow(hwnd, VQW_OWNER);
        // An owner that also ends up here passes the key on to its own owner, until there is none
        // left and the answer is FALSE.
        return owner ? VellSendMsg(owner, msg, mp1, mp2) : FALSE;
    }
    case VM_CONTROLPOINTER:
        // This hands back the pointer VM_MOUSEMOVE offered, so the arrow stays unless the owner
        // answers with another.
        return mp2;
    case VM_MOUSEMOVE: {
        HPOINTER ptr = VellQuerySysPointer(VSPTR_ARROW);
        HWND owner = VellQueryWindow(hwnd, VQW_OWNER);
        if (owner)
            ptr = HPOINTER(VellSendMsg(owner, VM_CONTROLPOINTER, VellQueryWindowULong(hwnd, VWW_ID), ptr));
        VellSetPointer(ptr);
        return FALSE;
    }
    case VM_BUTTON1DOWN:
    case VM_BUTTON2DOWN:
    case VM_BUTTON3DOWN:
        if (VellIsWindowEnabled(hwnd) && VellQueryFocus() != hwnd) VellSetFocus(hwnd);
        return FALSE;
    default:
        return 0;
    }
}

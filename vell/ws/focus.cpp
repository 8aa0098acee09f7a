// Input focus, activation of top-level windows, and mouse capture: one of each per process.
#include <atomic>

#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/internal.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {
HWND g_focus = 0;   // under tableMutex
HWND g_capture = 0; // under tableMutex
} // namespace

// The handle is swapped under the lock, but messages go out after it is released: a handler may
// call VellSetFocus or VellQueryFocus, which take the same mutex. The window losing focus can
// therefore already see the new one as the focus.
BOOL VellSetFocus(HWND hwnd) {
    HWND old;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        if (hwnd && !findLocked(hwnd)) {
            setWsError(VWSERR_INVALID_WINDOW);
            return FALSE;
        }
        old = g_focus;
        if (old == hwnd) return TRUE;
        g_focus = hwnd;
    }
    if (old) VellSendMsg(old, VM_SETFOCUS, hwnd, FALSE);
    // Moving focus between two windows of the same top-level window sends no VM_ACTIVATE.
    // Otherwise the order is focus lost, old top deactivated, new top activated, focus gained.
    HWND oldTop = old ? topLevelOf(old) : 0, newTop = hwnd ? topLevelOf(hwnd) : 0;
    if (oldTop != newTop) {
        if (oldTop) VellSendMsg(oldTop, VM_ACTIVATE, FALSE, newTop);
        if (newTop) VellSendMsg(newTop, VM_ACTIVATE, TRUE, oldTop);
    }
    if (hwnd) {
        VellSendMsg(hwnd, VM_SETFOCUS, old, TRUE);
        runOnOwner(hwnd, [&] { gui::peerSetFocus(hwnd); });
    }
    return TRUE;
}

HWND VellQueryFocus() {
    std::lock_guard<std::mutex> lock(tableMutex());
    // The stored handle is looked up again, so a window no longer in the table is reported as 0.
    return findLocked(g_focus) ? g_focus : 0;
}

BOOL VellSetCapture(HWND hwnd) {
    HWND old;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        if (hwnd && !findLocked(hwnd)) {
            setWsError(VWSERR_INVALID_WINDOW);
            return FALSE;
        }
        old = g_capture;
        g_capture = hwnd;
    }
    // Setting capture again for the same window skips the release but still tells its peer to
    // capture.
    if (old && old != hwnd) runOnOwner(old, [&] { gui::peerSetCapture(old, false); });
    if (hwnd) runOnOwner(hwnd, [&] { gui::peerSetCapture(hwnd, true); });
    return TRUE;
}

HWND VellQueryCapture() {
    std::lock_guard<std::mutex> lock(tableMutex());
    return findLocked(g_capture) ? g_capture : 0;
}

// Clears only the entries that name h and sends no messages. The peer is called after the lock is
// released.
void vell::ws::forgetFocus(HWND h) {
    bool hadCapture;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        if (g_focus == h) g_focus = 0;
        hadCapture = g_capture == h;
        if (hadCapture) g_capture = 0;
    }
    if (hadCapture) gui::peerSetCapture(h, false);
}

// Position, size, z-order, visibility, enabled state and painting of windows.
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/internal.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

// Changes the geometry, stacking, visibility and enabled state of windows in the shared window
// table, then tells the window and its peer. The setters go through runOnOwner, update the table
// under its lock, and send the messages once the lock is released, so a handler can call back into
// these functions. The peer is brought in line after the messages. Changes that start at the peer
// enter through noteGeometryFromPeer and share placeHere, which then leaves the peer alone.
bool isRoot(HWND h) {
    return h == HWND_DESKTOP || h == HWND_OBJECT;
}

// Applies move, size and z-order to the table and sends the notices; the peer follows when
// fromPeer is false.
void placeHere(HWND h, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl, bool fromPeer) {
    LONG ocx = 0, ocy = 0;
    bool moved = false, sized = false, zorder = false;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        Window* w = findLocked(h);
        if (!w) return;
        // The old size is saved before it is overwritten because VM_SIZE carries both: growing
        // from 100 by 50 to 200 by 50 sends (100, 50) and then (200, 50).
        ocx = w->cx, ocy = w->cy;
        // A position equal to the stored one counts as no move, so repeating a call sends no
        // second notice.
        if ((fl & VSWP_MOVE) && (w->x != x || w->y != y)) {
            w->x = x, w->y = y;
            moved = true;
        }
        if ((fl & VSWP_SIZE) && (w->cx != cx || w->cy != cy)) {
            w->cx = cx, w->cy = cy;
            sized = true;
        }
        Window* p = findLocked(w->parent);
        // A window asked to go behind itself keeps its place. Without this test it would be erased
        // first, then not be found, and land on top.
        if ((fl & VSWP_ZORDER) && p && behind != h) {
            auto& sib = p->children;
            // The erase comes before the search because it shifts the elements and would spoil an
            // iterator taken earlier.
            std::erase(sib, h);
            if (behind == VHWND_BOTTOM) {
                sib.push_back(h);
            } else {
                auto it = std::find(sib.begin(), sib.end(), behind);
                // The list runs from top to bottom. With children A, B, C, placing C behind A
                // gives A, C, B; a sibling that is not found counts as the top.
                sib.insert(behind == VHWND_TOP || it == sib.end() ? sib.begin() : it + 1, h);
            }
            zorder = true;
        }
    }
    if (moved) callChain(h, VM_MOVE, 0, 0);
    if (sized)
        callChain(h, VM_SIZE, VellMpFromShorts(USHORT(ocx), USHORT(ocy)),
                  VellMpFromShorts(USHORT(cx), USHORT(cy)));
    // A change reported by the peer is not sent back to it, which would set it moving again.
    if (!fromPeer && (moved || sized || zorder)) gui::syncPeer(h);
}

BOOL setPosHere(HWND h, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    // Minimizing, maximizing or restoring comes first, so that a position or size given in the
    // same call is applied on top of it.
    if (fl & (VSWP_MINIMIZE | VSWP_MAXIMIZE | VSWP_RESTORE)) frameMinMax(h, fl);
    placeHere(h, behind, x, y, cx, cy, fl, false);
    if (fl & VSWP_SHOW) VellShowWindow(h, TRUE);
    if (fl & VSWP_HIDE) VellShowWindow(h, FALSE);
    // The stacking of top-level windows is the window manager's: a window put on top asks it.
    if ((fl & VSWP_ZORDER) && behind == VHWND_TOP && VellQueryWindow(h, VQW_PARENT) == HWND_DESKTOP)
        gui::peerRaise(h, fl & VSWP_ACTIVATE);
    if (fl & VSWP_ACTIVATE) {
        // Activating a window keeps the focus a window inside it already has (a view that focused
        // its pane while it was built); only a focus elsewhere moves to the window itself.
        HWND focus = VellQueryFocus();
        if (!focus || (focus != h && topLevelOf(focus) != topLevelOf(h))) VellSetFocus(h);
    }
    // The messages sent above may have led a handler to destroy the window, so success is judged
    // at the end.
    return VellIsWindow(h);
}

} // namespace

void vell::ws::noteGeometryFromPeer(HWND h, LONG x, LONG y, LONG cx, LONG cy) {
    // Without VSWP_ZORDER the zero passed for behind is not looked at, and the stacking stays as
    // it is.
    placeHere(h, 0, x, y, cx, cy, VSWP_MOVE | VSWP_SIZE, true);
}

BOOL VellSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    if (isRoot(hwnd)) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    BOOL ok = FALSE;
    runOnOwner(hwnd, [&] { ok = setPosHere(hwnd, insertBehind, x, y, cx, cy, fl); });
    return ok;
}

BOOL VellSetMultWindowPos(const VellSwp* swps, ULONG count) {
    BOOL ok = TRUE;
    for (ULONG i = 0; swps && i < count; ++i) {
        const VellSwp& s = swps[i];
        // A failed entry does not stop the rest. The entries run in array order, so a later one
        // can name as its insertBehind a sibling that an earlier one has just placed.
        if (!VellSetWindowPos(s.hwnd, s.hwndInsertBehind, s.x, s.y, s.cx, s.cy, s.fl)) ok = FALSE;
    }
    return ok;
}

BOOL VellQueryWindowPos(HWND hwnd, VellSwp* swp) {
    if (!swp) return FALSE;
    return withWindow(hwnd, BOOL(FALSE), [&](Window& w) {
        if (hwnd == HWND_DESKTOP) refreshDesktopLocked(w);
        ULONG fl = 0;
        if (w.style & VWS_MINIMIZED) fl |= VSWP_MINIMIZE;
        if (w.style & VWS_MAXIMIZED) fl |= VSWP_MAXIMIZE;
        if (!(w.style & VWS_VISIBLE)) fl |= VSWP_HIDE;
        *swp = VellSwp{fl, w.x, w.y, w.cx, w.cy, hwnd, 0};
        return BOOL(TRUE);
    });
}

BOOL VellQueryWindowRect(HWND hwnd, VellRect* rect) {
    if (!rect) return FALSE;
    return withWindow(hwnd, BOOL(FALSE), [&](Window& w) {
        if (hwnd == HWND_DESKTOP) refreshDesktopLocked(w);
        *rect = VellRect{0, 0, w.cx, w.cy};
        return BOOL(TRUE);
    });
}

BOOL VellMapWindowPoints(HWND from, HWND to, VellPoint* points, ULONG count) {
    LONG fx, fy, tx, ty;
    // Both origins are found before a point is touched, so a failure leaves the array unchanged.
    // With origins (100, 50) and (30, 20), the point (5, 5) becomes (75, 35).
    if (!screenOrigin(from, fx, fy) || !screenOrigin(to, tx, ty)) return FALSE;
    for (ULONG i = 0; points && i < count; ++i) {
        points[i].x += fx - tx;
        points[i].y += fy - ty;
    }
    return TRUE;
}

BOOL VellShowWindow(HWND hwnd, BOOL show) {
    if (isRoot(hwnd)) return FALSE;
    BOOL ok = FALSE;
    runOnOwner(hwnd, [&] {
        bool was = false, wasHeld = false;
        ok = withWindow(hwnd, BOOL(FALSE), [&](Window& w) {
            was = w.style & VWS_VISIBLE;
            wasHeld = w.updateDisabled;
            if (show) {
                w.style |= VWS_VISIBLE;
                // Showing a window also ends a hold set by VellEnableWindowUpdate; wasHeld
                // remembers it so that the peer can be released below.
                w.updateDisabled = false;
            } else {
                w.style &= ~VWS_VISIBLE;
            }
            return BOOL(TRUE);
        });
        if (!ok) return;
        // VM_SHOW goes out just when the visible bit flips, while the peer is synced in either
        // case.
        if (was != bool(show)) callChain(hwnd, VM_SHOW, show ? TRUE : FALSE, 0);
        gui::syncPeer(hwnd);
        if (show && wasHeld) gui::peerEnableUpdate(hwnd, true);
    });
    return ok;
}

BOOL VellIsWindowVisible(HWND hwnd) {
    std::lock_guard<std::mutex> lock(tableMutex());
    // Every ancestor must be visible too: the walk succeeds on reaching the desktop and fails at
    // the first hidden window, at HWND_OBJECT or at a parent that is no longer in the table.
    for (Window* w = findLocked(hwnd); w; w = findLocked(w->parent)) {
        if (w->h == HWND_DESKTOP) return TRUE;
        if (w->h == HWND_OBJECT || !(w->style & VWS_VISIBLE)) return FALSE;
    }
    return FALSE;
}

BOOL VellEnableWindow(HWND hwnd, BOOL enable) {
    BOOL ok = FALSE;
    runOnOwner(hwnd, [&] {
        bool changed = false;
        ok = withWindow(hwnd, BOOL(FALSE), [&](Window& w) {
            ULONG style = enable ? (w.style & ~VWS_DISABLED) : (w.style | VWS_DISABLED);
            // Enabling an enabled window changes nothing, so neither VM_ENABLE nor a peer sync
            // follows.
            changed = style != w.style;
            w.style = style;
            return BOOL(TRUE);
        });
        if (changed) {
            callChain(hwnd, VM_ENABLE, enable ? TRUE : FALSE, 0);
            gui::syncPeer(hwnd);
        }
    });
    return ok;
}

BOOL VellIsWindowEnabled(HWND hwnd) {
    return withWindow(hwnd, BOOL(FALSE), [](Window& w) { return BOOL(!(w.style & VWS_DISABLED)); });
}

BOOL VellEnableWindowUpdate(HWND hwnd, BOOL enable) {
    BOOL ok = FALSE;
    runOnOwner(hwnd, [&] {
        ok = withWindow(hwnd, BOOL(FALSE), [&](Window& w) {
            w.updateDisabled = !enable;
            return BOOL(TRUE);
        });
        if (ok) gui::peerEnableUpdate(hwnd, enable);
    });
    return ok;
}

BOOL VellInvalidateRect(HWND hwnd, const VellRect* rect, BOOL includeChildren) {
    BOOL ok = FALSE;
    runOnOwner(hwnd, [&] {
        ok = VellIsWindow(hwnd);
        gui::peerInvalidate(hwnd, rect);
        if (includeChildren) {
            // The list of children is copied, so the table is free while the recursion runs.
            // Children are invalidated whole, since rect is in this window's coordinates and not
            // in theirs.
            auto kids = withWindow(hwnd, std::vector<HWND>(), [](Window& w) { return w.children; });
            for (HWND c : kids)
                VellInvalidateRect(c, nullptr, TRUE);
        }
    });
    return ok;
}

BOOL VellUpdateWindow(HWND hwnd) {
    BOOL ok = FALSE;
    runOnOwner(hwnd, [&] {
        ok = VellIsWindow(hwnd);
        gui::peerUpdateNow(hwnd);
    });
    return ok;
}

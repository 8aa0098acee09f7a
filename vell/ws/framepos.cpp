// Where frames go: the cascade of default positions, and positions kept in the user profile.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/sys/profile.h"
#include "host/ws/frame.h"
#include "host/ws/pointer.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/stored_pos.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

// The cascade starts right of the desktop's first column of icons, which stays in sight.
constexpr LONG kCascadeLeft = 128, kCascadeTop = 32, kCascadeStep = 24;

} // namespace

BOOL VellQueryDefaultPos(VellSwp* swp) {
    if (!swp) return FALSE;
    static std::mutex m;
    static int next = 0;
    LONG scx = VellQuerySysValue(VSV_CXSCREEN), scy = VellQuerySysValue(VSV_CYSCREEN);
    LONG cx = std::max<LONG>(scx * 3 / 5, 200), cy = std::max<LONG>(scy * 3 / 5, 150);
    std::lock_guard<std::mutex> lock(m);
    LONG left = std::min(kCascadeLeft, std::max<LONG>(scx - cx, 0));
    LONG off = next * kCascadeStep;
    if (left + off + cx > scx || kCascadeTop + off + cy > scy) {
        next = 0;
        off = 0;
    }
    ++next;
    *swp = VellSwp{VSWP_MOVE | VSWP_SIZE, left + off, kCascadeTop + off, cx, cy, 0, 0};
    return TRUE;
}

BOOL VellStoreWindowPos(const char* app, const char* key, HWND frame) {
    VellSwp swp;
    if (!app || !key || !VellQueryWindowPos(frame, &swp)) return FALSE;
    StoredPos pos{kStoredPosTag, swp.x, swp.y, swp.cx, swp.cy, swp.fl & (VSWP_MINIMIZE | VSWP_MAXIMIZE)};
    withWindow(frame, 0, [&](Window& w) {
        if (w.frame && w.frame->hasRestore)
            pos.x = w.frame->restore.x, pos.y = w.frame->restore.y, pos.cx = w.frame->restore.cx,
            pos.cy = w.frame->restore.cy;
        return 0;
    });
    BYTE bytes[kStoredPosSize];
    encodeStoredPos(pos, bytes);
    return VellPrfWriteData(app, key, bytes, sizeof bytes);
}

BOOL VellRestoreWindowPos(const char* app, const char* key, HWND frame) {
    if (!app || !key || !VellIsWindow(frame)) {
        setWsError(app && key ? VWSERR_INVALID_WINDOW : VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    ULONG size = 0;
    if (!VellPrfQuerySize(app, key, &size)) {
        setWsError(VWSERR_NOT_FOUND);
        return FALSE;
    }
    BYTE bytes[kStoredPosSize];
    ULONG got = sizeof bytes;
    StoredPos pos{};
    if (size != sizeof bytes || !VellPrfQueryData(app, key, bytes, &got) || !decodeStoredPos(bytes, got, &pos)) {
        setWsError(VWSERR_BAD_DATA);
        return FALSE;
    }
    // Inside today's work area, which may be smaller (another screen, another scale) than the one
    // the rectangle was stored on; the peer brings the decorations in too once they are known.
    ScreenRect r{pos.x, pos.y, pos.cx, pos.cy};
    if (LONG ax, ay, acx, acy; gui::workArea(ax, ay, acx, acy)) r = fitInside(r, FrameEdges{}, ScreenRect{ax, ay, acx, acy});
    withWindow(frame, 0, [](Window& w) {
        if (w.frame && w.parent == HWND_DESKTOP) w.frame->keepOnScreen = true;
        return 0;
    });
    VellSetWindowPos(frame, 0, r.x, r.y, r.cx, r.cy, VSWP_MOVE | VSWP_SIZE);
    if (pos.state & VSWP_MINIMIZE) VellSetWindowPos(frame, 0, 0, 0, 0, 0, VSWP_MINIMIZE);
    if (pos.state & VSWP_MAXIMIZE) VellSetWindowPos(frame, 0, 0, 0, 0, 0, VSWP_MAXIMIZE);
    VellShowWindow(frame, TRUE);
    return TRUE;
}

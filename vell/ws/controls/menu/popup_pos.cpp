// Where a pop-up menu shows: beside what the keyboard works on when the keyboard asked for it, at
// the pointer otherwise; always on the screen.
#include <algorithm>

#include "host/ws/menu.h"
#include "host/ws/pointer.h"
#include "host/ws/window.h"
#include "vell/ws/keyboard_menu.h"

namespace vell::ws {
namespace {

thread_local KeyboardMenuRequest* t_request = nullptr;

// A window without anything focused in it: the menu goes this far inside its top-left corner, so
// it reads as the window's.
constexpr LONG kCornerInset = 8;

} // namespace

KeyboardMenuRequest::KeyboardMenuRequest(HWND window, const VellRect* around)
    : window_(window), hasArea_(around != nullptr), area_(around ? *around : VellRect{}), outer_(t_request) {
    t_request = this;
}

KeyboardMenuRequest::~KeyboardMenuRequest() { t_request = outer_; }

const KeyboardMenuRequest* KeyboardMenuRequest::current() { return t_request; }

VellRect KeyboardMenuRequest::screenArea() const {
    VellRect window{};
    VellQueryWindowRect(window_, &window);
    VellRect r = hasArea_ ? area_ : VellRect{kCornerInset, kCornerInset, kCornerInset, kCornerInset};
    // A record scrolled out of sight still puts the menu inside the window that shows it.
    r.xLeft = std::clamp(r.xLeft, window.xLeft, window.xRight);
    r.xRight = std::clamp(r.xRight, window.xLeft, window.xRight);
    r.yTop = std::clamp(r.yTop, window.yTop, window.yBottom);
    r.yBottom = std::clamp(r.yBottom, window.yTop, window.yBottom);
    VellPoint corners[2] = {{r.xLeft, r.yTop}, {r.xRight, r.yBottom}};
    VellMapWindowPoints(window_, HWND_DESKTOP, corners, 2);
    return VellRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

} // namespace vell::ws

using vell::ws::KeyboardMenuRequest;

BOOL VellQueryPopupPos(HWND menu, VellPoint* pt) {
    if (!pt) return FALSE;
    LONG cx = 0, cy = 0;
    if (!VellQueryMenuSize(menu, &cx, &cy)) {
        VellSwp swp{};
        VellQueryWindowPos(menu, &swp);
        cx = swp.cx, cy = swp.cy;
    }
    LONG screenCx = VellQuerySysValue(VSV_CXSCREEN), screenCy = VellQuerySysValue(VSV_CYSCREEN);
    LONG x, y;
    if (const KeyboardMenuRequest* request = KeyboardMenuRequest::current()) {
        VellRect around = request->screenArea();
        x = around.xRight;
        if (x + cx > screenCx && around.xLeft - cx >= 0) x = around.xLeft - cx;
        y = around.yTop;
    } else {
        VellPoint at{0, 0};
        VellQueryPointerPos(&at);
        x = at.x;
        if (x + cx > screenCx) x = at.x - cx;
        y = at.y;
    }
    pt->x = std::max<LONG>(0, std::min(x, screenCx - cx));
    pt->y = std::max<LONG>(0, std::min(y, screenCy - cy));
    return TRUE;
}

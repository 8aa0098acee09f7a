// Mouse pointers, system values and the alarm.
#include "host/ws/pointer.h"

#include <atomic>
#include <map>
#include <mutex>

#include "host/ws/input.h"
#include "vell/ws/gui.h"
#include "vell/ws/pointers.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

// Keeps a table of mouse pointers made from pixel data, each with an optional theme icon name,
// remembers which pointer is current, and answers queries for system values and the alarm count.
// One mutex guards the tables, the next handle and the current pointer; the alarm count is atomic
// and needs no lock. A made pointer enters with VellCreatePointer and leaves with
// VellDestroyPointer, while a system pointer has no entry, its id being its handle. Made handles
// count up from 0x100 and are not handed out again after a destroy.
constexpr HPOINTER kFirstMade = 0x100;

std::mutex g_m;
std::map<HPOINTER, PointerImage> g_made;
std::map<HPOINTER, std::string> g_themed;
HPOINTER g_next = kFirstMade;
HPOINTER g_current = VSPTR_ARROW;
std::atomic<ULONG> g_alarms{0};

} // namespace

bool vell::ws::pointerImage(HPOINTER ptr, PointerImage& out) {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = g_made.find(ptr);
    if (it == g_made.end()) return false;
    out = it->second;
    return true;
}

void vell::ws::setPointerThemeIcon(HPOINTER ptr, const std::string& name) {
    std::lock_guard<std::mutex> lock(g_m);
    // The name is kept just for a pointer that exists, so a handle destroyed earlier cannot gain
    // an entry that nothing would erase.
    if (g_made.count(ptr)) g_themed[ptr] = name;
}

std::string vell::ws::pointerThemeIcon(HPOINTER ptr) {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = g_themed.find(ptr);
    return it == g_themed.end() ? std::string() : it->second;
}

HPOINTER VellQuerySysPointer(ULONG id) {
    return id >= VSPTR_ARROW && id <= VSPTR_ILLEGAL ? HPOINTER(id) : 0;
}

HPOINTER VellCreatePointer(const uint32_t* argb, ULONG cx, ULONG cy, ULONG xHot, ULONG yHot) {
    if (!argb || cx == 0 || cy == 0 || xHot >= cx || yHot >= cy) {
        setWsError(VWSERR_BAD_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_m);
    HPOINTER h = g_next++;
    // The pixels are copied, so the caller may free argb afterwards, but it must hold cx * cy
    // values: 1024 for a 32 by 32 image.
    g_made[h] = PointerImage{std::vector<uint32_t>(argb, argb + size_t(cx) * cy), cx, cy, xHot, yHot};
    return h;
}

BOOL VellDestroyPointer(HPOINTER ptr) {
    std::lock_guard<std::mutex> lock(g_m);
    if (!g_made.erase(ptr)) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    g_themed.erase(ptr);
    if (g_current == ptr) g_current = VSPTR_ARROW;
    return TRUE;
}

BOOL VellSetPointer(HPOINTER ptr) {
    {
        // The lock ends with this block, before gui::applyPointer. g_m is not recursive, so a call
        // from there back into pointerImage or VellQueryPointer would deadlock if it were still
        // held.
        std::lock_guard<std::mutex> lock(g_m);
        if (!VellQuerySysPointer(ptr) && !g_made.count(ptr)) {
            setWsError(VWSERR_BAD_PARAMETER);
            return FALSE;
        }
        if (g_current == ptr) return TRUE;
        g_current = ptr;
    }
    gui::applyPointer(ptr);
    return TRUE;
}

HPOINTER VellQueryPointer() {
    std::lock_guard<std::mutex> lock(g_m);
    return g_current;
}

LONG VellQuerySysValue(ULONG id) {
    LONG cx = 1024, cy = 768;
    switch (id) {
    case VSV_CXSCREEN:
    case VSV_CYSCREEN:
        gui::screenSize(cx, cy);
        return id == VSV_CXSCREEN ? cx : cy;
    case VSV_CXICON:
    case VSV_CYICON:
        return 32;
    case VSV_CXMINIICON:
    case VSV_CYMINIICON:
        return 16;
    case VSV_CXVSCROLL:
    case VSV_CYHSCROLL:
        return gui::scrollBarWidth();
    case VSV_CXSIZEBORDER:
    case VSV_CYSIZEBORDER:
        return 4;
    case VSV_CYMENU:
        return 24;
    case VSV_CYTITLEBAR:
        return 24;
    case VSV_DBLCLKTIME:
        return gui::doubleClickTime();
    default:
        return 0;
    }
}

BOOL VellAlarm(ULONG style) {
    if (style < VWA_NOTE || style > VWA_ERROR) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    ++g_alarms;
    gui::beep();
    return TRUE;
}

ULONG VellQueryAlarmCount() {
    return g_alarms;
}

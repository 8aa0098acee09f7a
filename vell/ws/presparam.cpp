// Presentation parameters: each window's own values, inheritance from its ancestors, and the
// change notice.
#include "host/ws/presparam.h"

#include <cstring>

#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/gui.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

// The window and every descendant that does not have its own value hear of the change.
void announce(HWND h, ULONG id) {
    VellSendMsg(h, VM_PRESPARAMCHANGED, id, 0);
    runOnOwner(h, [&] { gui::peerPresParamChanged(h, id); });
    // A copy of the children is walked because the messages sent on the way may create or destroy
    // windows.
    auto kids = withWindow(h, std::vector<HWND>(), [](Window& w) { return w.children; });
    for (HWND c : kids) {
        // A child with its own value is skipped with its whole subtree, as its descendants inherit
        // from it and see no change. A child that has vanished yields true and is skipped as well.
        bool own = withWindow(c, true, [&](Window& w) { return w.presParams.count(id) > 0; });
        if (!own) announce(c, id);
    }
}

} // namespace

ULONG VellRgbFromIndex(LONG index) {
    static const ULONG table[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                  0x00FFFF, 0xFF00FF, 0x808080, 0xCCCCCC, 0x800000, 0x008000,
                                  0x000080, 0x808000, 0x008080, 0x800080};
    // An index outside 0 to 15 gives 0xFFFFFFFF, which no 24-bit colour can equal.
    return index >= 0 && index < LONG(std::size(table)) ? table[index] : 0xFFFFFFFFu;
}

BOOL VellSetPresParam(HWND hwnd, ULONG id, ULONG cb, const void* value) {
    if (!value || id == 0) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    const BYTE* p = static_cast<const BYTE*>(value);
    BOOL ok = withWindow(hwnd, BOOL(FALSE), [&](Window& w) {
        // With cb 0 an empty value is stored, and it still hides an inherited one.
        w.presParams[id].assign(p, p + cb);
        return BOOL(TRUE);
    });
    if (ok) announce(hwnd, id);
    return ok;
}

ULONG VellQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* idFound, ULONG cbMax, void* value,
                         ULONG fl) {
    if (idFound) *idFound = 0;
    return withWindow(hwnd, ULONG(0), [&](Window& self) -> ULONG {
        // The nearest window wins over the order of the ids: id2 on the window itself is found
        // before id1 on its parent.
        for (Window* w = &self; w && w->h != HWND_DESKTOP && w->h != HWND_OBJECT; w = findLocked(w->parent)) {
            for (ULONG id : {id1, id2}) {
                auto it = id ? w->presParams.find(id) : w->presParams.end();
                if (it == w->presParams.end()) continue;
                ULONG n = std::min<ULONG>(cbMax, ULONG(it->second.size()));
                if (value && n) std::memcpy(value, it->second.data(), n);
                if (idFound) *idFound = id;
                // Without a buffer the full size is returned, so a caller can ask first and
                // allocate. With one, a 12-byte value and cbMax 8 give 8 bytes and the result 8.
                return value ? n : ULONG(it->second.size());
            }
            if (fl & VQPF_NOINHERIT) break;
        }
        setWsError(VWSERR_NOT_FOUND);
        return 0;
    });
}

BOOL VellRemovePresParam(HWND hwnd, ULONG id) {
    BOOL had = withWindow(hwnd, BOOL(FALSE), [&](Window& w) { return BOOL(w.presParams.erase(id) > 0); });
    // The notice follows the erase, so a handler that queries the parameter already gets the
    // inherited value.
    if (had) announce(hwnd, id);
    return had;
}

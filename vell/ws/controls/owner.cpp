// What the built-in controls share: notices to the owner, keys the owner takes.
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"

namespace vell::ws {

bool ownerKey(HWND control, MPARAM mp1, MPARAM mp2, MRESULT& result) {
    if (!(VellMpLoShort(mp1) & VKC_VIRTUALKEY)) return false;
    switch (VellMpHiShort(mp2)) {
    case VVK_TAB:
    case VVK_BACKTAB:
    case VVK_ESC:
    case VVK_NEWLINE:
    case VVK_ENTER:
        result = VellDefWindowProc(control, VM_CHAR, mp1, mp2); // passes it to the owner
        return true;
    default:
        return false;
    }
}

MRESULT notifyOwner(HWND control, USHORT code, MPARAM data) {
    HWND owner = VellQueryWindow(control, VQW_OWNER);
    if (!owner) return 0;
    USHORT id = USHORT(VellQueryWindowULong(control, VWW_ID));
    return VellSendMsg(owner, VM_CONTROL, VellMpFromShorts(id, code), data);
}

} // namespace vell::ws

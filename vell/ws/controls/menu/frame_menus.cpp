// The menu service's share of frames: a frame made with VFCF_MENU gets its menu bar from the
// resources it was created with, one made with VFCF_SYSMENU its window menu (never shown by us: on a
// display the window manager offers the same commands; programs query and change its items).
#include "host/ws/frame.h"
#include "host/ws/menu.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/frame_controls.h"

namespace vell::ws {
namespace {

void makeWindowMenu(HWND frame, ULONG flags) {
    HWND menu = VellCreateWindow(frame, VC_MENU, nullptr, 0, 0, 0, 0, 0, frame, VFID_SYSMENU, nullptr);
    if (!menu) return;
    struct Entry {
        USHORT id;
        const char* text;
        bool present;
    } entries[] = {
        {VSC_RESTORE, "~Restore", bool(flags & (VFCF_MINBUTTON | VFCF_MAXBUTTON | VFCF_HIDEBUTTON))},
        {VSC_MINIMIZE, "Mi~nimize", bool(flags & VFCF_MINBUTTON)},
        {VSC_HIDE, "~Hide", bool(flags & VFCF_HIDEBUTTON)},
        {VSC_MAXIMIZE, "Ma~ximize", bool(flags & VFCF_MAXBUTTON)},
        {VSC_CLOSE, "~Close", true},
    };
    for (const Entry& e : entries) {
        if (!e.present) continue;
        if (e.id == VSC_CLOSE && VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0)) {
            VellMenuItem separator{VMIT_END, VMIS_SEPARATOR, 0, 0xFFFF, 0, 0};
            VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&separator), 0);
        }
        VellMenuItem item{VMIT_END, VMIS_TEXT, 0, e.id, 0, 0};
        VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&item), MPARAM(e.text));
    }
}

void makeFrameControls(HWND frame, const VellFrameCData& cdata) {
    if (cdata.flags & VFCF_SYSMENU) makeWindowMenu(frame, cdata.flags);
    if (!(cdata.flags & VFCF_MENU) || !cdata.resources) return;
    HWND bar = VellLoadMenu(frame, cdata.resources, cdata.resId);
    if (!bar) return;
    VellSetWindowULong(bar, VWW_ID, VFID_MENU);
    VellSetWindowBits(bar, ULONG(VMS_ACTIONBAR) | VWS_VISIBLE, ULONG(VMS_ACTIONBAR) | VWS_VISIBLE);
}

void registerFrameMenus() {
    setFrameControlMaker(makeFrameControls);
}

const bool registered = controls::addBuiltinClass(registerFrameMenus);

} // namespace

} // namespace vell::ws

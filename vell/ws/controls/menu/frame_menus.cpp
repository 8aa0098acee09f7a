// The menu service's share of frames: a frame made with VFCF_MENU gets its menu bar from the
// resources it was created with.
#include "host/ws/frame.h"
#include "host/ws/menu.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/frame_controls.h"

namespace vell::ws {
namespace {

void makeFrameControls(HWND frame, const VellFrameCData& cdata) {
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

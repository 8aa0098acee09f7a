#pragma once
// How the menu service gives frames their window menu and menu bar: when a frame is created, the
// registered maker creates its frame controls (children with the VFID_* ids) from the frame's
// flags and resources. Without a maker a frame has only the controls its creator adds.
#include "host/ws/frame.h"

namespace vell::ws {

using FrameControlMaker = void (*)(HWND frame, const VellFrameCData& cdata);
void setFrameControlMaker(FrameControlMaker maker);

} // namespace vell::ws

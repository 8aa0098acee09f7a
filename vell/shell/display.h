#pragma once
// Whether a display can be reached, so the shell can fall back to the offscreen platform instead
// of failing inside Qt's start.
#include <string>

namespace vell::shell {

// True when DISPLAY or WAYLAND_DISPLAY names a display that answers (a local X display's socket
// accepts a connection; a remote X display is taken on trust). why says what was missing.
bool displayReachable(std::string* why);

} // namespace vell::shell

#pragma once
// The image behind a pointer made with VellCreatePointer, for the Qt side to build its cursor.
#include <string>
#include <vector>

#include "host/ws/types.h"

namespace vell::ws {

struct PointerImage {
    std::vector<uint32_t> argb;
    ULONG cx, cy, xHot, yHot;
};
bool pointerImage(HPOINTER ptr, PointerImage& out);

// A pointer made from an icon of the freedesktop icon theme remembers the icon's name, so that
// views draw it from the theme at the size and scale they need instead of stretching the image.
void setPointerThemeIcon(HPOINTER ptr, const std::string& name);
std::string pointerThemeIcon(HPOINTER ptr); // empty when none

} // namespace vell::ws

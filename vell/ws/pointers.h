#pragma once
// The image behind a pointer made with VellCreatePointer, for the Qt side to build its cursor.
#include <vector>

#include "host/ws/types.h"

namespace vell::ws {

struct PointerImage {
    std::vector<uint32_t> argb;
    ULONG cx, cy, xHot, yHot;
};
bool pointerImage(HPOINTER ptr, PointerImage& out);

} // namespace vell::ws

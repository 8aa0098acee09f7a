#pragma once
// Drawing outside paint: the figures a presentation space from VellGetPs draws are kept in a
// transparent layer over the window's peer and its children, painted after them. Exclusive-or
// figures are painted with Qt's XOR raster operation over what lies below; drawing the same one
// again takes the pair away (exclusive-or figures commute, so the pair cancels exactly), which is
// how a tracking line is erased. Overpainted figures stay for the life of the window.
#include <functional>
#include <string>

#include "host/ws/types.h"

class QPainter;

namespace vell::ws {

// key: a description of the figure (kind, coordinates, colour, line type) that equals another's
// exactly when the two draw the same pixels.
void overlayDraw(HWND hwnd, bool exclusiveOr, const std::string& key, std::function<void(QPainter&)> paint);

} // namespace vell::ws

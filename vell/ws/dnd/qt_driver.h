#pragma once
// Qt's drag and drop as a driver of the engine: peers that take drops pass Qt's drag events here
// (with the point in their window's coordinates), for our own drags and other programs' alike.
#include <QPoint>

#include "host/ws/types.h"

class QDragMoveEvent;
class QDropEvent;

namespace vell::ws::dnd {

void qtDragMove(HWND h, QDragMoveEvent* e, QPoint p); // enter and move
void qtDragLeave(HWND h);
void qtDrop(HWND h, QDropEvent* e, QPoint p);

} // namespace vell::ws::dnd

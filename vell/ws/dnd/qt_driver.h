#pragma once
// Qt's drag and drop as a driver of the engine: peers that take drops pass Qt's drag events here
// (with the point in their window's coordinates), for our own drags and other programs' alike.
#include <QPoint>

#include "host/ws/types.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace vell::ws::dnd {

// Qt sends a widget whose enter it refused no further moves and no drop: the enter is taken for
// every drag the engine can read, whatever the first position answers (a drag that starts over
// the dragged record itself would otherwise never drop anywhere in the window), and each move
// answers for its own position.
void qtDragEnter(HWND h, QDragEnterEvent* e, QPoint p);
void qtDragMove(HWND h, QDragMoveEvent* e, QPoint p);
void qtDragLeave(HWND h);
void qtDrop(HWND h, QDropEvent* e, QPoint p);

} // namespace vell::ws::dnd

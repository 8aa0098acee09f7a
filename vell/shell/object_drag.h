#pragma once
// Dragging objects out of a view's client and dropping onto it: the drag carries the selected
// objects' records; drag over and drop go to the object under the pointer (a shadow's original),
// or to the view's own object over the background.
#include "host/ws/container.h"

namespace vell::shell {

// Starts the drag of the selected records (or the record pressed alone); returns when it ended.
bool startObjectDrag(HWND frame, const VellCnrDragInit* init);
MRESULT objectDragOver(HWND frame, HWND client, const VellCnrDragInfo* over);
MRESULT objectDrop(HWND frame, HWND client, const VellCnrDragInfo* drop);

} // namespace vell::shell

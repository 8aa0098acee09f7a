#pragma once
// The shell's contents view of a folder (view VELL_OPEN_CONTENTS): a frame whose client container
// shows the folder's awake objects, follows the folder's contents and view settings, and keeps its
// place in the profile.
#include <vector>

#include "host/objects/objects.h"

namespace vell::shell {

// Opens the folder's contents view, or brings the open one forward. Runs on the window thread.
// 0 when the object is no folder.
HWND openFolderView(VellObject* object, ULONG view);
// Opens the desktop's contents view, covering most of the screen the first time.
HWND openDesktopView();
// The folders whose contents view is open, in the order they were opened.
std::vector<VellFolder*> openFolderViews();
// The frame of the folder's open contents view (0 when none is open).
HWND folderViewFrame(VellFolder* folder);
// Shows a frame on top, restored when it was minimised or hidden.
void bringForward(HWND frame);
// The client container of a folder's open contents view (0 when none is open).
HWND folderViewClient(VellFolder* folder);
// Reads the folder from disk again: on the worker of its open contents view (the view shows the
// progress), or at once when none is open. Window thread.
void readFolderAgain(VellFolder* folder);
// The status line of a folder's open contents view (0 when none is open).
HWND folderViewStatus(VellFolder* folder);
// Waits for every folder view's read of its folder to end, and ends the folder watcher (before the
// object model ends). Window thread.
void finishFolderReads();
// TRUE while the view reads its folder or still puts records in.
bool folderViewBusy(VellFolder* folder);

} // namespace vell::shell

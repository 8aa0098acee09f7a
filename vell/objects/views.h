#pragma once
// Between the object model and the shell's view frames: which frames are registered views of
// which object. The shell's view frame procedure (vell/shell/view_frame.cpp) asks here.
#include <vector>

#include "host/objects/object.h"

namespace vellmodel {

// Put on a frame by vellRegisterView the first time the frame is registered (set by the shell;
// without it registration only records the frame).
using AttachViewFrame = void (*)(VellObject* object, HWND frame);
void setAttachViewFrame(AttachViewFrame attach);

// Opens one of the views the shell shows itself (a folder's contents, a settings window) for
// VellObject::vellOpen; returns the frame or 0. Set by the shell.
using OpenHostView = HWND (*)(VellObject* object, ULONG view);
void setOpenHostView(OpenHostView open);
OpenHostView openHostView();

// Told when a folder's awake contents (what FOLDER_CONTENTS) or its view settings
// (FOLDER_SETTINGS) change, on the thread that changed them; set by the shell, which shows them.
enum : ULONG { FOLDER_CONTENTS = 1, FOLDER_SETTINGS = 2 };
using FolderWatcher = void (*)(VellFolder* folder, ULONG what);
void setFolderWatcher(FolderWatcher watch);
void folderChanged(VellFolder* folder, ULONG what);
// Told when another program renamed an object's file and the object followed (it keeps its handle):
// its records still show the old title. Any thread; set by the shell.
using TitleWatcher = void (*)(VellObject* object);
void setTitleWatcher(TitleWatcher watch);
void titleChanged(VellObject* object);

// The object a frame is registered for, or NULL.
VellObject* viewObject(HWND frame);
// Ends the registration (the frame is going).
void forgetView(HWND frame);
// The object is destroyed: its frames are asked to close and no registration names it any more.
void closeViewsOf(VellObject* object);
// Every registered frame, in no particular order.
std::vector<HWND> registeredViews();

} // namespace vellmodel

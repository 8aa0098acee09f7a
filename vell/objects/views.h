#pragma once
// Between the object model and the shell's view frames: which frames are registered views of
// which object. The shell's view frame procedure (vell/shell/view_frame.cpp) asks here.
#include <string>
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

// Told when an object's title changed (a rename by the user, a setup string, another program),
// on the thread that changed it, with the object's handle (0 for an object that has none yet); set
// by the shell, which refreshes the object's record in every container and its views' titles.
using TitleWatcher = void (*)(HOBJECT object);
void setTitleWatcher(TitleWatcher watch);
void titleChanged(VellObject* object);

// A registered view's window title: "<object title> - <view title>", or the object's title alone
// for a view registered without a title of its own (a folder's contents).
std::string composeViewTitle(const std::string& objectTitle, const std::string& viewTitle);
// Sets every registered view of the object to its composed title again (after a rename). On the
// thread that owns the frames.
void retitleViews(VellObject* object);

// The object a frame is registered for, or NULL.
VellObject* viewObject(HWND frame);
// Ends the registration (the frame is going).
void forgetView(HWND frame);
// The object is destroyed: its frames are asked to close and no registration names it any more.
void closeViewsOf(VellObject* object);
// Every registered frame, in no particular order.
std::vector<HWND> registeredViews();

} // namespace vellmodel

#pragma once
// The shell's view frame procedure: what every frame registered with vellRegisterView gets
// (host/shell/views.h says what it handles).
#include <vector>

#include "host/objects/objects.h"
#include "host/ws/container.h"

namespace vell::shell {

// The procedure the shell's own procedure replaced on a registered frame (the frame class's, or
// whatever was there), or NULL for a frame that is not registered.
VellWndProc previousViewProc(HWND frame);

// The objects whose records are selected in a container, in item order; when none is selected and
// around is given, that record's object alone.
std::vector<VellObject*> selectedObjects(HWND container, VellRecordCore* around);

// The frames registered as views of the object.
std::vector<HWND> viewsOfObject(VellObject* object);

// Opens an object as the user asks for it: a view id (0 = its default view), a template making a
// new object in its folder instead. Returns the frame of a view of ours, or 0.
HWND openObject(VellObject* object, ULONG view);
// Opens a view of the object by id (0 = its default view), or brings the view of that kind it
// has open already forward, unless the object (or, for an object without a choice of its own, the
// desktop) wants a second view opened. The frame, or 0.
HWND openOrBringForward(VellObject* object, ULONG view);

// The views the shell shows itself, by view id: each kind of view registers its opener. Called
// by VellObject::vellOpen (on the window thread) for the object's class to decline or take.
using HostViewOpener = HWND (*)(VellObject* object, ULONG view);
void setHostViewOpener(ULONG view, HostViewOpener open);
HWND openHostView(VellObject* object, ULONG view);

} // namespace vell::shell

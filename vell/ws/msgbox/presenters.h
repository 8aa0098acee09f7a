#pragma once
// Inside the message-box service: the facts every presenter needs about a box, and the presenters.
// A presenter gets a box that has passed validation; its caption and text are never NULL.
#include "host/ws/msgbox.h"

class QWidget;

namespace vell::msgbox {

// The buttons of a set, in display order; count 0 for a set that does not exist.
struct ButtonSet {
    int count = 0;
    ULONG ids[3] = {};
};
ButtonSet buttonsOf(VellMbButtons buttons);

// The answer of a box nobody can see: its default button.
ULONG defaultAnswer(const VellMsgBox& box);

const char* buttonName(ULONG id);
const char* iconName(VellMbIcon icon);

// Writes the box to standard error in one line and answers the default button.
ULONG presentHeadless(const VellMsgBox& box);

// True when a QApplication exists on a platform with a display (not "offscreen" or "minimal").
bool qtPresenterUsable();
// A modal QMessageBox, run on the GUI thread (a call from another thread waits for it there).
// Needs a QApplication; the GUI thread must be running its event loop for calls from other threads.
ULONG presentWithQt(const VellMsgBox& box);

// The recorder installed most recently, if any (see recorder.h); answers the box when it is.
bool presentToRecorder(const VellMsgBox& box, ULONG* answer);

} // namespace vell::msgbox

// Lets the window system map a box's owner to the widget the Qt box is modal to. Without a
// resolver, or when it answers nullptr, the box has no parent widget.
void VellMsgBoxSetWidgetResolver(QWidget* (*resolver)(HWND window));

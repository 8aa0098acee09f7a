#pragma once
// The window system's only contact with Qt: waking the GUI thread's event loop, letting it run, and
// the Qt peers of visible windows. The message layer calls these; they do nothing useful (and cost
// nothing) when no QApplication exists or the caller is not the GUI thread.
#include <functional>

#include "host/ws/types.h"
#include "vell/ws/threads.h"

namespace vell::ws::gui {

// The calling thread is the thread of the running QCoreApplication.
bool isGuiThread();
// The current Qt event-loop nesting level of the GUI thread.
int loopLevel();
// Queues fn into the GUI thread's event loop (any thread); false without a QCoreApplication. Every
// hand-over of work from another thread to the GUI thread goes through here (see gui.cpp).
bool post(std::function<void()> fn);
// Runs fn on the GUI thread and waits for it (at once when called there). False when there is no
// QCoreApplication or fn did not finish within limitMs (it still runs later; fn must own its data).
bool runOnGuiThread(std::function<void()> fn, long limitMs = -1);
// Queues one call of drainFromQt(ts) into the GUI thread's event loop (any thread).
void scheduleWake(ThreadState& ts);
// GUI thread: lets Qt process pending events; with wait, blocks until at least one arrives.
void processEvents(bool wait);
// GUI thread: makes the event loop call drainFromQt at the given time (replacing an earlier one).
void armTimer(ThreadState& ts, Clock::time_point due);

// Peers (GUI thread; no-ops elsewhere).
void syncPeer(HWND h); // create, place, show or hide it as the table says, with its children
void destroyPeer(HWND h);
void peerHide(HWND h); // take it off the screen at once (the window is going)
void peerTextChanged(HWND h);
void peerPresParamChanged(HWND h, ULONG id);
void peerSetFocus(HWND h);
// A top-level window brought to the top by the program (a view opened again): raised on the
// screen, and with activate made the active window, as the window manager allows.
void peerRaise(HWND h, bool activate);
void peerSetCapture(HWND h, bool on);
void peerEnableUpdate(HWND h, bool on);
void peerInvalidate(HWND h, const VellRect* rect);
void peerUpdateNow(HWND h);
void peerFrameChanged(HWND h); // frame flags, close command, minimised/maximised state

// Synthetic input through the window's peer, exactly as Qt would deliver it. False when the window
// has no peer (the caller then delivers the messages itself); otherwise result is the chain's answer.
bool injectMouse(HWND h, ULONG msg, LONG x, LONG y, ULONG keyFlags, MRESULT& result);
bool injectKey(HWND h, USHORT vkey, USHORT ch, ULONG vkcFlags, MRESULT& result);
bool injectClose(HWND h);

// Process-wide bits.
void applyPointer(HPOINTER ptr);
void beep();
// Size of the primary screen; false without a QGuiApplication.
bool screenSize(LONG& cx, LONG& cy);
// The primary screen's work area (without the panels' room), in Qt's scaled pixels; false without
// a QGuiApplication.
bool workArea(LONG& x, LONG& y, LONG& cx, LONG& cy);
LONG scrollBarWidth();
LONG doubleClickTime();

} // namespace vell::ws::gui

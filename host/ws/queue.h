#pragma once
// Message queues and the delivery of messages: send, post, peek, get, dispatch.
//
// Each thread that creates windows has one queue of its own. Sent messages run the target's
// procedure chain on the target window's thread while the sender waits; posted messages wait in the
// target thread's queue until that thread peeks, gets or (on the Qt GUI thread) returns to the Qt
// event loop, which drains the queue by itself when nobody pumps.
#include "host/ws/types.h"

typedef uint32_t HAB; // a thread's window-system connection, 0 = none
typedef uint32_t HMQ; // a thread's message queue, 0 = none

// The connection of the calling thread (counted: every VellInitialize needs a VellTerminate).
HAB VellInitialize(ULONG options);
BOOL VellTerminate(HAB hab);

// For a program of the host's windows on a display (the installer's dialog), which touches no Qt of
// its own: makes the process's application on the calling thread, which becomes the window
// thread, from main's argc and argv (both must live as long as the application), with the icon
// theme's icon iconName (NULL for none) on its windows. Call it before VellCreateMsgQueue (see
// there). FALSE when the process has an application already. VellDestroyApplication ends it.
BOOL VellCreateApplication(int& argc, char** argv, const char* iconName);
void VellDestroyApplication();

// Creates the calling thread's message queue. size: suggested number of posted messages (0 = the
// default); the queue grows as needed. 0 when the thread has one already (VWSERR_QUEUE_EXISTS). On
// the Qt GUI thread, make the QApplication first: a queue made before it never hears from the Qt
// event loop, and its windows get no Qt peers.
HMQ VellCreateMsgQueue(HAB hab, LONG size);
// Destroys the calling thread's queue and every window of the thread (each as VellDestroyWindow
// does). Sends still waiting for the thread are answered 0. FALSE for another thread's queue.
BOOL VellDestroyMsgQueue(HMQ hmq);
// The calling thread's queue (0 when none).
HMQ VellQueryQueue();
// A queue excluded from shutdown gets no VM_QUIT from VellShutdownQueues (background threads).
BOOL VellExcludeFromShutdown(HMQ hmq, BOOL exclude);
// Session end: posts VM_QUIT to every queue not excluded from shutdown; returns how many.
ULONG VellShutdownQueues();

// A posted message as peek and get return it.
struct VellQmsg {
    HWND hwnd; // 0 for messages posted to the queue itself (VM_QUIT)
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time; // milliseconds since the process started, when posted
};

// Sends a message and returns the procedure chain's answer. On the window's own thread the chain
// runs at once. From another thread the call waits for the window's thread to run it (waking that
// thread, also when it is idle in the Qt event loop); while it waits the calling thread still
// answers messages sent to its own windows, so two threads sending to each other both complete.
// Returns 0 at once for an invalid handle or a window whose thread has ended or lost its queue, and
// 0 when the window is destroyed before the call runs.
MRESULT VellSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Appends a message to the queue of the window's thread and wakes that thread. FALSE for an invalid
// handle or a thread without queue.
BOOL VellPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Posts to a queue (hwnd 0 in the message); VM_QUIT is posted this way.
BOOL VellPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);

enum : ULONG {
    VPM_NOREMOVE = 0,
    VPM_REMOVE = 1,
};
// Looks at the calling thread's queue without waiting. First it answers waiting sends and, on the Qt
// GUI thread, lets Qt process pending input and painting. Then it takes (VPM_REMOVE) or copies the
// oldest posted message that matches the filter: hwnd 0 = any window, else that window or one of its
// children; msgFirst..msgLast inclusive, both 0 = every message. FALSE when none matches.
BOOL VellPeekMsg(VellQmsg* qmsg, HWND hwnd, ULONG msgFirst, ULONG msgLast, ULONG fl);
// As peek with VPM_REMOVE, but waits until a message matches. FALSE when the message is VM_QUIT.
BOOL VellGetMsg(VellQmsg* qmsg, HWND hwnd, ULONG msgFirst, ULONG msgLast);
// Runs the message's window's procedure chain with it (on the calling thread, which must be the
// window's). 0 for a message without window or for an invalid handle.
MRESULT VellDispatchMsg(const VellQmsg* qmsg);

// Timers: post VM_TIMER (mp1 = id) to the window every ms milliseconds until stopped. Starting an id
// again restarts it. Timers belong to the window's thread and fire while it pumps or idles in Qt.
BOOL VellStartTimer(HWND hwnd, ULONG id, ULONG ms);
BOOL VellStopTimer(HWND hwnd, ULONG id);

#pragma once
// Per-thread state of the window system: the thread's message queue, the sends waiting for it, its
// timers, and the one wake-up mechanism (a condition variable; on the Qt GUI thread also a queued
// call into the Qt event loop). Nothing here touches Qt directly; gui.h does.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/ws/queue.h"

namespace vell::ws {

struct ThreadState;
using ThreadRef = std::shared_ptr<ThreadState>;
using Clock = std::chrono::steady_clock;

// A call waiting for its target thread: a message for a window, or an internal closure.
struct SendReq {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = 0, mp2 = 0;
    std::function<void()> closure;
    MRESULT result = 0;
    bool done = false; // under the waiter's mutex
    ThreadRef waiter;
};

struct Timer {
    HWND hwnd;
    ULONG id;
    ULONG ms;
    Clock::time_point due;
    bool queued; // a VM_TIMER of it waits in the queue; no second one is added
};

struct ThreadState {
    VellTid tid = 0;
    std::mutex m;
    std::condition_variable cv;
    std::deque<VellQmsg> posted;
    std::deque<std::shared_ptr<SendReq>> sends;
    std::vector<Timer> timers;
    uint64_t timerGen = 0; // counts changes to timers, so a sleeping pump recomputes its wake-up
    HMQ hmq = 0;           // 0 while the thread has no queue
    bool exclude = false;  // excluded from shutdown
    bool dead = false;     // the thread ended or destroyed its queue: nothing is delivered any more
    bool gui = false;      // the Qt GUI thread
    int habCount = 0;
    HAB hab = 0;
    // Qt GUI thread only (touched on that thread):
    int pumpLoopLevel = -1; // loop level at which a peek lets Qt run; the Qt drain leaves the queue
    bool drainSkipped = false;
    bool wakePending = false; // under m
};

// The calling thread's state (made on first use).
ThreadState& current();
ThreadRef currentRef();
// The state of a live queue, or null.
ThreadRef byQueue(HMQ hmq);
// Every state that has a queue.
std::vector<ThreadRef> allQueues();

// Wakes the thread: its condition variable, and on the GUI thread one queued call into Qt.
void wake(ThreadState& ts);
// Runs every send waiting for the calling thread.
void serviceSends(ThreadState& ts);
// Queues req for the target thread and waits for it, answering sends to the calling thread
// meanwhile. Returns false (req not run) when the target has no queue or is gone.
bool callOn(const ThreadRef& target, const std::shared_ptr<SendReq>& req);
// Queues VM_TIMER for every timer that is due; the earliest next due time (max when none).
Clock::time_point fireTimers(ThreadState& ts);
// The Qt loop's share: answer sends, queue due timers, and dispatch what is posted unless a pump
// at this loop level owns the queue.
void drainFromQt(ThreadState& ts, int loopLevel);

// A VM_TIMER of the timer left the queue: the next may be queued.
void timerTaken(ThreadState& ts, HWND hwnd, ULONG id);
HMQ registerQueue(const ThreadRef& ts);
void unregisterQueue(HMQ hmq);

// Ends the thread's delivery: waiting sends answered 0, its windows removed from the table (without
// messages: their thread is gone).
void markDead(const ThreadRef& ts);

// Milliseconds since the process started (message times).
ULONG nowMs();

} // namespace vell::ws

// Message queues, send, post, peek, get, dispatch and timers.
#include "host/ws/queue.h"

#include <algorithm>
#include <atomic>

#include "host/ws/messages.h"
#include "host/ws/window.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/gui.h"
#include "vell/ws/internal.h"
#include "vell/ws/table.h"

using namespace vell::ws;

// Calls nest per thread: the first one takes a fresh number from the shared atomic counter, and
// later ones return that same number. Two calls therefore need two VellTerminate calls before the
// handle lapses.
HAB VellInitialize(ULONG) {
    static std::atomic<HAB> next{1};
    ThreadState& ts = current();
    if (ts.habCount++ == 0) ts.hab = next++;
    return ts.hab;
}

BOOL VellTerminate(HAB hab) {
    ThreadState& ts = current();
    if (!hab || hab != ts.hab || ts.habCount == 0) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    if (--ts.habCount == 0) ts.hab = 0;
    return TRUE;
}

// A thread has at most one queue, so a second call fails. The gui flag set here decides whether
// VellGetMsg later waits inside the Qt loop or on the thread's condition variable.
HMQ VellCreateMsgQueue(HAB, LONG) {
    ThreadRef ts = currentRef();
    if (ts->hmq) {
        setWsError(VWSERR_QUEUE_EXISTS);
        return 0;
    }
    ensureFrameClass();
    controls::registerBuiltinClasses();
    std::lock_guard<std::mutex> lock(ts->m);
    ts->gui = gui::isGuiThread();
    ts->exclude = false;
    ts->hmq = registerQueue(ts);
    return ts->hmq;
}

BOOL VellDestroyMsgQueue(HMQ hmq) {
    ThreadRef ts = currentRef();
    if (!hmq || hmq != ts->hmq) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    // The thread's windows go first, each whole subtree from its top, with their messages.
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        // Collects only windows whose parent is a root or belongs to another thread; destroying
        // those takes their descendants along. The list is built first because the table lock must
        // not be held while VellDestroyWindow runs window procedures.
        for (HWND h : windowsOfLocked(ts.get())) {
            Window* p = findLocked(findLocked(h)->parent);
            if (!p || p->thread != ts) tops.push_back(h);
        }
    }
    for (HWND h : tops)
        VellDestroyWindow(h);
    std::deque<std::shared_ptr<SendReq>> pending;
    {
        std::lock_guard<std::mutex> lock(ts->m);
        // Clearing hmq under the same lock postTo uses means a concurrent post is either dropped
        // here or refused there.
        ts->hmq = 0;
        pending.swap(ts->sends);
        ts->posted.clear();
        ts->timers.clear();
    }
    unregisterQueue(hmq);
    // Senders still waiting on this queue are released by marking their requests done. Each
    // waiter's own mutex is taken only after ts->m has been let go.
    for (auto& req : pending) {
        std::lock_guard<std::mutex> lock(req->waiter->m);
        req->done = true;
        req->waiter->cv.notify_all();
    }
    return TRUE;
}

HMQ VellQueryQueue() {
    return current().hmq;
}

BOOL VellExcludeFromShutdown(HMQ hmq, BOOL exclude) {
    ThreadRef ts = byQueue(hmq);
    if (!ts) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(ts->m);
    ts->exclude = exclude;
    return TRUE;
}

ULONG VellShutdownQueues() {
    ULONG n = 0;
    for (auto& ts : allQueues()) {
        bool exclude, ok = false;
        HMQ hmq;
        {
            // Copies the fields and unlocks, because postTo locks the same non-recursive mutex
            // again.
            std::lock_guard<std::mutex> lock(ts->m);
            exclude = ts->exclude;
            hmq = ts->hmq;
        }
        if (!exclude) ok = VellPostQueueMsg(hmq, VM_QUIT, 0, 0);
        n += ok ? 1 : 0;
    }
    return n;
}

// On the owner's thread, or for a root window, the procedure is called directly and the queue is
// bypassed. Otherwise the request goes through callOn and its result is read back from the shared
// SendReq.
MRESULT VellSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ThreadRef owner;
    if (!withWindow(hwnd, false, [&](Window& w) { owner = w.thread; return true; })) return 0;
    if (!owner || owner.get() == &current()) return callChain(hwnd, msg, mp1, mp2);
    auto req = std::make_shared<SendReq>();
    req->hwnd = hwnd, req->msg = msg, req->mp1 = mp1, req->mp2 = mp2;
    if (!callOn(owner, req)) {
        setWsError(VWSERR_THREAD_GONE);
        return 0;
    }
    return req->result;
}

namespace {

bool postTo(const ThreadRef& ts, const VellQmsg& msg) {
    {
        std::lock_guard<std::mutex> lock(ts->m);
        if (!ts->hmq || ts->dead) {
            setWsError(VWSERR_THREAD_GONE);
            return false;
        }
        ts->posted.push_back(msg);
    }
    wake(*ts);
    return true;
}

// A zero first and last means no range limit. With a window filter, messages posted to the queue
// itself (hwnd 0) don't match and stay queued, VM_QUIT included.
bool matches(const VellQmsg& m, HWND filter, ULONG first, ULONG last) {
    if ((first || last) && (m.msg < first || m.msg > last)) return false;
    return !filter || m.hwnd == filter || (m.hwnd && VellIsChild(m.hwnd, filter));
}

bool take(ThreadState& ts, VellQmsg* out, HWND filter, ULONG first, ULONG last, bool remove) {
    VellQmsg found;
    {
        std::lock_guard<std::mutex> lock(ts.m);
        auto it = std::find_if(ts.posted.begin(), ts.posted.end(),
                               [&](const VellQmsg& m) { return matches(m, filter, first, last); });
        if (it == ts.posted.end()) return false;
        found = *it;
        if (remove) ts.posted.erase(it);
    }
    // Only a VM_TIMER really taken out is reported, its id being carried in mp1; a peek that
    // leaves the message in place reports nothing. The call is made after the lock is released.
    if (remove && found.msg == VM_TIMER) timerTaken(ts, found.hwnd, ULONG(found.mp1));
    if (out) *out = found;
    return true;
}

// Lets Qt run on the GUI thread while this thread's pump owns the queue (the Qt drain keeps off it).
void pumpQt(ThreadState& ts, bool wait) {
    // Event handlers may pump again, so the outer pump's level is put back afterwards.
    int saved = ts.pumpLoopLevel;
    ts.pumpLoopLevel = gui::loopLevel();
    gui::processEvents(wait);
    ts.pumpLoopLevel = saved;
}

// After a pump: what the Qt drain left alone while we pumped is the Qt loop's again.
void returnQueueToQt(ThreadState& ts) {
    if (!ts.drainSkipped) return;
    ts.drainSkipped = false;
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(ts.m);
        // Setting wakePending under the lock keeps a second wake from being scheduled while one is
        // outstanding.
        if (!ts.posted.empty() && !ts.wakePending) schedule = ts.wakePending = true;
    }
    if (schedule) gui::scheduleWake(ts);
}

// The order matters: sent messages are served before posted ones are looked at, and whatever the
// sends, Qt events or timers post can still be found by take in the same call.
bool peekHere(ThreadState& ts, VellQmsg* qmsg, HWND hwnd, ULONG first, ULONG last, bool remove) {
    serviceSends(ts);
    if (ts.gui) pumpQt(ts, false);
    fireTimers(ts);
    return take(ts, qmsg, hwnd, first, last, remove);
}

} // namespace

BOOL VellPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ThreadRef owner;
    // A root window's messages wait in the poster's queue.
    if (!withWindow(hwnd, false, [&](Window& w) { owner = w.thread ? w.thread : currentRef(); return true; }))
        return FALSE;
    return postTo(owner, VellQmsg{hwnd, msg, mp1, mp2, nowMs()}) ? TRUE : FALSE;
}

BOOL VellPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ThreadRef ts = byQueue(hmq);
    if (!ts) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    // With hwnd 0, VellDispatchMsg does nothing with this message, so the receiving loop has to
    // handle it itself.
    return postTo(ts, VellQmsg{0, msg, mp1, mp2, nowMs()}) ? TRUE : FALSE;
}

BOOL VellPeekMsg(VellQmsg* qmsg, HWND hwnd, ULONG msgFirst, ULONG msgLast, ULONG fl) {
    ThreadState& ts = current();
    if (!ts.hmq) {
        setWsError(VWSERR_NO_QUEUE);
        return FALSE;
    }
    bool found = peekHere(ts, qmsg, hwnd, msgFirst, msgLast, fl & VPM_REMOVE);
    // Done here and not in peekHere, because VellGetMsg calls peekHere repeatedly and hands the
    // queue back once, at its end.
    if (ts.gui) returnQueueToQt(ts);
    return found ? TRUE : FALSE;
}

BOOL VellGetMsg(VellQmsg* qmsg, HWND hwnd, ULONG msgFirst, ULONG msgLast) {
    ThreadState& ts = current();
    VellQmsg local;
    if (!qmsg) qmsg = &local;
    for (;;) {
        // Checked on each round, since a procedure run by the previous round may have destroyed
        // the queue.
        if (!ts.hmq) {
            setWsError(VWSERR_NO_QUEUE);
            return FALSE;
        }
        if (peekHere(ts, qmsg, hwnd, msgFirst, msgLast, true)) break;
        if (ts.gui) {
            pumpQt(ts, true); // a post or send from any thread wakes the Qt loop; so do our timers
            continue;
        }
        uint64_t gen;
        {
            std::lock_guard<std::mutex> lock(ts.m);
            // The generation is read before the deadline is computed. If it is 7 here and another
            // thread then starts a shorter timer, it becomes 8, ready holds at once and the loop
            // computes a new deadline instead of oversleeping.
            gen = ts.timerGen;
        }
        auto next = fireTimers(ts);
        std::unique_lock<std::mutex> lock(ts.m);
        auto ready = [&] {
            return !ts.sends.empty() || !ts.hmq || ts.timerGen != gen ||
                   std::any_of(ts.posted.begin(), ts.posted.end(),
                               [&](const VellQmsg& m) { return matches(m, hwnd, msgFirst, msgLast); });
        };
        if (next == Clock::time_point::max())
            ts.cv.wait(lock, ready);
        else
            ts.cv.wait_until(lock, next, ready);
    }
    if (ts.gui) returnQueueToQt(ts);
    // FALSE ends the usual message loop; the VM_QUIT message itself has still been stored in qmsg.
    return qmsg->msg == VM_QUIT ? FALSE : TRUE;
}

MRESULT VellDispatchMsg(const VellQmsg* qmsg) {
    if (!qmsg || !qmsg->hwnd) return 0;
    // A procedure runs only on its window's own thread; root windows pass on any thread. The error
    // tells a live window of another thread from a dead handle.
    if (!isOwnerThread(qmsg->hwnd)) {
        setWsError(VellIsWindow(qmsg->hwnd) ? VWSERR_BAD_PARAMETER : VWSERR_INVALID_WINDOW);
        return 0;
    }
    return callChain(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

// Starting a timer with the same window and id replaces its interval and deadline instead of
// adding a second one. An interval of 0 becomes 1 ms, and root windows, having no thread, get
// FALSE.
BOOL VellStartTimer(HWND hwnd, ULONG id, ULONG ms) {
    ThreadRef owner = withWindow(hwnd, ThreadRef(), [](Window& w) { return w.thread; });
    if (!owner) return FALSE;
    ms = std::max<ULONG>(ms, 1);
    {
        std::lock_guard<std::mutex> lock(owner->m);
        if (!owner->hmq) return FALSE;
        auto due = Clock::now() + std::chrono::milliseconds(ms);
        auto it = std::find_if(owner->timers.begin(), owner->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != owner->timers.end())
            it->ms = ms, it->due = due;
        else
            owner->timers.push_back(Timer{hwnd, id, ms, due, false});
        ++owner->timerGen;
    }
    wake(*owner); // the owner recomputes how long it may sleep
    return TRUE;
}

// Only the timer list changes; a message already in posted stays there. The owner needs no wake:
// at worst it wakes at the old deadline and computes the next one.
BOOL VellStopTimer(HWND hwnd, ULONG id) {
    ThreadRef owner = withWindow(hwnd, ThreadRef(), [](Window& w) { return w.thread; });
    if (!owner) return FALSE;
    std::lock_guard<std::mutex> lock(owner->m);
    return std::erase_if(owner->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) ? TRUE
                                                                                                      : FALSE;
}

// The handle must still be valid, as the owner is found through it, and the caller must not hold
// the table lock, which withWindow takes.
void vell::ws::stopTimersOf(HWND h) {
    ThreadRef owner = withWindow(h, ThreadRef(), [](Window& w) { return w.thread; });
    if (!owner) return;
    std::lock_guard<std::mutex> lock(owner->m);
    std::erase_if(owner->timers, [&](const Timer& t) { return t.hwnd == h; });
}

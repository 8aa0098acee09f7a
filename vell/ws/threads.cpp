/*
 * Gives each thread a state with its posted messages, waiting sends and timers, and carries calls
 * between threads through it. callOn queues a request on the target, wakes it and sleeps on the
 * caller's own condition variable; the target's serviceSends runs the request, and finish wakes
 * the caller. For the Qt loop, drainFromQt answers sends, queues due timers and dispatches what is
 * posted. Each state has its own mutex, apart from the registry's, and requests and handlers run
 * with neither held. When a thread ends, markDead releases the callers still waiting for it.
 */
#include "vell/ws/threads.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "host/sys/mutex.h"
#include "host/ws/messages.h"
#include "vell/ws/gui.h"
#include "vell/ws/table.h"

namespace vell::ws {
namespace {

// Never destroyed, as the window table: a thread ending after exit began still leaves it.
struct Registry {
    std::mutex m;
    std::map<HMQ, ThreadRef> queues;
};
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// Ends the thread's delivery when the thread ends, whether or not it destroyed its queue.
struct Holder {
    ThreadRef ts;
    ~Holder() {
        if (ts) markDead(ts);
    }
};
thread_local Holder t_holder;

} // namespace

// The new state is not in the registry and has no queue yet, but its mutex and condition variable
// already let the thread wait in callOn.
ThreadRef currentRef() {
    if (!t_holder.ts) {
        t_holder.ts = std::make_shared<ThreadState>();
        t_holder.ts->tid = VellCurrentThread();
    }
    return t_holder.ts;
}

ThreadState& current() {
    return *currentRef();
}

ThreadRef byQueue(HMQ hmq) {
    std::lock_guard<std::mutex> lock(registry().m);
    auto it = registry().queues.find(hmq);
    return it == registry().queues.end() ? nullptr : it->second;
}

// Returns a copy, so callers go through it without the registry lock, and the references keep the
// states alive.
std::vector<ThreadRef> allQueues() {
    std::lock_guard<std::mutex> lock(registry().m);
    std::vector<ThreadRef> out;
    for (auto& [h, ts] : registry().queues)
        out.push_back(ts);
    return out;
}

// Queue handles count up and are never reused.
HMQ registerQueue(const ThreadRef& ts) {
    // Starts at 1 because 0 stands for "no queue". The caller must store the handle in ts->hmq
    // itself: callOn refuses a target whose hmq is 0.
    static std::atomic<HMQ> next{1};
    HMQ h = next++;
    std::lock_guard<std::mutex> lock(registry().m);
    registry().queues[h] = ts;
    return h;
}

void unregisterQueue(HMQ h) {
    std::lock_guard<std::mutex> lock(registry().m);
    registry().queues.erase(h);
}

void wake(ThreadState& ts) {
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(ts.m);
        ts.cv.notify_all();
        if (ts.gui && !ts.wakePending && !ts.dead) {
            // Set under the lock so that several wakes before the next drain schedule one call
            // into Qt, not one each.
            ts.wakePending = true;
            schedule = true;
        }
    }
    if (schedule) gui::scheduleWake(ts);
}

static void finish(const std::shared_ptr<SendReq>& req, MRESULT result) {
    // done is written under the mutex the waiter holds while testing it, so the wake-up cannot
    // fall between its test and its wait.
    std::lock_guard<std::mutex> lock(req->waiter->m);
    req->result = result;
    req->done = true;
    req->waiter->cv.notify_all();
}

void serviceSends(ThreadState& ts) {
    for (;;) {
        std::shared_ptr<SendReq> req;
        {
            std::lock_guard<std::mutex> lock(ts.m);
            if (ts.sends.empty()) return;
            req = ts.sends.front();
            ts.sends.pop_front();
        }
        MRESULT result = 0;
        if (req->closure)
            req->closure();
        else
            result = callChain(req->hwnd, req->msg, req->mp1, req->mp2);
        finish(req, result);
    }
}

bool callOn(const ThreadRef& target, const std::shared_ptr<SendReq>& req) {
    ThreadRef self = currentRef();
    req->waiter = self;
    {
        std::lock_guard<std::mutex> lock(target->m);
        // markDead sets dead and takes the sends under this same mutex, so a request is either
        // refused here or answered there, never left waiting.
        if (target->dead || !target->hmq) return false;
        target->sends.push_back(req);
    }
    wake(*target);
    std::unique_lock<std::mutex> lock(self->m);
    while (!req->done) {
        // Two threads sending to each other would wait forever without this. It also serves a call
        // to oneself: the request is then in our own queue. The lock is dropped first because
        // serviceSends takes it again.
        if (!self->sends.empty()) {
            lock.unlock();
            serviceSends(*self);
            lock.lock();
            continue;
        }
        self->cv.wait(lock);
    }
    return true;
}

Clock::time_point fireTimers(ThreadState& ts) {
    auto now = Clock::now();
    auto next = Clock::time_point::max();
    std::lock_guard<std::mutex> lock(ts.m);
    for (Timer& t : ts.timers) {
        if (!t.queued && t.due <= now) {
            ts.posted.push_back(VellQmsg{t.hwnd, VM_TIMER, t.id, 0, nowMs()});
            t.queued = true;
            // Counted from now, not from the old due time, so missed ticks are not made up: a 100
            // ms timer due at 1000 and seen at 1250 queues one message and is next due at 1350.
            t.due = now + std::chrono::milliseconds(t.ms);
        }
        if (!t.queued) next = std::min(next, t.due);
    }
    return next;
}

void drainFromQt(ThreadState& ts, int level) {
    {
        std::lock_guard<std::mutex> lock(ts.m);
        // Cleared before any work, so that a wake arriving during the drain schedules another one.
        ts.wakePending = false;
    }
    serviceSends(ts);
    auto next = fireTimers(ts);
    if (next != Clock::time_point::max()) gui::armTimer(ts, next);
    if (ts.pumpLoopLevel == level) {
        // A routine is pumping with peek right now; the queue is its to take.
        ts.drainSkipped = true;
        return;
    }
    size_t n;
    {
        std::lock_guard<std::mutex> lock(ts.m);
        n = ts.posted.size();
    }
    // Only what was there when we started: handlers that keep posting must not starve Qt.
    for (size_t i = 0; i < n; ++i) {
        VellQmsg msg;
        {
            std::lock_guard<std::mutex> lock(ts.m);
            // A handler may have taken messages itself, so fewer than n can be left.
            if (ts.posted.empty()) break;
            msg = ts.posted.front();
            ts.posted.pop_front();
        }
        if (msg.msg == VM_TIMER) timerTaken(ts, msg.hwnd, ULONG(msg.mp1));
        VellDispatchMsg(&msg);
    }
    std::lock_guard<std::mutex> lock(ts.m);
    if (!ts.posted.empty() && !ts.wakePending) {
        ts.wakePending = true;
        gui::scheduleWake(ts);
    }
}

void timerTaken(ThreadState& ts, HWND hwnd, ULONG id) {
    {
        std::lock_guard<std::mutex> lock(ts.m);
        for (Timer& t : ts.timers)
            if (t.hwnd == hwnd && t.id == id) t.queued = false;
    }
    // The Qt loop sleeps until it is told: tell it when the next tick is due.
    if (ts.gui) {
        auto next = fireTimers(ts);
        if (next != Clock::time_point::max()) gui::armTimer(ts, next);
    }
}

void markDead(const ThreadRef& ts) {
    std::deque<std::shared_ptr<SendReq>> pending;
    HMQ hmq;
    {
        std::lock_guard<std::mutex> lock(ts->m);
        ts->dead = true;
        hmq = ts->hmq;
        ts->hmq = 0;
        // Taken out under the lock but answered after it: finish locks the waiter's mutex, which
        // could be this very one.
        pending.swap(ts->sends);
        ts->posted.clear();
        ts->timers.clear();
    }
    if (hmq) unregisterQueue(hmq);
    for (auto& req : pending)
        finish(req, 0);
    std::lock_guard<std::mutex> lock(tableMutex());
    for (HWND h : windowsOfLocked(ts.get()))
        freeLocked(h);
}

ULONG nowMs() {
    static const auto start = Clock::now();
    return ULONG(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace vell::ws

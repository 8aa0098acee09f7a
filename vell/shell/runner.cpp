// Request threads with a watchdog. Requests are claimed by a flag so that the work and the
// time-out never both answer; a stuck thread keeps its request and leaves the queue to a new one.
#include "vell/shell/runner.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/ws/queue.h"

namespace vell::shell {

namespace {
using Clock = std::chrono::steady_clock;

struct Request {
    RequestRunner::Work work;
    RequestRunner::Late late;
    std::atomic<bool> answered{false};
    bool claim() { return !answered.exchange(true); }
};
} // namespace

struct RequestRunner::State {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Request>> queue;
    std::chrono::milliseconds limit;
    bool stopping = false;
    // The live worker's generation; a worker whose generation is older has been abandoned.
    unsigned generation = 0;
    std::shared_ptr<Request> running;
    Clock::time_point runningSince;
    int busyWorkers = 0;
    std::thread watchdog;
};

namespace {

void workerLoop(std::shared_ptr<RequestRunner::State> s, unsigned generation) {
    // A window-system connection of its own: hooks may create object windows or send to the
    // window thread's windows, and while such a send waits this thread answers sends to itself.
    HAB hab = VellInitialize(0);
    HMQ hmq = hab ? VellCreateMsgQueue(hab, 0) : 0;
    if (hmq) VellExcludeFromShutdown(hmq, TRUE);
    std::unique_lock lk(s->mu);
    while (true) {
        s->cv.wait(lk, [&] { return s->stopping || !s->queue.empty() || s->generation != generation; });
        if (s->generation != generation || (s->stopping && s->queue.empty())) break;
        auto req = s->queue.front();
        s->queue.pop_front();
        s->running = req;
        s->runningSince = Clock::now();
        ++s->busyWorkers;
        lk.unlock();
        if (!req->answered.load()) {
            RequestRunner::Answer answer = req->work();
            if (req->claim() && answer) answer();
        }
        lk.lock();
        --s->busyWorkers;
        if (s->running == req) s->running.reset();
        s->cv.notify_all();
        if (s->generation != generation) break; // abandoned while it ran
    }
    lk.unlock();
    if (hmq) VellDestroyMsgQueue(hmq);
    if (hab) VellTerminate(hab);
}

void startWorker(const std::shared_ptr<RequestRunner::State>& s) {
    std::thread(workerLoop, s, s->generation).detach();
}

void watchdogLoop(std::shared_ptr<RequestRunner::State> s) {
    std::unique_lock lk(s->mu);
    while (!s->stopping) {
        s->cv.wait_for(lk, std::chrono::milliseconds(100));
        if (!s->running || Clock::now() - s->runningSince < s->limit) continue;
        auto stuck = s->running;
        s->running.reset();
        ++s->generation; // the stuck worker ends when (if) its request returns
        startWorker(s);
        lk.unlock();
        if (stuck->claim()) stuck->late();
        lk.lock();
    }
}

} // namespace

RequestRunner::RequestRunner(std::chrono::milliseconds limit) : state_(std::make_shared<State>()) {
    state_->limit = limit;
    startWorker(state_);
    state_->watchdog = std::thread(watchdogLoop, state_);
}

RequestRunner::~RequestRunner() { stop(std::chrono::milliseconds(0)); }

void RequestRunner::submit(Work work, Late late) {
    auto req = std::make_shared<Request>();
    req->work = std::move(work);
    req->late = std::move(late);
    {
        std::lock_guard lk(state_->mu);
        if (!state_->stopping) {
            state_->queue.push_back(req);
            state_->cv.notify_all();
            return;
        }
    }
    if (req->claim()) req->late();
}

bool RequestRunner::stop(std::chrono::milliseconds wait) {
    std::deque<std::shared_ptr<Request>> left;
    std::thread watchdog;
    {
        std::lock_guard lk(state_->mu);
        state_->stopping = true;
        left.swap(state_->queue);
        watchdog.swap(state_->watchdog);
        state_->cv.notify_all();
    }
    if (watchdog.joinable()) watchdog.join();
    for (auto& r : left)
        if (r->claim()) r->late();
    std::unique_lock lk(state_->mu);
    return state_->cv.wait_for(lk, wait, [&] { return state_->busyWorkers == 0; });
}

} // namespace vell::shell

// Request threads that read the bus themselves, with a watchdog. A call is claimed by a flag so the
// answer and the time-out never both go out; a stuck thread keeps its call and leaves the
// connection to a new thread.
#include "vell/shell/runner.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/sys/release_scope.h"
#include "host/ws/queue.h"

namespace vell::shell {

namespace {
using Clock = std::chrono::steady_clock;

struct Call {
    DBusMessage* message;
    std::atomic<bool> answered{false};
    bool claim() { return !answered.exchange(true); }
    explicit Call(DBusMessage* m) : message(m) {}
    ~Call() { dbus_message_unref(message); }
};

// The call the message function took during this thread's current dispatch.
thread_local DBusMessage* t_taken = nullptr;

// How long a request thread waits on the socket before it looks whether it should stop.
constexpr int kPollMs = 100;
} // namespace

struct RequestRunner::State {
    DBusConnection* conn;
    std::chrono::milliseconds limit;
    Handle handle;
    Late late;
    std::mutex mu;
    std::condition_variable cv;
    bool stopping = false;
    // The reading thread's generation; a thread whose generation is older has been abandoned.
    unsigned generation = 0;
    std::shared_ptr<Call> running;
    Clock::time_point runningSince;
    int busyThreads = 0;
    std::thread watchdog;
    ~State() { dbus_connection_unref(conn); }
};

namespace {

void send(DBusConnection* conn, DBusMessage* reply) {
    if (!reply) return;
    dbus_connection_send(conn, reply, nullptr);
    dbus_message_unref(reply);
    dbus_connection_flush(conn);
}

void requestLoop(std::shared_ptr<RequestRunner::State> s, unsigned generation) {
    // A window-system connection of its own: hooks may create object windows or send to the
    // window thread's windows, and while such a send waits this thread answers sends to itself.
    HAB hab = VellInitialize(0);
    HMQ hmq = hab ? VellCreateMsgQueue(hab, 0) : 0;
    if (hmq) VellExcludeFromShutdown(hmq, TRUE);
    {
        std::lock_guard lk(s->mu);
        ++s->busyThreads;
    }
    while (true) {
        {
            std::lock_guard lk(s->mu);
            if (s->stopping || s->generation != generation) break;
        }
        t_taken = nullptr;
        if (!dbus_connection_read_write_dispatch(s->conn, kPollMs)) break; // the bus went away
        if (!t_taken) continue;
        auto call = std::make_shared<Call>(t_taken);
        t_taken = nullptr;
        {
            std::lock_guard lk(s->mu);
            s->running = call;
            s->runningSince = Clock::now();
        }
        DBusMessage* reply;
        {
            VellReleaseScope scope; // what the request looked up is let go once it is answered
            reply = s->handle(call->message);
        }
        if (call->claim())
            send(s->conn, reply);
        else if (reply)
            dbus_message_unref(reply);
        std::lock_guard lk(s->mu);
        if (s->running == call) s->running.reset();
    }
    // The window-system connection goes before the thread counts as done: once stop() has seen the
    // last thread leave, the shell tears down what that connection is registered in.
    if (hmq) VellDestroyMsgQueue(hmq);
    if (hab) VellTerminate(hab);
    std::lock_guard lk(s->mu);
    --s->busyThreads;
    s->cv.notify_all();
}

void startThread(const std::shared_ptr<RequestRunner::State>& s) {
    std::thread(requestLoop, s, s->generation).detach();
}

void watchdogLoop(std::shared_ptr<RequestRunner::State> s) {
    std::unique_lock lk(s->mu);
    while (!s->stopping) {
        s->cv.wait_for(lk, std::chrono::milliseconds(100));
        if (s->stopping || !s->running || Clock::now() - s->runningSince < s->limit) continue;
        auto stuck = s->running;
        s->running.reset();
        ++s->generation; // the stuck thread ends when (if) its request returns
        startThread(s);
        lk.unlock();
        if (stuck->claim()) send(s->conn, s->late(stuck->message));
        lk.lock();
    }
}

} // namespace

RequestRunner::RequestRunner(DBusConnection* conn, std::chrono::milliseconds limit, Handle handle, Late late)
    : state_(std::make_shared<State>()) {
    state_->conn = dbus_connection_ref(conn);
    state_->limit = limit;
    state_->handle = std::move(handle);
    state_->late = std::move(late);
}

RequestRunner::~RequestRunner() {
    stop(std::chrono::milliseconds(0));
    // Abandoned threads hold the state (and so the connection) until they end.
}

void RequestRunner::start() {
    std::lock_guard lk(state_->mu);
    startThread(state_);
    state_->watchdog = std::thread(watchdogLoop, state_);
}

bool RequestRunner::stop(std::chrono::milliseconds wait) {
    std::thread watchdog;
    {
        std::lock_guard lk(state_->mu);
        state_->stopping = true;
        watchdog.swap(state_->watchdog);
        state_->cv.notify_all();
    }
    if (watchdog.joinable()) watchdog.join();
    std::unique_lock lk(state_->mu);
    // Threads that only wait on the socket leave within one poll.
    auto until = std::chrono::milliseconds(kPollMs * 2) + wait;
    return state_->cv.wait_for(lk, until, [&] { return state_->busyThreads == 0; });
}

void RequestRunner::take(DBusMessage* call) {
    if (t_taken) dbus_message_unref(t_taken);
    t_taken = dbus_message_ref(call);
}

} // namespace vell::shell

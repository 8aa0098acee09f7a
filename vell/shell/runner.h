#pragma once
// The shell's request threads. One at a time reads the service's bus connection and carries out
// each call it takes on that same thread: a request goes from the socket to the object model and
// its answer back to the socket without changing threads (pings are answered there too, by the bus
// library). A request still running after the limit is answered with a time-out by a watchdog; a
// fresh request thread takes over the connection, and the stuck one ends when (if) its request
// returns, its answer dropped. So one hook that never returns cannot stop the shell from serving.
#include <dbus/dbus.h>

#include <chrono>
#include <functional>
#include <memory>

namespace vell::shell {

class RequestRunner {
public:
    // Carries a call out on the request thread; returns the reply to send (NULL: none).
    using Handle = std::function<DBusMessage*(DBusMessage* call)>;
    // The answer to a call that ran past the limit.
    using Late = std::function<DBusMessage*(DBusMessage* call)>;

    RequestRunner(DBusConnection* conn, std::chrono::milliseconds limit, Handle handle, Late late);
    ~RequestRunner(); // stop(0)
    RequestRunner(const RequestRunner&) = delete;
    RequestRunner& operator=(const RequestRunner&) = delete;

    // Starts the first request thread and the watchdog.
    void start();
    // Ends the request threads' reading, and waits up to wait for a running request. False when
    // one was still running (its thread is abandoned).
    bool stop(std::chrono::milliseconds wait);

    // For the connection's message function, which runs inside the bus library's dispatch on a
    // request thread: keeps the call so the thread carries it out after the dispatch, when the
    // bus library's locks are free for a thread that may have to take over.
    static void take(DBusMessage* call);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace vell::shell

#pragma once
// The request thread: runs the service's requests one after another, away from the window thread
// and from the bus thread. A request that runs longer than the limit is answered with a time-out;
// its thread is left to finish on its own and a fresh request thread takes the queue, so one hook
// that never returns cannot stop the shell from serving.
#include <chrono>
#include <functional>
#include <memory>

namespace vell::shell {

class RequestRunner {
public:
    // work runs on the request thread and returns the request's answer; late answers in its place
    // when work exceeds the limit. Exactly one answer is given per request.
    using Answer = std::function<void()>;
    using Work = std::function<Answer()>;
    using Late = std::function<void()>;

    explicit RequestRunner(std::chrono::milliseconds limit);
    ~RequestRunner(); // stop(), then waits no more
    RequestRunner(const RequestRunner&) = delete;
    RequestRunner& operator=(const RequestRunner&) = delete;

    // Queues a request. After stop() it is answered late at once.
    void submit(Work work, Late late);
    // Refuses new requests, answers those still queued late, and waits up to wait for the running
    // one. False when a request was still running (its thread is abandoned).
    bool stop(std::chrono::milliseconds wait);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace vell::shell

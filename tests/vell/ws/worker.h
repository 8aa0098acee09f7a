#pragma once
// A background thread with its own message queue and one window, pumping with VellGetMsg until
// VM_QUIT, as the host's background threads do.
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "host/ws/ws.h"

namespace wstest {

class Worker {
  public:
    // proc: the procedure of the worker's window (class name unique per procedure).
    Worker(const char* className, VellWndProc proc, bool exclude = false) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread([=, this, &ready] {
            hmq_ = VellCreateMsgQueue(VellInitialize(0), 0);
            if (exclude) VellExcludeFromShutdown(hmq_, TRUE);
            VellRegisterClass(className, proc, 0, 0);
            hwnd_ = VellCreateWindow(HWND_OBJECT, className, "", 0, 0, 0, 0, 0, 0, 0, nullptr);
            tid_ = VellCurrentThread();
            ready.set_value();
            VellQmsg q;
            while (VellGetMsg(&q, 0, 0, 0))
                VellDispatchMsg(&q);
            gotQuit_ = q.msg == VM_QUIT;
            if (destroyQueue_) VellDestroyMsgQueue(hmq_);
        });
        started.wait();
    }
    ~Worker() { stop(); }
    // Ends the pump; with destroyQueue false the thread ends still owning its queue and window.
    void stop(bool destroyQueue = true) {
        if (!thread_.joinable()) return;
        destroyQueue_ = destroyQueue;
        VellPostQueueMsg(hmq_, VM_QUIT, 0, 0);
        thread_.join();
    }
    void join() { thread_.join(); }
    HWND hwnd() const { return hwnd_; }
    HMQ hmq() const { return hmq_; }
    VellTid tid() const { return tid_; }
    bool gotQuit() const { return gotQuit_; }

  private:
    std::thread thread_;
    std::atomic<HMQ> hmq_{0};
    std::atomic<HWND> hwnd_{0};
    std::atomic<VellTid> tid_{0};
    std::atomic<bool> destroyQueue_{true};
    std::atomic<bool> gotQuit_{false};
};

} // namespace wstest

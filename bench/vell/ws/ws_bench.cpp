// Message layer throughput against plain Qt as the floor:
//  - cross-thread send round trips (host send to a window of a pumping thread, vs a blocking queued
//    Qt invocation on a QThread);
//  - posted messages drained (posted to the own queue and drained by peek/dispatch or by the Qt
//    loop, vs queued Qt invocations drained by the Qt loop).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>

#include "host/ws/ws.h"

namespace {

constexpr ULONG kPing = VM_USER + 1;
std::atomic<uint64_t> g_count{0};

MRESULT countProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == kPing) {
        ++g_count;
        return mp1 + 1;
    }
    return VellDefWindowProc(h, msg, mp1, mp2);
}

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "ws_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// The main thread's queue and a counting window on it (the Qt GUI thread of the benchmark).
HWND mainWindow() {
    static HWND h = [] {
        app();
        VellCreateMsgQueue(VellInitialize(0), 0);
        VellRegisterClass("Bench.Count", countProc, 0, 0);
        return VellCreateWindow(HWND_OBJECT, "Bench.Count", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
    }();
    return h;
}

void BM_HostSendAcrossThreads(benchmark::State& state) {
    mainWindow();
    std::promise<std::pair<HWND, HMQ>> made;
    std::thread worker([&] {
        HMQ hmq = VellCreateMsgQueue(VellInitialize(0), 0);
        made.set_value({VellCreateWindow(HWND_OBJECT, "Bench.Count", "", 0, 0, 0, 0, 0, 0, 0, nullptr), hmq});
        VellQmsg q;
        while (VellGetMsg(&q, 0, 0, 0))
            VellDispatchMsg(&q);
        VellDestroyMsgQueue(hmq);
    });
    auto [h, hmq] = made.get_future().get();
    MPARAM v = 0;
    for (auto _ : state)
        v = VellSendMsg(h, kPing, v, 0);
    benchmark::DoNotOptimize(v);
    VellPostQueueMsg(hmq, VM_QUIT, 0, 0);
    worker.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostSendAcrossThreads)->UseRealTime();

void BM_HostSendToTheQtThread(benchmark::State& state) {
    HWND h = mainWindow();
    // This time the window's thread sits in the Qt event loop and the benchmark thread sends.
    std::atomic<bool> stop{false}, finished{false};
    std::atomic<uint64_t> iterations{0};
    std::thread sender([&] {
        MPARAM v = 0;
        while (!stop) {
            v = VellSendMsg(h, kPing, v, 0);
            ++iterations;
        }
        finished = true;
    });
    for (auto _ : state) {
        uint64_t before = iterations;
        while (iterations == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    stop = true;
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10); // its last send
    sender.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostSendToTheQtThread)->UseRealTime();

class Counter : public QObject {
  public:
    int ping(int v) { return v + 1; }
};

void BM_QtBlockingQueuedInvocation(benchmark::State& state) {
    app();
    QThread thread;
    Counter counter;
    counter.moveToThread(&thread);
    thread.start();
    int v = 0;
    for (auto _ : state) {
        int r = 0;
        QMetaObject::invokeMethod(
            &counter, [&] { r = counter.ping(v); }, Qt::BlockingQueuedConnection);
        v = r;
    }
    benchmark::DoNotOptimize(v);
    thread.quit();
    thread.wait();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QtBlockingQueuedInvocation)->UseRealTime();

void BM_HostPostAndPump(benchmark::State& state) {
    HWND h = mainWindow();
    const int n = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            VellPostMsg(h, kPing, i, 0);
        VellQmsg q;
        while (VellPeekMsg(&q, 0, 0, 0, VPM_REMOVE))
            VellDispatchMsg(&q);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HostPostAndPump)->Arg(1000);

void BM_HostPostDrainedByQtLoop(benchmark::State& state) {
    HWND h = mainWindow();
    const int n = int(state.range(0));
    for (auto _ : state) {
        uint64_t target = g_count + n;
        for (int i = 0; i < n; ++i)
            VellPostMsg(h, kPing, i, 0);
        while (g_count < target)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HostPostDrainedByQtLoop)->Arg(1000);

void BM_QtQueuedInvocationsDrained(benchmark::State& state) {
    app();
    Counter counter;
    const int n = int(state.range(0));
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < n; ++i)
            QMetaObject::invokeMethod(
                &counter, [&] { done = counter.ping(done); }, Qt::QueuedConnection);
        while (done < n)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QtQueuedInvocationsDrained)->Arg(1000);

} // namespace

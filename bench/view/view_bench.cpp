// The Group View at size: opening a view on a group of n members until the last record is shown,
// against a bare QListView showing the same n titles (the floor); and the longest stall of the
// event loop while a view opens, fills, scrolls to the end and closes again.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_host.h"
#include "bench/support/bench_row.h"
#include "host/objects/objects.h"
#include "host/sys/profile.h"
#include "host/ws/ws.h"
#include "vell/ws/peer.h"
#include "view/group_view.h"

namespace {

struct Prepared {
    ExVantrel* folder = nullptr;
    std::vector<std::string> titles;
};

// A folder whose misc group holds n data files, made on disk and woken by one populate.
Prepared& folderOf(size_t n) {
    static std::map<size_t, Prepared> made;
    Prepared& p = made[n];
    if (p.folder) return p;
    vbench::startHost("view_bench", vbench::kGui | vbench::kObjectModel | vbench::kVantrel);
    // Something of the Group View's is stored already: no product-information box.
    VellPrfWriteString("ExVantrel", "Bench", "1");
    std::string title = "Bench " + std::to_string(n);
    HOBJECT h = VellCreateObject("ExVantrel", title.c_str(), "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    p.folder = static_cast<ExVantrel*>(VellQueryObject(h));
    if (!p.folder) std::abort();
    std::string dir = p.folder->vellQueryPath();
    for (size_t i = 0; i < n; ++i) {
        p.titles.push_back("Document " + std::to_string(i + 1) + ".txt");
        std::ofstream(dir + "/" + p.titles.back()) << "x";
    }
    p.folder->vellPopulate();
    if (p.folder->exGroupObjectListCount(p.folder->exQueryMiscGroup()) != n) std::abort();
    return p;
}

ULONG recordCount(HWND pane) {
    VellCnrInfo info{sizeof info, nullptr, 0, 0};
    VellSendMsg(pane, VCM_QUERYCNRINFO, MPARAM(&info), sizeof info);
    return info.cRecords;
}

void runLoopOnce() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

// Opens the view and runs the loop until every member is shown and painted; returns the frame.
HWND openFilled(Prepared& p, size_t n) {
    HWND frame = p.folder->vellOpen(0, EX_VIEW_GROUP, 0);
    HWND contents = VellWindowFromId(frame, VFID_CLIENT);
    // Shown: all there and laid out (the last record has its place).
    for (;;) {
        if (recordCount(contents) >= n) {
            auto* last = reinterpret_cast<VellRecordCore*>(
                VellSendMsg(contents, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QLAST, VCMA_ITEMORDER)));
            VellRect r{};
            if (last && VellIsWindowVisible(contents) && VellSendMsg(contents, VCM_QUERYRECORDRECT, MPARAM(&r), MPARAM(last)))
                break;
        }
        runLoopOnce();
    }
    QImage shown = vell::ws::peerOf(contents)->grab().toImage();
    benchmark::DoNotOptimize(shown.bits());
    return frame;
}

// Threads of this process that carry its own name: the ones it started itself (Qt names its own).
size_t ownThreadCount() {
    auto nameOf = [](const std::filesystem::path& dir) {
        std::string name;
        std::getline(std::ifstream(dir / "comm"), name);
        return name;
    };
    const std::string own = nameOf("/proc/self");
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        n += nameOf(it->path()) == own;
    return n;
}

// Every open starts the folder's deferred populate, a thread that reads the folder 3 s later. A user
// opens a view now and then; a benchmark opens hundreds a second, and their populates would pile up
// on the CPU and the folder's lock under the opens measured after them. So a run of opens stays well
// inside those 3 s, and the populates it started are waited for (timing paused) before anything else
// is measured.
constexpr int OPENS_PER_RUN = 40;
void waitForPopulates(size_t threadsBefore) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (ownThreadCount() > threadsBefore && std::chrono::steady_clock::now() < giveUp);
}

void closeView(HWND frame) {
    VellDestroyWindow(frame);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runLoopOnce();
}

std::unique_ptr<QListView> bareListViewShown(const std::vector<std::string>& names, QSize size) {
    QStringList list;
    list.reserve(qsizetype(names.size()));
    for (const auto& s : names) list.push_back(QString::fromStdString(s));
    auto view = std::make_unique<QListView>();
    view->setModel(new QStringListModel(list, view.get()));
    view->setUniformItemSizes(true);
    view->setViewMode(QListView::IconMode);
    view->resize(size);
    view->show();
    QImage shown = view->grab().toImage();
    benchmark::DoNotOptimize(shown.bits());
    return view;
}

void BM_GroupViewOpenUntilLastRecordShown(benchmark::State& state) {
    size_t n = size_t(state.range(0));
    Prepared& p = folderOf(n);
    QSize paneSize;
    const size_t threadsBefore = ownThreadCount();
    // Warm, as the floor is: the first open of a process also loads the icon theme and the MIME
    // database once, which 40 opens would carry in their mean.
    closeView(openFilled(p, n));
    for (auto _ : state) {
        HWND frame = openFilled(p, n);
        state.PauseTiming();
        paneSize = vell::ws::peerOf(VellWindowFromId(frame, VFID_CLIENT))->size();
        closeView(frame);
        state.ResumeTiming();
    }
    waitForPopulates(threadsBefore);
    std::unique_ptr<QListView> shown;
    double floor = vbench::measureFloor([&] { shown = bareListViewShown(p.titles, paneSize); }, 3,
                                        [&] { shown.reset(); });
    shown.reset();
    vbench::reportRow(state, "Open a Group View on a group of 10,000 until the last record shows", floor,
                      {.ratio = 1.5});
}
BENCHMARK(BM_GroupViewOpenUntilLastRecordShown)
    ->Arg(10000)
    ->Iterations(OPENS_PER_RUN)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The longest time between two turns of the event loop (a 1 ms timer) while a view opens on n
// members, fills, scrolls to the end and closes.
void BM_GroupViewLongestStall(benchmark::State& state) {
    size_t n = size_t(state.range(0));
    Prepared& p = folderOf(n);
    const size_t threadsBefore = ownThreadCount();
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        runLoopOnce();
        HWND frame = openFilled(p, n);
        if (auto* list = dynamic_cast<QAbstractItemView*>(vell::ws::peerOf(VellWindowFromId(frame, VFID_CLIENT)))) {
            list->scrollToBottom();
            for (int i = 0; i < 5; ++i) runLoopOnce();
        }
        closeView(frame);
        qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        tick.stop();
        state.SetIterationTime(double(longest) / 1e9);
    }
    waitForPopulates(threadsBefore);
    vbench::reportRow(state,
                      n >= 100000 ? "Longest event-loop stall: open, fill, scroll and close a group of 100,000"
                                  : "Longest event-loop stall while a group of 10,000 fills",
                      0, {.seconds = 0.05});
}
BENCHMARK(BM_GroupViewLongestStall)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

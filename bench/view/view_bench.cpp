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
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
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
    for (auto _ : state) {
        HWND frame = openFilled(p, n);
        state.PauseTiming();
        paneSize = vell::ws::peerOf(VellWindowFromId(frame, VFID_CLIENT))->size();
        closeView(frame);
        state.ResumeTiming();
    }
    std::unique_ptr<QListView> shown;
    double floor = vbench::measureFloor([&] { shown = bareListViewShown(p.titles, paneSize); }, 3,
                                        [&] { shown.reset(); });
    shown.reset();
    vbench::reportRow(state, "Open a Group View on a group of 10,000 until the last record shows", floor,
                      {.ratio = 1.5});
}
BENCHMARK(BM_GroupViewOpenUntilLastRecordShown)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest time between two turns of the event loop (a 1 ms timer) while a view opens on n
// members, fills, scrolls to the end and closes.
void BM_GroupViewLongestStall(benchmark::State& state) {
    size_t n = size_t(state.range(0));
    Prepared& p = folderOf(n);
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
    vbench::reportRow(state,
                      n >= 100000 ? "Longest event-loop stall: open, fill, scroll and close a group of 100,000"
                                  : "Longest event-loop stall while a group of 10,000 fills",
                      0, {.seconds = 0.05});
}
BENCHMARK(BM_GroupViewLongestStall)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

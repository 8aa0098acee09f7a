// The container against the toolkit's floor: inserting records and showing them, against a bare
// QListView over a QStringListModel of the same titles in a widget of the same size, in one run.
// Each iteration builds, shows and paints once, then tears down (teardown untimed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_row.h"
#include "host/ws/container.h"
#include "host/ws/frame.h"
#include "host/ws/ws.h"
#include "vell/ws/peer.h"

namespace {

constexpr int kWidth = 400, kHeight = 600;

QApplication& app() {
    static int argc = 1;
    static char name[] = "container_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* q = new QApplication(argc, argv);
        VellCreateMsgQueue(VellInitialize(0), 0);
        return q;
    }();
    return *a;
}

// The floor: Qt alone, the same titles, the same size. The view is told what the container tells
// its own view (every row is one line high), so it need not measure each title.
// The view is handed back so that the caller destroys it outside the timing.
std::unique_ptr<QListView> bareListViewShown(size_t n, const std::vector<std::string>& names) {
    QStringList list;
    list.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i)
        list.push_back(QString::fromStdString(names[i]));
    auto view = std::make_unique<QListView>();
    auto* model = new QStringListModel(list, view.get());
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->resize(kWidth, kHeight);
    view->show();
    QImage shown = view->grab().toImage();
    benchmark::DoNotOptimize(shown.bits());
    return view;
}

const std::vector<std::string>& titles(size_t n) {
    static std::vector<std::string> t;
    while (t.size() < n)
        t.push_back("Document " + std::to_string(t.size() + 1) + ".txt");
    return t;
}

void BM_ContainerInsertAndShow(benchmark::State& state) {
    app();
    size_t n = size_t(state.range(0));
    const auto& names = titles(n);
    for (auto _ : state) {
        HWND frame = VellCreateFrame(HWND_DESKTOP, 0, nullptr, nullptr, "bench", 0, nullptr, 0, nullptr);
        VellSetWindowPos(frame, 0, 0, 0, kWidth, kHeight, VSWP_SIZE | VSWP_SHOW);
        HWND cnr = VellCreateWindow(frame, VC_CONTAINER, "", VWS_VISIBLE, 0, 0, kWidth, kHeight, frame, 1, nullptr);
        VellCnrInfo info{sizeof info, nullptr, VCV_NAME | VCV_MINI, 0};
        VellSendMsg(cnr, VCM_SETCNRINFO, MPARAM(&info), VCMA_FLWINDOWATTR);
        auto* first = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_ALLOCRECORD, 0, MPARAM(n)));
        size_t i = 0;
        for (VellRecordCore* r = first; r; r = r->preccNextRecord)
            r->pszIcon = names[i++].c_str();
        VellRecordInsert ins{sizeof ins, VCMA_END, nullptr, VCMA_TOP, ULONG(n), TRUE};
        VellSendMsg(cnr, VCM_INSERTRECORD, MPARAM(first), MPARAM(&ins));
        QWidget* view = vell::ws::peerOf(cnr);
        QImage shown = view->grab().toImage(); // lays out and paints what shows
        benchmark::DoNotOptimize(shown.bits());
        state.PauseTiming();
        VellDestroyWindow(frame);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    // The floor's tear-down is left out as the loop's is: each view is destroyed before the next call.
    std::unique_ptr<QListView> shown;
    double floor = vbench::measureFloor([&] { shown = bareListViewShown(n, names); }, 3, [&] { shown.reset(); });
    shown.reset();
    vbench::reportRow(state, n >= 100000 ? "Insert and show 100,000 container records"
                                         : "Insert and show 10,000 container records",
                      floor, {.ratio = 1.5});
}
BENCHMARK(BM_ContainerInsertAndShow)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

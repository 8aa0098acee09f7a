// Live folders: another program makes 10,000 files in a folder whose contents view is open, and the
// folder watcher brings them into the view. Each iteration, in a folder of its own:
//
// - figure: from the moment the other program has made its last file until the view holds that
//   many records (the time a person waits for the view once the files are there);
// - floor, measured in the same iteration, right after: `ls -f` of the same folder, started and
//   ended (the time any program needs to see the files once they are there);
// - in_model_s: when the folder's contents (the object model) held them all, the watcher's part;
// - the longest stall of the window thread's event loop over the whole burst (the shell's stall
//   log, vell/shell/stall_log.h), a row of its own with the goal of 50 ms.
//
// The view runs on this thread as the shell runs it (object model, watcher, folder view,
// container, Qt offscreen); only the files come from another process. Every burst makes new files,
// so the directory entries are always in the page cache: there is no cold case to measure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_host.h"
#include "bench/support/bench_row.h"
#include "host/objects/objects.h"
#include "host/ws/container.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/objects/folder_watch.h"
#include "vell/shell/folder_view.h"
#include "vell/shell/stall_log.h"

namespace {

constexpr int kFiles = 10000;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void pump() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

ULONG records(HWND client) {
    VellCnrInfo info{};
    info.cb = sizeof info;
    VellSendMsg(client, VCM_QUERYCNRINFO, MPARAM(&info), MPARAM(sizeof info));
    return info.cRecords;
}

// Another program makes the files; answers when it made the last one (steady clock), pumping the
// window thread meanwhile.
Clock::time_point burst(const std::string& dir) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        char path[4096];
        for (int i = 0; i < kFiles; ++i) {
            std::snprintf(path, sizeof path, "%s/file%05d.txt", dir.c_str(), i);
            int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) ::close(fd);
        }
        auto end = Clock::now().time_since_epoch().count();
        if (::write(fds[1], &end, sizeof end) != sizeof end) ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) pump();
    Clock::rep end = 0;
    if (::read(fds[0], &end, sizeof end) != sizeof end) std::abort();
    ::close(fds[0]);
    return Clock::time_point(Clock::duration(end));
}

// `ls -f DIR`, started and waited for: seconds.
double lsF(const std::string& dir) {
    auto t0 = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("ls", "ls", "-f", dir.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return since(t0);
}

struct Burst {
    double lag, floor, stallMs;
    double inModel; // when the folder's contents held every file (the watcher's part of the lag)
};

Burst oneBurst(int n) {
    std::string title = "Burst " + std::to_string(n);
    HOBJECT h = VellCreateObject("VellFolder", title.c_str(), "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    auto* folder = dynamic_cast<VellFolder*>(VellQueryObject(h));
    if (!folder) std::abort();
    HWND frame = vell::shell::openFolderView(folder, VELL_OPEN_CONTENTS);
    HWND client = vell::shell::folderViewClient(folder);
    if (!frame || !client) std::abort();
    while (vell::shell::folderViewBusy(folder)) pump(); // its first read (of nothing) is over
    std::string dir = folder->vellQueryPath();

    std::string log = "/tmp/live-folder-bench-stalls-" + std::to_string(::getpid());
    Burst b{};
    {
        vell::shell::StallLog stalls(log);
        Clock::time_point made = burst(dir);
        double inModel = -1;
        while (records(client) < ULONG(kFiles)) {
            pump();
            if (inModel < 0 && folder->vellQueryContentCount() >= ULONG(kFiles))
                inModel = std::chrono::duration<double>(Clock::now() - made).count();
        }
        b.inModel = inModel;
        b.lag = std::chrono::duration<double>(Clock::now() - made).count();
        b.stallMs = stalls.longestMs();
    }
    std::remove(log.c_str());
    b.floor = lsF(dir);
    VellDestroyWindow(frame);
    return b;
}

int g_serial = 0;

void BM_LiveFolderBurst(benchmark::State& state) {
    vbench::startHost("live_folder_bench", vbench::kGui | vbench::kObjectModel);
    vellmodel::enableFolderWatch(nullptr);
    std::vector<double> figures, floors, inModel;
    for (auto _ : state) {
        Burst b = oneBurst(++g_serial);
        state.SetIterationTime(b.lag);
        figures.push_back(b.lag);
        floors.push_back(b.floor);
        inModel.push_back(b.inModel);
    }
    std::sort(inModel.begin(), inModel.end());
    if (!inModel.empty()) state.counters["in_model_s"] = inModel[inModel.size() / 2]; // median
    vbench::reportPairs(state, "10,000 files made by another program shown in an open folder view, after the last",
                        figures, floors, {.ratio = 3});
}
BENCHMARK(BM_LiveFolderBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The longest stall of the window thread over three bursts (no floor: a goal in time). One iteration,
// so the figure is the worst of them, not their mean.
void BM_LiveFolderLongestStall(benchmark::State& state) {
    vbench::startHost("live_folder_bench", vbench::kGui | vbench::kObjectModel);
    vellmodel::enableFolderWatch(nullptr);
    for (auto _ : state) {
        double worst = 0;
        for (int i = 0; i < 3; ++i) worst = std::max(worst, oneBurst(++g_serial).stallMs);
        state.SetIterationTime(worst / 1000.0);
    }
    vbench::reportRow(state, "Longest stall of the window thread while 10,000 files come in (worst of 3 bursts)", 0,
                      {.seconds = 0.05});
}
BENCHMARK(BM_LiveFolderLongestStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

// vell-mount on a real shell: `ls -f` of a group of 10,000 members through the mount against `ls -f`
// of a plain folder of 10,000 symbolic links, and a member moved between two groups by rename(2)
// through the mount (what mv does) against the same move by a setup string through D-Bus
// (MOVEOBJECTHANDLETOGROUP, in-process client). Figure and floor alternate, one pair per iteration.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_host.h"
#include "bench/support/bench_row.h"
#include "build_paths.h"
#include "host/client.h"
#include "support/shell_session.h"
#include "support/temp_home.h"
#include "tools/vantrel-groups/group_query.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMembers = 10000;

std::string hex(HOBJECT h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}


double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A shell with two Vantrel folders on its desktop, mounted: "Big" with 10,000 files in its misc
// group, "Moves" with the groups A and B and two members in A.
struct Mounted {
    std::unique_ptr<vtest::ShellSession> session;
    std::unique_ptr<vtest::TempDir> scratch;
    std::string mnt, plain, why;
    HOBJECT moves = 0, floorMember = 0;

    Mounted() {
        vbench::startHost("bench_vell_mount", vbench::kHome);
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why = "no /dev/fuse here";
            return;
        }
        session = std::make_unique<vtest::ShellSession>();
        if (!session->ok() || !session->startShell()) {
            why = "no shell";
            return;
        }
        scratch = std::make_unique<vtest::TempDir>("bench-vell-mount");
        mnt = scratch->path() + "/mnt";
        plain = scratch->path() + "/plain";
        std::filesystem::create_directories(mnt);
        std::filesystem::create_directories(plain);
        std::string module = std::string(VANTREL_BUILD_DIR) + "/lib/VANTREL.DLL";
        if (!VellClientRegisterClass("ExVantrel", module.c_str())) {
            why = VellClientErrorText();
            return;
        }
        HOBJECT big = VellClientCreateObject("ExVantrel", "Big", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
        moves = VellClientCreateObject("ExVantrel", "Moves", "NEWGROUP=A;", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
        VellClientObjectInfo info;
        if (!big || !moves || !VellClientQueryObject(hex(big).c_str(), &info)) {
            why = VellClientErrorText();
            return;
        }
        VellClientSetObjectData(hex(moves).c_str(), "NEWGROUP=B;");
        VellClientSetObjectData(hex(moves).c_str(), "CREATEOBJECT=m.txt;CLASS=VellDataFile;INGROUP=A;");
        VellClientSetObjectData(hex(moves).c_str(), "CREATEOBJECT=n.txt;CLASS=VellDataFile;INGROUP=A;");
        std::vector<VellClientContent> list;
        VellClientListContents(hex(moves).c_str(), &list);
        for (auto& c : list)
            if (c.title == "n.txt") floorMember = c.handle;
        // Files another program made: the folder's misc group takes them.
        for (int i = 0; i < kMembers; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "member-%05d.txt", i);
            std::ofstream(info.path + "/" + name) << i;
            std::filesystem::create_symlink(info.path + "/" + name, plain + "/" + name);
        }
        std::vector<vantrel::groups::Group> groups;
        auto until = Clock::now() + std::chrono::seconds(180);
        while (Clock::now() < until) {
            VellClientListContents(hex(big).c_str(), &list);
            std::string w;
            if (vantrel::groups::queryGroups(hex(big), &groups, &w) && !groups.empty() &&
                groups[0].members.size() == size_t(kMembers))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (groups.empty() || groups[0].members.size() != size_t(kMembers) || !floorMember) {
            why = "the folder did not take its members";
            return;
        }
        if (vbench::runQuietly({std::string(VANTREL_BUILD_DIR) + "/bin/vell", "mount", mnt}) != 0) why = "vell mount failed";
    }
    ~Mounted() {
        if (!mnt.empty()) vbench::runQuietly({"fusermount3", "-u", mnt});
    }
};

Mounted& mounted() {
    static Mounted m;
    return m;
}

void BM_ListGroupOf10000(benchmark::State& state) {
    Mounted& m = mounted();
    if (!m.why.empty()) return state.SkipWithError(m.why.c_str());
    std::string group = m.mnt + "/Big/Other";
    // The first listing asks the shell for the titles and files of all 10,000 members once; the
    // rows measure the listings after it (a listing reads the group list anew every time).
    if (vbench::runQuietly({"ls", "-f", group}) != 0) return state.SkipWithError("ls -f through the mount failed");
    std::vector<double> figures, floors;
    for (auto _ : state) {
        auto t = Clock::now();
        if (vbench::runQuietly({"ls", "-f", group}) != 0) return state.SkipWithError("ls -f through the mount failed");
        double figure = seconds(t);
        t = Clock::now();
        if (vbench::runQuietly({"ls", "-f", m.plain}) != 0) return state.SkipWithError("ls -f of the plain folder failed");
        floors.push_back(seconds(t));
        figures.push_back(figure);
        state.SetIterationTime(figure);
    }
    vbench::reportPairs(state, "`ls -f` of a group of 10,000 members through the mount, against a plain folder of 10,000 links",
                        figures, floors, {.ratio = 3});
}
BENCHMARK(BM_ListGroupOf10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_MoveMemberBetweenGroups(benchmark::State& state) {
    Mounted& m = mounted();
    if (!m.why.empty()) return state.SkipWithError(m.why.c_str());
    std::string a = m.mnt + "/Moves/A/m.txt", b = m.mnt + "/Moves/B/m.txt";
    std::string floorA = "MOVEOBJECTHANDLETOGROUP=" + hex(m.floorMember).substr(2) + ",A;";
    std::string floorB = "MOVEOBJECTHANDLETOGROUP=" + hex(m.floorMember).substr(2) + ",B;";
    std::vector<double> figures, floors;
    bool there = false; // both members in B
    for (auto _ : state) {
        auto t = Clock::now();
        if (::rename(there ? b.c_str() : a.c_str(), there ? a.c_str() : b.c_str()) != 0)
            return state.SkipWithError("rename through the mount failed");
        double figure = seconds(t);
        t = Clock::now();
        if (!VellClientSetObjectData(hex(m.moves).c_str(), (there ? floorA : floorB).c_str()))
            return state.SkipWithError(VellClientErrorText());
        floors.push_back(seconds(t));
        figures.push_back(figure);
        state.SetIterationTime(figure);
        there = !there;
    }
    vbench::reportPairs(state, "A member moved between groups by rename(2) through the mount, against MOVEOBJECTHANDLETOGROUP",
                        figures, floors, {.ratio = 1.5});
}
BENCHMARK(BM_MoveMemberBetweenGroups)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();

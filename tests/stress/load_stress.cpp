// load_stress [--clients N] [--requests N] [--seconds S] [--seed X]: the Group View under load.
// Starts its own X display (Xvfb with openbox), a private session bus with the accessibility bus,
// and `vell shell` on that display with a Vantrel folder "Load", whose Group View it opens on the
// group "Shown". Then N client processes (default 4) each apply N requests (default 2,500) of
// setup strings to the folder - new groups, objects created into groups, members added, moved and
// removed, the misc group renamed - each on groups of its own and on objects of its own in "Shown",
// while a reader process reads the groups back with vantrel-groups and checks every answer.
//
// At the end: the folder's groups must be what the clients' requests give (every client's groups
// in its order with its members, its objects in "Shown" in its order, the misc group's last title),
// or they count as lost; the view's group pane must list the groups in the folder's order and its
// contents pane the members of "Shown", read as a screen reader reads them (support/atspi.h), or
// the records out of place count as view mismatches. The shell logs its event loop's stalls
// (VELL_STALL_LOG, vell/shell/stall_log.h); the longest one while the clients ran is reported,
// beside the longest in ten seconds before them with the view left alone (the machine's own share).
//
// The last line is the summary. Exit status 0 when nothing was lost, out of step, refused against
// the rules, failed or malformed and the shell stopped cleanly at the end; 1 otherwise; 2 when the
// run could not be set up. Not part of
// ctest (it runs for minutes): scripts/load builds and runs it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "host/client.h"
#include "host/sys/profile.h"
#include "support/atspi.h"
#include "support/shell_session.h"
#include "support/temp_home.h"
#include "support/xvfb.h"
#include "tests/stress/load_client.h"
#include "tests/stress/load_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kBin = std::string(VANTREL_BUILD_DIR) + "/bin/";
const std::string kModule = std::string(VANTREL_BUILD_DIR) + "/lib/VANTREL.DLL";
constexpr char kGroupView[] = "25857"; // the class's own view (0x6501)
// Beside the display tests, which start from 90, 140 and 190.
constexpr int kFirstDisplay = 240;

struct Group {
    std::string title;
    std::vector<HOBJECT> members;
};

int fail(const std::string& why) {
    std::fprintf(stderr, "load_stress: %s\n", why.c_str());
    return 2;
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

std::string hexHandle(HOBJECT h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}

// The folder's groups through vantrel-groups, retried while it refuses (the folder changed between
// asking the length and the content); false when it never answered.
bool readGroups(const std::string& folder, const std::string& scratch, std::vector<Group>* out) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        vtest::RunResult r = vtest::runProgram({kBin + "vantrel-groups", folder}, {}, scratch);
        if (r.status == 0) {
            out->clear();
            std::istringstream in(r.out);
            for (std::string line; std::getline(in, line);) {
                Group g;
                size_t tab = line.find('\t');
                g.title = line.substr(0, tab);
                std::istringstream members(line.substr(line.find('\t', tab + 1) + 1));
                for (std::string h; members >> h;) g.members.push_back(HOBJECT(std::stoul(h, nullptr, 16)));
                out->push_back(g);
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Compares the folder with the clients' accounts; the number of groups lost or wrong (each one
// printed, the first few in full).
int countLost(const std::vector<Group>& model, const std::vector<vload::ClientAccount>& accounts,
              const std::vector<std::string>& before) {
    int lost = 0;
    auto report = [&](const std::string& what) {
        if (++lost <= 10) std::printf("load_stress: %s\n", what.c_str());
    };
    std::map<HOBJECT, size_t> owner;
    for (size_t k = 0; k < accounts.size(); ++k) {
        for (auto& g : accounts[k].groups)
            for (HOBJECT h : g.members) owner[h] = k;
        for (HOBJECT h : accounts[k].shown) owner[h] = k;
    }
    const Group* shown = nullptr;
    for (auto& g : model)
        if (g.title == vload::kShownGroup) shown = &g;
    if (!shown) report("the group Shown is gone");
    for (size_t k = 0; k < accounts.size(); ++k) {
        const vload::ClientAccount& a = accounts[k];
        std::string prefix = "k" + std::to_string(k) + "-g";
        std::vector<const Group*> own;
        for (auto& g : model)
            if (startsWith(g.title, prefix)) own.push_back(&g);
        for (size_t i = 0; i < std::max(own.size(), a.groups.size()); ++i) {
            if (i >= own.size()) report("client " + std::to_string(k) + ": group " + a.groups[i].title + " is missing");
            else if (i >= a.groups.size()) report("client " + std::to_string(k) + ": group " + own[i]->title + " was never asked for");
            else if (own[i]->title != a.groups[i].title) report("client " + std::to_string(k) + ": group " + own[i]->title + " where " + a.groups[i].title + " belongs");
            else if (own[i]->members != a.groups[i].members) report("client " + std::to_string(k) + ": the members of " + own[i]->title + " differ");
        }
        if (shown) {
            std::vector<HOBJECT> mine;
            for (HOBJECT h : shown->members)
                if (owner.count(h) && owner[h] == k) mine.push_back(h);
            if (mine != a.shown) report("client " + std::to_string(k) + ": its members of Shown differ");
        }
    }
    // Every group is one of those before, one the clients made, or the misc group by its last title.
    std::string misc = accounts.empty() ? "" : accounts[0].miscTitle;
    int miscSeen = 0;
    for (auto& g : model) {
        bool clients = false;
        for (size_t k = 0; k < accounts.size(); ++k) clients |= startsWith(g.title, "k" + std::to_string(k) + "-g");
        if (!misc.empty() && startsWith(g.title, "k0-misc-")) {
            ++miscSeen;
            if (g.title != misc) report("the misc group is " + g.title + ", not " + misc);
        } else if (!clients && std::find(before.begin(), before.end(), g.title) == before.end()) {
            report("a group nobody asked for: " + g.title);
        }
        if (g.title != vload::kShownGroup)
            for (HOBJECT h : g.members)
                if (!owner.count(h) && !startsWith(g.title, "k0-misc-") &&
                    std::find(before.begin(), before.end(), g.title) == before.end())
                    report("an unknown member " + hexHandle(h) + " in " + g.title);
    }
    if (!misc.empty() && miscSeen != 1) report("the misc group's title " + misc + " is there " + std::to_string(miscSeen) + " times");
    if (shown)
        for (HOBJECT h : shown->members)
            if (!owner.count(h)) report("an unknown member " + hexHandle(h) + " in Shown");
    return lost;
}

// Records out of place between what a pane shows and what it should show.
int outOfPlace(const std::vector<std::string>& shown, const std::vector<std::string>& expected) {
    int n = int(std::max(shown.size(), expected.size()) - std::min(shown.size(), expected.size()));
    for (size_t i = 0; i < std::min(shown.size(), expected.size()); ++i) n += shown[i] != expected[i];
    return n;
}

std::vector<std::string> names(vtest::AtspiClient& client, const vtest::AtspiNode& pane) {
    std::vector<std::string> out;
    for (const QString& n : client.childNames(pane)) out.push_back(n.toStdString());
    return out;
}

std::string firstDifference(const std::vector<std::string>& shown, const std::vector<std::string>& expected) {
    for (size_t i = 0; i < std::max(shown.size(), expected.size()); ++i) {
        std::string a = i < shown.size() ? shown[i] : "(none)", b = i < expected.size() ? expected[i] : "(none)";
        if (a != b) return "record " + std::to_string(i) + " shows " + a + " where " + b + " belongs (" +
                           std::to_string(shown.size()) + " shown, " + std::to_string(expected.size()) + " expected)";
    }
    return "";
}

struct Stalls {
    double longestMs = 0; // 0 when none was logged
    int over50 = 0, over100 = 0;
};

// The stalls that ended between from and to (ms of the monotonic clock).
Stalls stallsBetween(const std::string& log, long long from, long long to) {
    std::ifstream in(log);
    Stalls s;
    long long end = 0;
    double gap = 0;
    while (in >> end >> gap) {
        if (end < from || end > to) continue;
        s.longestMs = std::max(s.longestMs, gap);
        s.over50 += gap >= 50;
        s.over100 += gap >= 100;
    }
    return s;
}

pid_t spawnSelf(const char* self, std::vector<std::string> args) {
    args.insert(args.begin(), self);
    return vtest::spawnProgram(args);
}

// Waits for the children until the deadline; those still running then are killed. The number that
// did not end with status 0.
int waitAll(const std::vector<pid_t>& pids, Clock::time_point deadline) {
    int bad = 0;
    for (pid_t p : pids) {
        int ws = 0;
        while (waitpid(p, &ws, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                kill(p, SIGKILL);
                waitpid(p, &ws, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        bad += !(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    }
    return bad;
}

// Stops the shell with SIGTERM; when it is still there after 30 s, its threads' stacks are printed
// (gdb, when installed) before it is killed. Its exit status, -1 when it had to be killed.
int stopShell(vtest::ShellSession& session, const std::string& scratch) {
    pid_t pid = session.shellPid();
    kill(pid, SIGTERM);
    int status = session.waitShell(30000);
    if (status >= 0) return status;
    std::printf("load_stress: the shell did not end within 30 s of SIGTERM; its threads:\n");
    vtest::RunResult bt = vtest::runProgram(
        {"/bin/sh", "-c", "command -v gdb >/dev/null && gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt 25'"},
        {}, scratch);
    std::printf("%s\n", bt.out.c_str());
    session.stopShell(SIGKILL);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 8 && !std::strcmp(argv[1], "--client")) {
        vload::ClientPlan plan{std::atoi(argv[2]), unsigned(std::strtoul(argv[3], nullptr, 10)), std::atoi(argv[4]),
                               argv[5], argv[6], argv[7]};
        return vload::runClient(plan);
    }
    if (argc == 6 && !std::strcmp(argv[1], "--reader")) return vload::runReader(argv[2], argv[3], argv[4], argv[5]);
    int clients = 4, requests = 2500, seconds = 1200;
    unsigned seed = unsigned(std::random_device{}());
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients")) clients = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--requests")) requests = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed")) seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
        else return fail("usage: load_stress [--clients N] [--requests N] [--seconds S] [--seed X]");
    }
    if (argc % 2 == 0 || clients < 1 || requests < 1) return fail("usage: load_stress [--clients N] [--requests N] [--seconds S] [--seed X]");
    std::printf("load_stress: seed %u, %d clients of %d requests, at most %d s\n", seed, clients, requests, seconds);
    std::fflush(stdout);

    vtest::TempDir home("load-stress");
    for (auto [name, sub] : {std::pair{"VELL_HOME", "/vell"}, {"HOME", ""}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"}}) {
        std::string dir = home.path() + sub;
        std::filesystem::create_directories(dir);
        setenv(name, dir.c_str(), 1);
    }
    setenv("VELL_LIBPATH", (std::string(VANTREL_BUILD_DIR) + "/lib").c_str(), 1);
    // Something of the Group View's is stored already: it opens without the product information.
    if (!VellPrfWriteString("ExVantrel", "LoadTest", "1")) return fail("cannot write the profile");
    QCoreApplication app(argc, argv); // the accessibility client's bus connections

    vtest::Xvfb x(vtest::XvfbOptions{kFirstDisplay});
    if (!x.ready()) return fail("Xvfb or openbox did not start (scripts/install-deps installs them)");
    vtest::ShellSession session;
    if (!session.ok()) return fail(session.error());
    vtest::AccessibilityBus a11y(x.display());
    if (!a11y.ready()) return fail(a11y.error());
    const std::string stallLog = home.path() + "/stalls.log";
    session.showOnDisplay(x.display(), {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "VELL_STALL_LOG=" + stallLog});
    if (!session.startShell()) return fail("the shell did not start: " + session.shellErr());
    if (!VellClientRegisterClass("ExVantrel", kModule.c_str())) return fail(VellClientErrorText());
    HOBJECT h = VellClientCreateObject("ExVantrel", "Load", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
    VellClientObjectInfo info;
    if (!h || !VellClientQueryObject(hexHandle(h).c_str(), &info)) return fail(std::string("cannot create the folder: ") + VellClientErrorText());
    const std::string folder = hexHandle(h);
    if (!VellClientSetObjectData(folder.c_str(), "NEWGROUP=Shown;") || !VellClientSetObjectData(folder.c_str(), "VIEWGROUP=Shown;"))
        return fail(std::string("cannot make the group Shown: ") + VellClientErrorText());
    std::vector<Group> initial;
    if (!readGroups(folder, home.path(), &initial)) return fail("cannot read the folder's groups");
    std::vector<std::string> before;
    for (auto& g : initial) before.push_back(g.title);

    HWND frame = 0;
    if (!VellClientOpenView(folder.c_str(), kGroupView, &frame) || !frame)
        return fail(std::string("the Group View did not open: ") + VellClientErrorText());
    vtest::AtspiClient client;
    if (!client.connected()) return fail(client.error().toStdString());
    vtest::AtspiNode view = client.waitFor([&](const vtest::AtspiNode& n) {
        return client.role(n) == vtest::ATSPI_ROLE_FRAME && client.name(n).contains("Group View");
    }, 30000);
    if (!view.valid()) return fail("no Group View on the accessibility bus\n" + client.dumpAll());
    auto list = [&](auto named) {
        return client.find(view, [&](const vtest::AtspiNode& n) { return client.role(n) == vtest::ATSPI_ROLE_LIST && named(client.name(n)); });
    };
    vtest::AtspiNode groupPane = list([](const QString& n) { return n == "Groups"; });
    vtest::AtspiNode contentsPane = list([](const QString& n) { return n.startsWith("Contents of"); });
    if (!groupPane.valid() || !contentsPane.valid()) return fail("the view's panes are not on the accessibility bus\n" + client.dump(view));
    std::printf("load_stress: the Group View shows %s; %zu groups before the load\n",
                client.name(contentsPane).toStdString().c_str(), initial.size());
    std::fflush(stdout);

    // The same view left alone for a while first: its stalls then are the machine's, not the load's.
    const long long idleFromMs = nowMs();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long long idleToMs = nowMs();

    // The load.
    const long long startMs = nowMs();
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    const std::string stopFile = home.path() + "/stop-reading";
    const std::string readerCounts = home.path() + "/reader.txt";
    pid_t reader = spawnSelf(argv[0], {"--reader", folder, stopFile, readerCounts, home.path()});
    std::vector<pid_t> clientPids;
    for (int k = 0; k < clients; ++k)
        clientPids.push_back(spawnSelf(argv[0], {"--client", std::to_string(k), std::to_string(seed + unsigned(k)),
                                                 std::to_string(requests), folder, info.path,
                                                 home.path() + "/client" + std::to_string(k) + ".txt"}));
    int clientsFailed = waitAll(clientPids, deadline);
    const long long endMs = nowMs();
    std::ofstream(stopFile) << "stop\n";
    waitAll({reader}, Clock::now() + std::chrono::seconds(120));
    std::printf("load_stress: the clients took %.1f s\n", double(endMs - startMs) / 1000);
    std::fflush(stdout);

    std::vector<vload::ClientAccount> accounts(static_cast<size_t>(clients));
    int applied = 0, failed = 0, unexpected = 0;
    for (int k = 0; k < clients; ++k) {
        if (!accounts[size_t(k)].read(home.path() + "/client" + std::to_string(k) + ".txt")) {
            std::printf("load_stress: client %d left no account (it did not finish)\n", k);
            ++failed;
            continue;
        }
        const vload::ClientAccount& a = accounts[size_t(k)];
        applied += a.requests;
        failed += a.failed;
        unexpected += a.unexpected;
        for (auto& n : a.notes) std::printf("load_stress: client %d: %s\n", k, n.c_str());
    }
    vload::ReaderCounts reads;
    if (!vload::readCounts(readerCounts, &reads)) {
        std::printf("load_stress: the reader left no counts\n");
        reads.malformed = 1;
    } else if (!reads.firstFault.empty()) {
        std::printf("load_stress: reader: %s\n", reads.firstFault.c_str());
    }

    std::vector<Group> model;
    if (!readGroups(folder, home.path(), &model)) return fail("cannot read the folder's groups after the load");
    int lost = countLost(model, accounts, before);

    // The view follows the model's notifications; give it until nothing is left to do.
    std::vector<std::string> titles, members;
    for (auto& g : model) titles.push_back(g.title);
    for (auto& g : model)
        if (g.title == vload::kShownGroup)
            for (HOBJECT m : g.members) {
                VellClientObjectInfo o;
                members.push_back(VellClientQueryObject(hexHandle(m).c_str(), &o) ? o.title : "?" + hexHandle(m));
            }
    int mismatches = 0;
    std::string groupsDiff, contentsDiff;
    for (auto until = Clock::now() + std::chrono::seconds(60);;) {
        std::vector<std::string> g = names(client, groupPane), c = names(client, contentsPane);
        mismatches = outOfPlace(g, titles) + outOfPlace(c, members);
        groupsDiff = firstDifference(g, titles);
        contentsDiff = firstDifference(c, members);
        if (mismatches == 0 || Clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (!groupsDiff.empty()) std::printf("load_stress: group pane: %s\n", groupsDiff.c_str());
    if (!contentsDiff.empty()) std::printf("load_stress: contents pane: %s\n", contentsDiff.c_str());
    bool alive = session.shellAlive();
    if (!alive) std::printf("load_stress: the shell ended during the run\n%s", session.shellErr().c_str());
    // A clean stop saves and frees everything; a fault there (or a sanitizer's report) shows in its status.
    int stopped = alive ? stopShell(session, home.path()) : -1;
    if (alive && stopped != 0)
        std::printf("load_stress: the shell ended with status %d when asked to stop\n%s", stopped, session.shellErr().c_str());

    Stalls stalls = stallsBetween(stallLog, startMs, endMs), idle = stallsBetween(stallLog, idleFromMs, idleToMs);
    std::printf("load_stress: %zu groups, %zu members displayed; %d stalls of 50 ms or more, %d of 100 ms or more\n",
                titles.size(), members.size(), stalls.over50, stalls.over100);
    std::printf("load: clients=%d requests=%d reads=%d lost=%d view_mismatches=%d longest_stall_ms=%.0f "
                "idle_stall_ms=%.0f failed=%d unexpected=%d refused_reads=%d malformed_reads=%d clients_failed=%d "
                "seconds=%.0f\n",
                clients, applied, reads.reads, lost, mismatches, stalls.longestMs, idle.longestMs, failed, unexpected,
                reads.refused, reads.malformed, clientsFailed, double(endMs - startMs) / 1000);
    bool clean = alive && stopped == 0 && lost == 0 && mismatches == 0 && failed == 0 && unexpected == 0 && reads.malformed == 0 &&
                 clientsFailed == 0 && applied == clients * requests;
    return clean ? 0 : 1;
}

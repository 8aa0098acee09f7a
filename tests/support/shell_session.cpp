/*
 * Starts, watches and stops the processes of an end-to-end test. ShellSession's constructor makes
 * a scratch folder and a D-Bus daemon and puts the bus address into this process's environment,
 * from which the programs spawned later inherit it. startShell() then runs the shell until it
 * answers, and stopShell() or waitShell() collects its exit status. Everything goes through
 * spawn(), which sends output to files, and waitFor(), which polls with a limit; a successful wait
 * reaps the child, so its pid must not be used again.
 */
#include "support/shell_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/client.h"
#include "build_paths.h"

extern char** environ;

namespace vtest {

namespace {

// A file that can't be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The pointers returned point into storage, which must outlive their use and stay unchanged.
// Entries of extra replace inherited variables of the same name and must have the form NAME=value.
std::vector<char*> environment(const std::vector<std::string>& extra, std::vector<std::string>& storage) {
    storage.clear();
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        bool replaced = false;
        // Compares up to and including the '=': "DISPLAY=:5" replaces DISPLAY but not a variable
        // named DISPLAY_NUM.
        for (auto& x : extra)
            if (var.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
        if (!replaced) storage.push_back(var);
    }
    for (auto& x : extra) storage.push_back(x);
    std::vector<char*> out;
    // Taken only once storage is complete, since a later push_back could move the strings.
    for (auto& s : storage) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Returns 0 when the program can't be started. argv[0] must be a path, as posix_spawn doesn't
// search PATH.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& out,
            const std::string& err) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Appended to, while standard output is truncated: shell.err gathers the errors of all the
    // shell's runs, shell.out only the latest run's output.
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // posix_spawn wants writable char pointers, so the arguments are copied; the copies live until
    // the call returns.
    std::vector<std::string> args = argv, envStorage;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    auto env = environment(extraEnv, envStorage);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : 0;
}

int statusOf(int ws) {
    if (WIFEXITED(ws)) return WEXITSTATUS(ws);
    // The shell convention: a process killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(ws)) return 128 + WTERMSIG(ws);
    return -1;
}

// Waits up to ms for pid; its status, or -1 when it is still running.
int waitFor(pid_t pid, int ms) {
    // Counts only the sleeps, so ms is approximate; with 0 it polls once. -1 also comes back when
    // waitpid itself fails.
    for (int waited = 0;; waited += 20) {
        int ws = 0;
        pid_t r = waitpid(pid, &ws, WNOHANG);
        if (r == pid) return statusOf(ws);
        if (r < 0 || waited >= ms) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vell-session.XXXXXX";
    return mkdtemp(templ.data()) ? templ : std::string();
}

} // namespace

std::string vellProgram() { return std::string(VANTREL_BUILD_DIR) + "/bin/vell"; }

RunResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                     const std::string& dir) {
    static std::atomic<int> n = 0; // tests run programs from several threads
    // A number per call keeps the output files of concurrent runs in one folder apart.
    std::string base = dir + "/run" + std::to_string(++n);
    RunResult r;
    pid_t pid = spawn(argv, extraEnv, base + ".out", base + ".err");
    if (!pid) {
        r.err = "cannot start " + argv[0];
        return r;
    }
    r.status = waitFor(pid, 60000);
    // The program is killed and reaped before its files are read, so the output is complete.
    // status stays -1, and "timed out" comes before whatever the program wrote on standard error.
    if (r.status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        r.err = "timed out";
    }
    r.out = readFile(base + ".out");
    r.err += readFile(base + ".err");
    return r;
}

ShellSession::ShellSession() : dir_(scratch()) {
    if (dir_.empty()) {
        error_ = "no scratch folder";
        return;
    }
    // With --fork the command returns while the daemon runs on. It isn't our child then, so its
    // printed pid is the only way to stop it. 2>&1 brings an error message in where the address is
    // expected.
    FILE* p = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>&1", "r");
    if (!p) {
        error_ = "cannot run dbus-daemon";
        return;
    }
    char line[1024];
    std::string address, pid;
    if (fgets(line, sizeof line, p)) address = line;
    if (fgets(line, sizeof line, p)) pid = line;
    pclose(p);
    while (!address.empty() && address.back() == '\n') address.pop_back();
    // A first line that isn't a unix: address is taken for the daemon's error text. busAddress_ is
    // set only after this check, and ok() depends on it.
    if (address.rfind("unix:", 0) != 0 || pid.empty()) {
        error_ = "dbus-daemon did not start: " + address;
        return;
    }
    busPid_ = pid_t(std::atoi(pid.c_str()));
    busAddress_ = address;
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
}

ShellSession::~ShellSession() {
    // The shell goes before the bus, so it can still use the bus while it shuts down.
    if (shellPid_) stopShell(SIGTERM); // SIGKILL follows when it does not end in time
    if (busPid_ > 0) kill(busPid_, SIGTERM);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

// Replaces any earlier setting and applies from the next startShell(); a running shell is
// unaffected.
void ShellSession::showOnDisplay(const std::string& display, const std::vector<std::string>& env) {
    displayEnv_ = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
    displayEnv_.insert(displayEnv_.end(), env.begin(), env.end());
}

bool ShellSession::startShell(const std::vector<std::string>& extraEnv, const std::vector<std::string>& extraArgs) {
    if (!ok()) return false;
    ++shellRuns_;
    std::vector<std::string> args{vellProgram(), "shell"};
    // A non-empty displayEnv_ is what switches from headless to the X display.
    if (displayEnv_.empty()) args.push_back("--headless");
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<std::string> env = displayEnv_;
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    shellPid_ = spawn(args, env, dir_ + "/shell.out", dir_ + "/shell.err");
    if (!shellPid_) return false;
    // Long enough for a first start on a loaded machine (see tests/README.md); it ends at once when
    // the shell answers or exits.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         std::chrono::steady_clock::now() < until;) {
        if (VellClientPing()) return true;
        int ws = 0;
        if (waitpid(shellPid_, &ws, WNOHANG) == shellPid_) {
            // The exited shell was just reaped; clearing the pid keeps stopShell() from signalling
            // a process that is gone. After a time-out the pid stays, so the silent shell can
            // still be stopped.
            shellPid_ = 0;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int ShellSession::stopShell(int signo) {
    if (!shellPid_) return -1;
    kill(shellPid_, signo);
    int st = waitFor(shellPid_, 20000);
    if (st < 0) {
        // A shell that does not end is a hang to find: its threads' stacks go to the test's output.
        std::fprintf(stderr, "the shell (pid %d) did not end within 20 s of signal %d\n", int(shellPid_), signo);
        std::string stacks = "command -v gdb >/dev/null && gdb -p " + std::to_string(shellPid_) +
                             " -batch -ex 'thread apply all bt 30' 2>/dev/null 1>&2";
        [[maybe_unused]] int rc = std::system(stacks.c_str());
        kill(shellPid_, SIGKILL);
        waitpid(shellPid_, nullptr, 0);
    }
    shellPid_ = 0;
    // Still -1 when the shell had to be killed, so a caller can tell a forced end from an exit
    // after signo.
    return st;
}

int ShellSession::waitShell(int ms) {
    if (!shellPid_) return -1;
    int st = waitFor(shellPid_, ms);
    // The pid is kept while the shell runs, so a later waitShell() or stopShell() still works.
    if (st >= 0) shellPid_ = 0;
    return st;
}

bool ShellSession::shellAlive() const {
    if (!shellPid_) return false;
    int ws = 0;
    return waitpid(shellPid_, &ws, WNOHANG) == 0;
}

std::string ShellSession::shellErr() const { return readFile(dir_ + "/shell.err"); }

// The program finds this session's shell through the inherited bus address. The display settings
// aren't passed on; a caller who needs them gives them in extraEnv.
RunResult ShellSession::vell(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) const {
    std::vector<std::string> argv{vellProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, extraEnv, dir_);
}

} // namespace vtest

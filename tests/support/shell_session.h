#pragma once
// End-to-end fixture: a private D-Bus session bus and a real `vell shell --headless` on the test's
// VELL_HOME. The bus address is put into this process's environment, so the `vell` programs the
// test runs and the host client API in the test itself reach this shell and no other.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vtest {

struct RunResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

class ShellSession {
public:
    // Starts the bus (dbus-daemon --session --fork). Check ok() before going on.
    ShellSession();
    ~ShellSession(); // stops the shell (SIGTERM, then SIGKILL) and the bus
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    bool ok() const { return !busAddress_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& busAddress() const { return busAddress_; }

    // From now on the shell runs on this X display (Qt's xcb platform) instead of headless, with
    // env ("NAME=value") added to its environment.
    void showOnDisplay(const std::string& display, const std::vector<std::string>& env = {});

    // Starts `vell shell --headless` (extraEnv: "NAME=value" pairs for the shell only; extraArgs
    // after the command's own) and waits until its service answers. False when it exited or stayed
    // silent for 120 s (see shellErr()).
    bool startShell(const std::vector<std::string>& extraEnv = {}, const std::vector<std::string>& extraArgs = {});
    // Sends signo and waits for the shell; its exit status (128 + signal when it died of one).
    int stopShell(int signo);
    // Waits up to ms for the shell to end (after a signal the caller sent); its exit status, or -1
    // when it is still running.
    int waitShell(int ms);
    bool shellAlive() const;
    pid_t shellPid() const { return shellPid_; }
    // What the shell wrote on standard error so far.
    std::string shellErr() const;

    // Runs build/bin/vell with the arguments and waits for it.
    RunResult vell(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) const;

private:
    std::string dir_; // scratch folder for logs
    std::string busAddress_;
    std::string error_;
    pid_t busPid_ = 0;
    pid_t shellPid_ = 0;
    int shellRuns_ = 0;
    std::vector<std::string> displayEnv_; // empty: headless
};

// Runs a program with arguments (argv[0] included) and the current environment plus extraEnv,
// standard output and error captured.
RunResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                     const std::string& scratchDir);

// The built `vell` program.
std::string vellProgram();

} // namespace vtest

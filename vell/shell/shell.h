#pragma once
// `vell shell`: the desktop object shell process.
namespace vell::shell {

struct ShellOptions {
    bool headless = false; // Qt's offscreen platform even when a display is reachable
    bool restoreProfile = false; // put the newest sound backup of the profile in place first
};

// Runs the shell until SIGTERM or SIGINT; the process's exit status (0 after a clean end, 1 when
// it could not start). argc/argv go to Qt.
int runShell(int argc, char** argv, const ShellOptions& options);

} // namespace vell::shell

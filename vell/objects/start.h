#pragma once
// Starting other programs from the long-running shell.
#include <string>
#include <vector>

namespace vellproc {

// Starts argv[0] (looked up on PATH) with its arguments, detached: through a short-lived middle
// process that the call reaps itself, so the program is never the shell's child and leaves no
// zombie when it ends. It runs in a session of its own, with no blocked signals. False (errno set)
// when it could not be started.
bool startDetached(const std::vector<std::string>& argv);

// The program that opens data files: $VELL_OPENER when set (tests point it at a stub), else
// xdg-open.
std::string opener();

} // namespace vellproc

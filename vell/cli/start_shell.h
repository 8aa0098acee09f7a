#pragma once
// `vell` starting the shell of its home when none is running.
#include <string>

namespace vell::cli {

// Starts the shell of VELL_HOME and waits (up to 20 s) until it serves: for the default home by
// bus activation when the bus has the service file, otherwise vell-shell beside this program,
// detached (it is never this program's child). False, with why, when it did not come up.
bool startShell(std::string* why);

// A program of the build or the install beside this one (vell-shell, vell-mount).
std::string besideSelf(const char* name);

} // namespace vell::cli

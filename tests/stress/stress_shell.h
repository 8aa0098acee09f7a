#pragma once
// What the modes of kill_stress share: their failure to set up, and a shell of their own on a home of
// the run's with the class library registered.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "build_paths.h"
#include "host/client.h"
#include "support/shell_session.h"

namespace stress {

inline const std::string kModule = std::string(VANTREL_BUILD_DIR) + "/lib/VANTREL.DLL";

// Says why the run could not be set up; the exit status for that (2).
inline int fail(const std::string& why) {
    std::fprintf(stderr, "kill_stress: %s\n", why.c_str());
    return 2;
}

// The shell and the programs this process starts use home (the build's libraries, no display).
inline void useHome(const std::string& home) {
    setenv("VELL_HOME", home.c_str(), 1);
    setenv("VELL_LIBPATH", (std::string(VANTREL_BUILD_DIR) + "/lib").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Starts the session's shell and registers ExVantrel with it; "" or why not.
inline std::string startWithVantrel(vtest::ShellSession& session) {
    if (!session.ok()) return session.error();
    if (!session.startShell()) return "the shell did not start: " + session.shellErr();
    if (!VellClientRegisterClass("ExVantrel", kModule.c_str())) return VellClientErrorText();
    return "";
}

} // namespace stress

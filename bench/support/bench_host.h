#pragma once
// What every benchmark program needs before its first run: a throw-away VELL_HOME (removed when the
// program ends), the library path, Qt's offscreen platform, and as asked the QApplication with the
// main thread's message queue, the object model, and ExVantrel registered from VANTREL.DLL.
#include <string>
#include <vector>

namespace vbench {

enum HostParts : unsigned {
    kHome = 0,             // only the home and the environment
    kObjectModel = 1 << 0, // VellObjectModelInit
    kGui = 1 << 1,         // QApplication and a message queue on this thread
    kVantrel = 1 << 2,     // ExVantrel registered (needs the object model)
};

// Starts the parts once per program (later calls return the same home); aborts when a part fails,
// so a benchmark never measures a half-started host. program names the home folder.
const std::string& startHost(const char* program, unsigned parts);

// Runs a program (found on PATH when not a path) to its end with no output; its exit status, or -1
// when it could not start.
int runQuietly(const std::vector<std::string>& args);

} // namespace vbench

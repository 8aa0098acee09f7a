#pragma once
// Running a request so that a fault in it (a memory fault in a class library's hook, an exception)
// ends the request, not the shell.
#include <functional>
#include <string>

namespace vell::shell {

// Runs fn under the memory-fault guard. False when it faulted or threw; why says how.
bool runGuarded(const std::function<void()>& fn, std::string* why);

// Runs fn on the window thread (the thread of the Qt application) and waits up to limitMs. False
// when it did not finish in time; it still runs later, so fn must own what it touches.
bool runOnWindowThread(std::function<void()> fn, long limitMs);

} // namespace vell::shell

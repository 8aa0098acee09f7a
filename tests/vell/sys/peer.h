#pragma once
// Runs the sys_peer helper as a real second process (fresh exec, not a fork of this one).
#include <initializer_list>
#include <string>

namespace vtest {
// Starts it; returns its pid, or -1.
int startPeer(std::initializer_list<std::string> args);
// Waits for it; its exit status, 128 + the signal that ended it, or -1.
int waitPeer(int pid);
} // namespace vtest

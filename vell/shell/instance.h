#pragma once
// One shell per home: an exclusive flock on VELL_HOME/shell.lock, held for the life of the process
// (the kernel drops it when the process ends, however it ends). The file holds the owner's pid.
#include <string>

namespace vell::shell {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now owns the home. Otherwise why says who does or what failed.
    bool acquire(const std::string& home, std::string* why);

private:
    int fd_ = -1;
};

} // namespace vell::shell

#pragma once
// One shell per home: an exclusive flock on the home directory itself, held for the life of the
// process (the kernel drops it when the process ends, however it ends). A lock file could be
// deleted under a running shell, letting a second shell lock a new file of the same name; the
// directory cannot be swapped away while it holds the profile. VELL_HOME/shell.lock only carries
// the owner's pid for the message of a second shell.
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

#pragma once
// A private X display for a test that shows windows for real (screenshots, a window manager), and
// starting programs on it.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vtest {

// Starts a program with this process's environment plus extraEnv ("NAME=value"); its pid, or 0
// when it could not start.
pid_t spawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

// Xvfb on the first free display from firstDisplay on (no lock file, no socket), 800x600x24,
// stopped when the object goes. Tests that run side by side start from different numbers.
class Xvfb {
  public:
    explicit Xvfb(int firstDisplay = 90);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool ready() const { return ready_; }
    std::string display() const { return ":" + std::to_string(display_); }

  private:
    int display_ = -1;
    pid_t pid_ = 0;
    bool ready_ = false;
};

} // namespace vtest

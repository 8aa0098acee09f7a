#pragma once
// A private X display for a test that shows windows for real (screenshots, assistive technology),
// with a window manager on it (openbox) so that windows carry their title bars and get the focus
// as on a user's desktop, and starting programs on it.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vtest {

// Starts a program with this process's environment plus extraEnv ("NAME=value"); its pid, or 0
// when it could not start.
pid_t spawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

// Copies a screenshot the test took to $VANTREL_KEEP_SHOTS (made when missing) as name, for a person
// to look at; nothing when the variable is unset.
void keepShot(const std::string& png, const std::string& name);

struct XvfbOptions {
    int firstDisplay = 90;      // tests that run side by side start from different numbers
    bool windowManager = true;  // openbox; without it windows sit exactly where they were put
    int width = 800, height = 600;
};

// Xvfb on the first free display from firstDisplay on (no lock file, no socket), 24 bits deep,
// with openbox running on it unless asked not to; both stopped when the object goes.
class Xvfb {
  public:
    explicit Xvfb(int firstDisplay = 90) : Xvfb(XvfbOptions{firstDisplay}) {}
    explicit Xvfb(const XvfbOptions& options);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // The display runs, and its window manager when one was asked for.
    bool ready() const { return ready_; }
    std::string display() const { return ":" + std::to_string(display_); }

  private:
    int display_ = -1;
    pid_t pid_ = 0;
    pid_t wm_ = 0;
    bool ready_ = false;
};

} // namespace vtest

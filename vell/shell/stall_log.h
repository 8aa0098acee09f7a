#pragma once
// The stalls of the window thread's event loop, for load tests and anyone chasing a sluggish view.
// With VELL_STALL_LOG naming a file, the shell runs a 1 ms timer on the window thread and appends
// one line for every gap between two of its turns that reaches the threshold:
//
//   END_MS GAP_MS
//
// END_MS: when the gap ended, in whole milliseconds of CLOCK_MONOTONIC (std::chrono::steady_clock
// reads the same clock), so a test takes the longest gap inside its own span of time; GAP_MS: the
// gap, to a tenth of a millisecond. Gaps below the threshold are the timer's own period and the
// scheduler's noise, and are not written. Without the variable nothing runs.
#include <QTimer>
#include <cstdio>
#include <string>

namespace vell::shell {

inline constexpr char kStallLogVariable[] = "VELL_STALL_LOG";
inline constexpr int kStallThresholdMs = 10;

class StallLog {
  public:
    // Appends to path (made when missing); ok() is false when it cannot be opened.
    explicit StallLog(const std::string& path, int thresholdMs = kStallThresholdMs);
    ~StallLog();
    StallLog(const StallLog&) = delete;
    StallLog& operator=(const StallLog&) = delete;
    bool ok() const { return file_ != nullptr; }
    // The longest gap seen so far, in milliseconds.
    double longestMs() const { return longestNs_ / 1e6; }

  private:
    void tick();

    QTimer timer_;
    std::FILE* file_ = nullptr;
    long long thresholdNs_;
    long long lastNs_ = 0;
    long long longestNs_ = 0;
};

} // namespace vell::shell

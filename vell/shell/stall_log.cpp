/*
 * A precise 1 ms Qt timer calls tick(), which measures the time since its previous call, so a busy
 * event loop shows up as a long gap. The constructor sets lastNs_ just before it starts the timer,
 * so the first gap counts from there. When the file cannot be opened the timer never starts, which
 * is why tick() writes to file_ without a check.
 */
#include "vell/shell/stall_log.h"

#include <time.h>

#include <algorithm>

namespace vell::shell {

namespace {

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

} // namespace

StallLog::StallLog(const std::string& path, int thresholdMs)
    : file_(std::fopen(path.c_str(), "a")), thresholdNs_((long long)thresholdMs * 1000000LL) {
    if (!file_) return;
    // Each line reaches the file when it is written: the shell may be killed at any moment.
    std::setvbuf(file_, nullptr, _IOLBF, 0);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    lastNs_ = monotonicNs();
    timer_.start();
}

StallLog::~StallLog() {
    timer_.stop();
    if (file_) std::fclose(file_);
}

void StallLog::tick() {
    long long now = monotonicNs();
    long long gap = now - lastNs_;
    lastNs_ = now;
    longestNs_ = std::max(longestNs_, gap);
    // A gap of 12.34 ms that ends at 5000.9 ms is written as "5000 12.3".
    if (gap >= thresholdNs_) std::fprintf(file_, "%lld %.1f\n", now / 1000000LL, gap / 1e6);
}

} // namespace vell::shell

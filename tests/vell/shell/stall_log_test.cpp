// The shell's stall log: a time the window thread spends away from its event loop is written with
// its length and when it ended; the timer's own turns, below the threshold, are not.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "support/gui_app.h"
#include "support/temp_home.h"
#include "vell/shell/stall_log.h"

namespace vtest {
namespace {

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Line {
    long long endMs;
    double gapMs;
};

std::vector<Line> lines(const std::string& path) {
    std::vector<Line> out;
    std::ifstream in(path);
    for (Line l{}; in >> l.endMs >> l.gapMs;) out.push_back(l);
    return out;
}

TEST(StallLog, ABlockedEventLoopIsWrittenWithItsLengthAndItsEnd) {
    guiApp();
    TempDir dir("stall-log");
    const std::string path = dir.path() + "/stalls.log";
    constexpr int kThresholdMs = 60, kBlockedMs = 250;
    long long blockedFrom = 0, blockedTo = 0;
    double longest = 0;
    {
        vell::shell::StallLog log(path, kThresholdMs);
        ASSERT_TRUE(log.ok());
        runQtUntil([] { return false; }, 100);
        blockedFrom = nowMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBlockedMs)); // a hook that takes its time
        blockedTo = nowMs();
        runQtUntil([] { return false; }, 100);
        longest = log.longestMs();
    }
    EXPECT_GE(longest, kBlockedMs);
    std::vector<Line> written = lines(path);
    ASSERT_FALSE(written.empty()) << "nothing written";
    bool found = false;
    for (const Line& l : written) {
        EXPECT_GE(l.gapMs, kThresholdMs) << "a gap below the threshold was written";
        // One gap covers the block, read on the test's own clock (its end in whole milliseconds).
        if (l.gapMs >= kBlockedMs && l.endMs >= blockedTo && l.endMs - l.gapMs <= blockedFrom + 1)
            found = true;
    }
    EXPECT_TRUE(found) << "no line for the " << kBlockedMs << " ms block that ended at " << blockedTo;
}

TEST(StallLog, AFileThatCannotBeOpenedIsSaidAndNothingIsMeasured) {
    guiApp();
    TempDir dir("stall-log");
    vell::shell::StallLog log(dir.path() + "/no such folder/stalls.log");
    EXPECT_FALSE(log.ok());
    runQtUntil([] { return false; }, 50);
    EXPECT_EQ(log.longestMs(), 0);
}

} // namespace
} // namespace vtest

// Assertion reports: the four checks, their boxes, and the value they evaluate to.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/ex_assert.h"
#include "vell/ws/msgbox/recorder.h"

namespace {

// Rebuilds the caption expected of a report: the message, then line, build date and build time in
// parentheses.
std::string stamp(const char* message, ULONG line) {
    return std::string(message) + " (" + std::to_string(line) + ", " + ExBuildDate() + " @ " + ExBuildTime() + ")";
}

TEST(Assertion, FailedChecksShowTheirReportAndEvaluateToFalse) {
    int evaluations = 0;
    auto count = [&](uintptr_t v) {
        ++evaluations;
        return v;
    };
    struct Case {
        const char* message;
        // In each case the macro and __LINE__ must stay on one source line; if they were split,
        // the returned number could differ from the one in the caption.
        std::function<std::pair<BOOL, ULONG>(uintptr_t)> check; // result, line of the check
    } cases[] = {
        {EX_MSG_NONNULL, [&](uintptr_t v) { return std::pair{EX_ASSERT_NONNULL(reinterpret_cast<void*>(count(v)), "Vantrel: exAddGroupAfter"), ULONG(__LINE__)}; }},
        {EX_MSG_TRUE, [&](uintptr_t v) { return std::pair{EX_ASSERT_TRUE(BOOL(count(v)), "Vantrel: exAddGroupAfter"), ULONG(__LINE__)}; }},
        {EX_MSG_NONZERO, [&](uintptr_t v) { return std::pair{EX_ASSERT_NONZERO(ULONG(count(v)), "Vantrel: exAddGroupAfter"), ULONG(__LINE__)}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new recorder for each case, so the passing check can be seen to show no box before the
        // failing one shows exactly one.
        VellMsgBoxRecorder rec;
        evaluations = 0;
        EXPECT_EQ(c.check(1).first, TRUE);
        EXPECT_EQ(rec.count(), 0u);
        auto [failed, line] = c.check(0);
        EXPECT_EQ(failed, FALSE);
        // One evaluation belongs to check(1) and one to check(0). A macro that used its argument
        // again for the report would bring the total to 3.
        EXPECT_EQ(evaluations, 2) << "the value is evaluated once per check";
        auto boxes = rec.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, stamp(c.message, line));
        EXPECT_EQ(boxes[0].text, "Group View: Vantrel: exAddGroupAfter");
        EXPECT_EQ(boxes[0].id, 20u);
        EXPECT_EQ(boxes[0].icon, VELL_MB_ICON_INFORMATION);
        EXPECT_EQ(boxes[0].buttons, VELL_MB_OK);
    }
}

// The macro answers whether the check held, so FALSE as input gives TRUE. The expected line is
// taken as __LINE__ - 1, so the failing check must stay directly above that statement, with
// nothing in between.
TEST(Assertion, ShouldBeFalseFailsOnTrue) {
    VellMsgBoxRecorder rec;
    EXPECT_EQ(EX_ASSERT_FALSE(FALSE, "Vantrel: vellInitData"), TRUE);
    EXPECT_EQ(EX_ASSERT_FALSE(TRUE, "Vantrel: vellInitData"), FALSE);
    const ULONG line = __LINE__ - 1;
    auto boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, stamp("Assertion failed: Should be FALSE", line));
    EXPECT_EQ(boxes[0].text, "Group View: Vantrel: vellInitData");
}

// Both texts are cut to 255 characters. In the caption the message alone fills them, so nothing of
// the line and date remains. In the text the prefix "Group View: " takes 12, which leaves 243 of
// the 600.
TEST(Assertion, LongTextsAreCutAtTheirBuffers) {
    VellMsgBoxRecorder rec;
    const std::string longText(600, 'x');
    EXPECT_EQ(ExAssertionReport(longText.c_str(), longText.c_str(), 12, FALSE), FALSE);
    auto boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, longText.substr(0, 255));
    EXPECT_EQ(boxes[0].text, "Group View: " + longText.substr(0, 255 - 12));
}

} // namespace

#pragma once
// Assertion reports: a failed check shows a box naming the check, the source line, the build stamp
// and the place, and evaluates to FALSE so that the step depending on it is skipped.
//
//   if (EX_ASSERT_NONNULL(group, "Vantrel: exAddGroupAfter")) { ...use group... }
//
// Caption "<message> (<line>, <build date> @ <build time>)", text "Group View: <location>".
#include "host/types.h"

#define EX_MSG_NONNULL "Assertion failed: Should be non-NULL"
#define EX_MSG_TRUE "Assertion failed: Should be TRUE"
#define EX_MSG_FALSE "Assertion failed: Should be FALSE"
#define EX_MSG_NONZERO "Assertion failed: Should not be zero"

// Shows the report and returns `result` (every check passes FALSE).
BOOL ExAssertionReport(const char* message, const char* location, ULONG line, BOOL result);

// The class library's build stamp, as "Nov 15 1994" and "13:22:31".
const char* ExBuildDate();
const char* ExBuildTime();

// Each evaluates its value once, to TRUE when the check holds, else to the report's FALSE.
#define EX_ASSERT_NONNULL(value, location) \
    ((value) ? BOOL(TRUE) : ExAssertionReport(EX_MSG_NONNULL, (location), __LINE__, FALSE))
#define EX_ASSERT_TRUE(value, location) \
    ((value) ? BOOL(TRUE) : ExAssertionReport(EX_MSG_TRUE, (location), __LINE__, FALSE))
#define EX_ASSERT_FALSE(value, location) \
    (!(value) ? BOOL(TRUE) : ExAssertionReport(EX_MSG_FALSE, (location), __LINE__, FALSE))
#define EX_ASSERT_NONZERO(value, location) \
    (((value) != 0) ? BOOL(TRUE) : ExAssertionReport(EX_MSG_NONZERO, (location), __LINE__, FALSE))

/*
 * Sets VELL_HOST_VERSION to good and malformed texts and checks that a malformed one gives the
 * whole default, 20.45, just as an unset variable does.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/sys/version.h"

namespace {

TEST(HostVersion, DefaultAndOverrides) {
    struct Case {
        const char* env; // nullptr: unset
        ULONG major, minor;
    } cases[] = {
        {nullptr, 20, 45},         {"20.40", 20, 40}, {"4.0", 4, 0},
        {"21.10", 21, 10},         {"", 20, 45},      {"20", 20, 45},
        {"20.", 20, 45},           {".45", 20, 45},   {"x.1", 20, 45},
        {"20.4x", 20, 45},         {"-1.2", 20, 45},  {"1.2.3", 20, 45},
        {"99999999999.1", 20, 45},
    };
    // The cases run in one process, so a version remembered from the first query would fail at
    // "20.40".
    for (const auto& c : cases) {
        if (c.env)
            setenv("VELL_HOST_VERSION", c.env, 1);
        else
            unsetenv("VELL_HOST_VERSION");
        ULONG major = 0, minor = 0;
        VellQueryHostVersion(&major, &minor);
        EXPECT_EQ(major, c.major) << (c.env ? c.env : "(unset)");
        EXPECT_EQ(minor, c.minor) << (c.env ? c.env : "(unset)");
    }
    unsetenv("VELL_HOST_VERSION");
}

} // namespace

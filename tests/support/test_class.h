#pragma once
// What every NewClass function of a test class library does first, as the class-library convention
// asks: refuse a host newer than 1.2 (the fatal exit the host's own classes make) and make sure the
// class manager runs.
#include "host/objects/objects.h"

namespace vtest {

inline void beginNewClass(const char* function, ULONG major, ULONG minor) {
    if (major > 1 || minor > 2) {
        VellObjectModelPrintf("%s: Error, bad version numbers.\n", function);
        VELL_FATAL(VELLFATAL_BAD_VERSION);
    }
    if (!VellClassManagerEnsure()) VELL_FATAL(VELLFATAL_NO_ENVIRONMENT);
}

} // namespace vtest

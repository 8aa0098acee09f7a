#include "foundation/ex_assert.h"

#include <cstdio>

#include "foundation/ex_error_box.h"

// This file is compiled into the class library, so these are its build date and time.
const char* ExBuildDate() { return __DATE__; }
const char* ExBuildTime() { return __TIME__; }

BOOL ExAssertionReport(const char* message, const char* location, ULONG line, BOOL result) {
    char caption[256];
    char text[256];
    // Bounded formatting: a long location text is cut at the buffer, never written past it.
    std::snprintf(caption, sizeof caption, "%s (%lu, %s @ %s)", message ? message : "",
                  static_cast<unsigned long>(line), ExBuildDate(), ExBuildTime());
    std::snprintf(text, sizeof text, "Group View: %s", location ? location : "");
    ExShowErrorBox(caption, text);
    return result;
}

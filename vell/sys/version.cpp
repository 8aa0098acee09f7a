// Host version. Tests play older hosts through VELL_HOST_VERSION=major.minor; anything malformed
// there is ignored so a typo never turns the host into an unknown version.
#include "host/sys/version.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr ULONG kMajor = 20;
constexpr ULONG kMinor = 45;

// Parses "digits.digits" exactly; false on anything else (sign, spaces, trailing text, overflow).
bool parseVersion(const char* text, ULONG* major, ULONG* minor) {
    const char* dot = std::strchr(text, '.');
    if (!dot || dot == text || dot[1] == '\0') return false;
    unsigned long values[2];
    const char* parts[2] = {text, dot + 1};
    const char* ends[2] = {dot, text + std::strlen(text)};
    for (int i = 0; i < 2; ++i) {
        unsigned long v = 0;
        for (const char* p = parts[i]; p < ends[i]; ++p) {
            if (*p < '0' || *p > '9') return false;
            v = v * 10 + static_cast<unsigned long>(*p - '0');
            if (v > 0xFFFFFFFFul) return false;
        }
        values[i] = v;
    }
    *major = static_cast<ULONG>(values[0]);
    *minor = static_cast<ULONG>(values[1]);
    return true;
}

} // namespace

void VellQueryHostVersion(ULONG* major, ULONG* minor) {
    ULONG ma = kMajor, mi = kMinor;
    if (const char* env = std::getenv("VELL_HOST_VERSION")) {
        ULONG a, b;
        if (parseVersion(env, &a, &b)) {
            ma = a;
            mi = b;
        }
    }
    if (major) *major = ma;
    if (minor) *minor = mi;
}

// The values of the class's setup keywords (shell/setup_values.h).
#include "shell/setup_values.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/objects/model.h"
#include "host/objects/setup.h"

namespace exsetup {

ValueRead readValue(const char* setup, const char* key, char* value, ULONG size) {
    value[0] = '\0';
    if (!VellScanSetupString(setup, key, value, size)) return ValueRead::Absent;
    if (VellSetupValueLength(setup, key) >= LONG(size)) {
        value[0] = '\0';
        return ValueRead::TooLong;
    }
    return ValueRead::Read;
}

bool splitHandleAndTitle(const char* value, HOBJECT* handle, const char** title) {
    const char* comma = std::strchr(value, ',');
    if (!comma) return false;
    // strtoull reads past the comma only if the digits run on, so it stops at the comma; a number
    // that does not fit 32 bits names no object (sscanf's %x would be undefined there).
    char* end = nullptr;
    unsigned long long h = std::strtoull(value, &end, 16);
    if (end == value || end > comma || h == 0 || h > 0xFFFFFFFFull) return false;
    *handle = HOBJECT(h);
    *title = comma + 1;
    return true;
}

ULONG existsOption(const char* setup) {
    char value[16];
    if (readValue(setup, "IFEXISTS", value, sizeof value) != ValueRead::Read) return VELL_CO_FAILIFEXISTS;
    if (strcasecmp(value, "REPLACE") == 0) return VELL_CO_REPLACEIFEXISTS;
    if (strcasecmp(value, "UPDATE") == 0) return VELL_CO_UPDATEIFEXISTS;
    return VELL_CO_FAILIFEXISTS;
}

} // namespace exsetup

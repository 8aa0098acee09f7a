// The Group View's settings in the user profile: one key per setting and folder, named
// "<setting>:<folder handle in upper-case hex>" under the application "ExVantrel".
#include <cstdio>

#include "host/sys/profile.h"
#include "shell/little_endian.h"
#include "view/group_view.h"

const char* const EX_PROFILE_APP = "ExVantrel";

namespace {
// Older versions kept these under the bare name, for whichever folder saved last.
const char* const CARRIED_OVER[] = {"Frame", "SplitBarX"};
// Settings no version reads any more.
const char* const OBSOLETE[] = {"Contents", "Group", "ContentsBkgdColor", "GroupBkgdColor"};
constexpr ULONG MIGRATE_BUFFER = 512;

// Deletes a key that is there. A deletion writes the profile, and every open of a view migrates:
// keys long gone are only looked at.
void forget(const char* key) {
    ULONG size = 0;
    if (VellPrfQuerySize(EX_PROFILE_APP, key, &size)) VellPrfWriteData(EX_PROFILE_APP, key, nullptr, 0);
}
} // namespace

void ExViewSettingKey(ExVantrel* folder, const char* name, char* key, ULONG size) {
    std::snprintf(key, size, "%s:%X", name, unsigned(folder->vellQueryHandle()));
}

void ExMigrateProfile(ExVantrel* folder) {
    if (!VellPrfAppExists(EX_PROFILE_APP)) return;
    char key[64];
    for (const char* name : CARRIED_OVER) {
        unsigned char value[MIGRATE_BUFFER];
        ULONG size = sizeof value;
        if (!VellPrfQueryData(EX_PROFILE_APP, name, value, &size)) continue;
        if (size > 0) {
            ExViewSettingKey(folder, name, key, sizeof key);
            VellPrfWriteData(EX_PROFILE_APP, key, value, size);
        }
        VellPrfWriteData(EX_PROFILE_APP, name, nullptr, 0);
    }
    for (const char* name : OBSOLETE) {
        forget(name);
        ExViewSettingKey(folder, name, key, sizeof key);
        forget(key);
    }
}

BOOL ExReadSplitPosition(ExVantrel* folder, LONG* position) {
    char key[64];
    ExViewSettingKey(folder, "SplitBarX", key, sizeof key);
    unsigned char bytes[4];
    ULONG size = sizeof bytes;
    if (!VellPrfQueryData(EX_PROFILE_APP, key, bytes, &size)) return FALSE;
    return ExDecodeSplitPosition(bytes, size, position);
}

BOOL ExWriteSplitPosition(ExVantrel* folder, LONG position) {
    char key[64];
    ExViewSettingKey(folder, "SplitBarX", key, sizeof key);
    unsigned char bytes[4];
    ExPutLong(bytes, uint32_t(position));
    return VellPrfWriteData(EX_PROFILE_APP, key, bytes, sizeof bytes);
}

// The folder's two small view settings: the selected group title (in the user profile, per folder)
// and the hide-on-open flag (in the instance data, saved with the folder).
#include <cstdio>
#include <cstring>

#include "host/sys/profile.h"
#include "model/support.h"

namespace {
const char* const PROFILE_APP = "ExVantrel";

// The per-folder key: "<setting>:<handle in upper-case hex>".
void settingKey(ExGroupModel* folder, const char* setting, char* key, size_t size) {
    std::snprintf(key, size, "%s:%X", setting, unsigned(folder->vellQueryHandle()));
}
} // namespace

ULONG ExGroupModel::exQuerySelectedGroupTitle(char* buffer) {
    ExGuardFrame g;
    return ExGuarded(__LINE__, g, [&]() -> ULONG {
        char key[64];
        settingKey(this, "SelectedGroup", key, sizeof key);
        ULONG size = EX_TITLE_SIZE;
        if (!VellPrfQueryData(PROFILE_APP, key, buffer, &size)) return 0;
        // A stored value always ends up terminated within the buffer.
        if (size == EX_TITLE_SIZE) buffer[EX_TITLE_SIZE - 1] = '\0';
        return size;
    });
}

BOOL ExGroupModel::exSetSelectedGroupTitle(const char* title) {
    ExGuardFrame g;
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        char key[64];
        settingKey(this, "SelectedGroup", key, sizeof key);
        if (!title) return VellPrfWriteData(PROFILE_APP, key, nullptr, 0);
        // At most 48 bytes with the zero, like every title.
        char value[EX_TITLE_SIZE];
        std::snprintf(value, sizeof value, "%s", title);
        return VellPrfWriteString(PROFILE_APP, key, value);
    });
}

BOOL ExGroupModel::exQueryHideOnOpen() { return data_.hideOnOpen; }

BOOL ExGroupModel::exSetHideOnOpen(BOOL hide) {
    data_.hideOnOpen = hide;
    exmodel::saveLater(this);
    return TRUE;
}

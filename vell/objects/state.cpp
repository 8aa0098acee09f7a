// Saved state: values under a class key and a numeric key, kept in the profile application of the
// object's handle, so a crash loses nothing that was saved. Saving asks for the handle (and so
// gives a file-system object one); restoring never does.
#include <cstring>
#include <vector>

#include "host/sys/profile.h"
#include "vell/objects/internal.h"

using namespace vellmodel;

namespace {

std::string stateKey(const char* classKey, ULONG key) {
    return std::string(classKey ? classKey : "") + ":" + std::to_string(key);
}

bool save(VellObject* o, const char* classKey, ULONG key, const void* data, ULONG size) {
    if (!classKey || !*classKey) return false;
    HOBJECT h = o->vellQueryHandle();
    if (!h) return false;
    VellPrfBeforeWrite(); // a state may name other objects' handles: their records go first
    return VellPrfWriteData(stateApp(h).c_str(), stateKey(classKey, key).c_str(), data ? data : "", size);
}

HOBJECT knownHandle(const VellObject* o) {
    std::lock_guard lk(I(o).mu);
    return I(o).handle;
}

// Where a stored value lives and how large it is; false when the object has no handle yet or the
// key is missing.
bool findStored(const VellObject* o, const char* classKey, ULONG key, std::string* app, std::string* k,
                ULONG* stored) {
    HOBJECT h = knownHandle(o);
    if (!h || !classKey) return false;
    *app = stateApp(h);
    *k = stateKey(classKey, key);
    *stored = 0;
    return VellPrfQuerySize(app->c_str(), k->c_str(), stored);
}

} // namespace

BOOL VellObject::vellSaveLong(const char* classKey, ULONG key, ULONG value) {
    return save(this, classKey, key, &value, sizeof value);
}

BOOL VellObject::vellSaveString(const char* classKey, ULONG key, const char* value) {
    if (!value) return FALSE;
    return save(this, classKey, key, value, ULONG(std::strlen(value) + 1));
}

BOOL VellObject::vellSaveData(const char* classKey, ULONG key, const void* data, ULONG size) {
    if (!data && size) return FALSE;
    return save(this, classKey, key, data, size);
}

BOOL VellObject::vellRestoreLong(const char* classKey, ULONG key, ULONG* value) {
    if (!value) return FALSE;
    ULONG v = 0, size = sizeof v, stored = 0;
    std::string app, k;
    if (!findStored(this, classKey, key, &app, &k, &stored) || stored != sizeof v) return FALSE;
    if (!VellPrfQueryData(app.c_str(), k.c_str(), &v, &size)) return FALSE;
    *value = v;
    return TRUE;
}

BOOL VellObject::vellRestoreData(const char* classKey, ULONG key, void* buffer, ULONG* size) {
    if (!size) return FALSE;
    if (buffer) {
        // One read: a missing key answers FALSE, an empty value 0 bytes, as the size would say.
        HOBJECT h = knownHandle(this);
        if (!h || !classKey) return FALSE;
        return VellPrfQueryData(stateApp(h).c_str(), stateKey(classKey, key).c_str(), buffer, size);
    }
    std::string app, k;
    ULONG stored = 0;
    if (!findStored(this, classKey, key, &app, &k, &stored)) return FALSE;
    *size = stored;
    return TRUE;
}

BOOL VellObject::vellRestoreString(const char* classKey, ULONG key, char* buffer, ULONG* size) {
    if (!size) return FALSE;
    std::string app, k;
    ULONG stored = 0;
    if (!findStored(this, classKey, key, &app, &k, &stored)) return FALSE;
    if (!buffer) {
        *size = stored;
        return TRUE;
    }
    if (*size == 0) return FALSE;
    std::vector<char> all(stored + 1, '\0');
    ULONG got = stored;
    if (stored && !VellPrfQueryData(app.c_str(), k.c_str(), all.data(), &got)) return FALSE;
    // Cut to the buffer, always terminated.
    ULONG len = ULONG(strnlen(all.data(), got));
    ULONG n = std::min(len, *size - 1);
    std::memcpy(buffer, all.data(), n);
    buffer[n] = '\0';
    *size = n + 1;
    return TRUE;
}

BOOL VellObject::vellSaveDeferred() {
    if (!active()) return FALSE;
    vellSetFlags(VELL_FLAG_SAVE_PENDING, VELL_FLAG_SAVE_PENDING);
    requestSave(this);
    return TRUE;
}

BOOL VellObject::vellSaveImmediate() {
    cancelSave(this);
    return vellSaveState();
}

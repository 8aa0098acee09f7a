// The object model's answers about object records (object_hook.h).
#include "vell/ws/object_hook.h"

#include <atomic>

namespace vell::ws {

namespace {
std::atomic<const ObjectRecordHook*> g_hook{nullptr};
} // namespace

// Keeps the pointer, not a copy: a later call replaces all three answers at once, and null brings
// back "none".
void registerObjectRecordHook(const ObjectRecordHook* hook) { g_hook = hook; }

std::string recordShadowText(const VellRecordCore* record) {
    // Loaded once, so the null test and the call use the same hook even if another thread
    // registers one meanwhile.
    const ObjectRecordHook* hook = g_hook;
    return hook ? hook->shadowText(record) : std::string();
}

std::string recordFilePath(const VellRecordCore* record) {
    const ObjectRecordHook* hook = g_hook;
    return hook ? hook->filePath(record) : std::string();
}

VellRecordCore* fileRecord(const char* path) {
    const ObjectRecordHook* hook = g_hook;
    return hook ? hook->recordOfFile(path) : nullptr;
}

} // namespace vell::ws

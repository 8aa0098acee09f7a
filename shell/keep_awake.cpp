#include "shell/keep_awake.h"

#include "host/objects/object.h"

void ExKeepAwakeLocks::take(VellObject* object, ULONG count, VellLockObjectFn lock) {
    if (!lock) return;
    for (ULONG i = 0; i < count; ++i) lock(object);
    std::lock_guard lk(mu_);
    held_[object] += count;
}

void ExKeepAwakeLocks::giveBack(VellObject* object) {
    ULONG count = 0;
    {
        std::lock_guard lk(mu_);
        auto it = held_.find(object);
        if (it == held_.end()) return;
        count = it->second;
        held_.erase(it);
    }
    for (ULONG i = 0; i < count; ++i) object->vellUnlockObject();
}

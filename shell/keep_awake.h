#pragma once
// The keep-awake locks a folder holds on the objects of its contents, counted per object, so that
// when an object leaves, the folder gives back exactly the locks it took for it and never a lock
// another holder took.
#include <mutex>
#include <unordered_map>

#include "host/objects/class.h"

class VellObject;

class ExKeepAwakeLocks {
public:
    // Takes count locks on the object through the host's lock method and counts them.
    void take(VellObject* object, ULONG count, VellLockObjectFn lock);
    // Gives back every lock counted for the object, which is then no longer counted.
    void giveBack(VellObject* object);

private:
    mutable std::mutex mu_;
    // While counted, an object holds our locks, so its instance (the key) stays allocated.
    std::unordered_map<VellObject*, ULONG> held_;
};

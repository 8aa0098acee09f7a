#pragma once
// Keeping a Vantrel folder's objects awake, by two holds the host honours: locks the folder takes
// on the objects of its contents, counted per object, so that when an object leaves the folder
// gives back exactly the locks it took for it and never a lock another holder took; and the
// object's record in the keep-awake window, a frame never on screen (a child of the object window)
// whose container holds the record of every object of every Vantrel folder in the process. One
// window per process, made by the first Group View; the library's detach closes it.
#include <mutex>
#include <unordered_map>

#include "host/objects/class.h"
#include "host/ws/types.h"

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

void ExCreateKeepAwakeWindow();
// Puts the object's record into the keep-awake container unless it is there already.
BOOL ExKeepAwakeInsert(VellObject* object);
// Takes it out again (an object that leaves its folder).
BOOL ExKeepAwakeRemove(VellObject* object);
// Takes every record out of a container of host object records, with each object's note of it, in
// one removal (the keep-awake window's, a Group View's contents pane).
void ExRemoveAllContentsRecords(HWND container);

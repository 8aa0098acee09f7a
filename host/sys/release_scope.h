#pragma once
// Releases put off to the end of the calling thread's current unit of work (a message handled, a
// request served, a pass of a worker's loop). The object model keeps what a look-up hands out
// alive this way (host/objects/object.h, "Lifetime"); the window system opens a scope around
// every message it hands to a window procedure, so its callers need not know of objects.
//
// Scopes nest: a scope's end runs only the releases noted since it began, newest first. A release
// noted with no scope open runs when the thread ends.
#include <cstdint>

using VellReleaseFn = void (*)(void* object, std::uintptr_t tag);

class VellReleaseScope {
public:
    VellReleaseScope();
    ~VellReleaseScope();
    VellReleaseScope(const VellReleaseScope&) = delete;
    VellReleaseScope& operator=(const VellReleaseScope&) = delete;

private:
    std::uintptr_t mark_;
};

// Runs release(object, tag) when the calling thread's innermost open scope ends (when the thread
// ends if none is open).
void VellReleaseAtScopeEnd(VellReleaseFn release, void* object, std::uintptr_t tag);
// TRUE when (release, object, tag) is the newest note still pending in the innermost open scope:
// a caller that holds one count per note may then skip a second (a loop asking for one object).
bool VellReleaseIsNewest(VellReleaseFn release, void* object, std::uintptr_t tag);

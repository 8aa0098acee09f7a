// Per-thread releases run at the end of the innermost scope (host/sys/release_scope.h).
#include "host/sys/release_scope.h"

#include <vector>

namespace {

struct Note {
    VellReleaseFn release;
    void* object;
    std::uintptr_t tag;
};

struct Pending {
    std::vector<Note> notes;
    std::uintptr_t innermost = 0; // where the innermost open scope began
    // Newest first, down to mark; a release may note more (freeing one object lets go of others).
    void runDownTo(std::uintptr_t mark) {
        while (notes.size() > mark) {
            Note n = notes.back();
            notes.pop_back();
            n.release(n.object, n.tag);
        }
    }
    ~Pending() { runDownTo(0); }
};

Pending& pending() {
    thread_local Pending p;
    return p;
}

} // namespace

VellReleaseScope::VellReleaseScope() {
    Pending& p = pending();
    mark_ = p.innermost;
    p.innermost = p.notes.size();
}

VellReleaseScope::~VellReleaseScope() {
    Pending& p = pending();
    p.runDownTo(p.innermost);
    p.innermost = mark_;
}

void VellReleaseAtScopeEnd(VellReleaseFn release, void* object, std::uintptr_t tag) {
    pending().notes.push_back(Note{release, object, tag});
}

bool VellReleaseIsNewest(VellReleaseFn release, void* object, std::uintptr_t tag) {
    const Pending& p = pending();
    if (p.notes.size() <= p.innermost) return false;
    const Note& n = p.notes.back();
    return n.release == release && n.object == object && n.tag == tag;
}

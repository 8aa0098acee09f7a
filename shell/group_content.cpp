// Answers QUERYGROUPCONTENT and QUERYGROUPCONTENTLENGTH: the folder's groups written into another
// program's named shared memory in the format of shell/group_content_format.h.
#include <cstdint>
#include <vector>

#include "host/sys/shm.h"
#include "model/support.h"
#include "shell/group_content_format.h"
#include "shell/setup.h"

namespace {

// The groups and their members as they stand. Under the folder lock.
std::vector<ExContentGroup> snapshot(ExVantrel* folder) {
    std::vector<ExContentGroup> groups;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (folder->exGroupListNext(e, &g)) {
            ExContentGroup& c = groups.emplace_back();
            c.title = g->title;
            c.members.reserve(folder->exGroupObjectListCount(g));
            if (ExListEnum* m = folder->exGroupObjectListBeginEnum(g)) {
                HOBJECT h = 0;
                while (folder->exGroupObjectListNext(g, m, &h)) c.members.push_back(h);
                folder->exGroupObjectListEndEnum(g, m);
            }
        }
        folder->exGroupListEndEnum(e);
    }
    return groups;
}

} // namespace

namespace exsetup {

bool answerGroupQuery(ExVantrel* folder, const char* name, bool whole) {
    void* base = nullptr;
    ULONG size = 0;
    if (VellGetNamedSharedMem(&base, name, &size) != VELL_OK) return false;
    bool answered = false;
    auto* block = static_cast<BYTE*>(base);
    // Out here, so that a fault in the block (which its owner may have shrunk) jumps past no
    // destructor: the guard resumes in ExGuarded, which is within this frame.
    std::vector<ExContentGroup> groups;
    // Guarded on its own, so that a fault still releases the folder's access to the block.
    ExFolderFrame g(folder);
    ExGuarded(__LINE__, g, [&]() {
        if (!g.lock()) return;
        // The titles stay the folder's own while the lock is held.
        groups = snapshot(folder);
        ExWriteGroupContent(block, size, ULONG(reinterpret_cast<uintptr_t>(block)), whole ? TRUE : FALSE, groups);
        answered = true;
        g.release();
    });
    VellFreeMem(base);
    return answered;
}

} // namespace exsetup

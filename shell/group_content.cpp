// The group content block: the whole group list written into another program's named shared
// memory, with absolute 32-bit addresses as this process sees the block (the host maps a named
// block at the same address in every process).
#include <cstring>

#include "host/sys/shm.h"
#include "model/model.h"
#include "shell/little_endian.h"
#include "shell/setup.h"

namespace {

// L = 8 + 12 G + 4 M + the titles with their zero bytes. Under the folder lock.
ULONG contentLength(ExVantrel* folder) {
    ULONG length = 8;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (folder->exGroupListNext(e, &g))
            length += 12 + 4 * folder->exGroupObjectListCount(g) + ULONG(std::strlen(g->title)) + 1;
        folder->exGroupListEndEnum(e);
    }
    return length;
}

void writeContent(ExVantrel* folder, BYTE* block) {
    ULONG groups = folder->exGroupListCount();
    ULONG members = 0;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (folder->exGroupListNext(e, &g)) members += folder->exGroupObjectListCount(g);
        folder->exGroupListEndEnum(e);
    }
    ExPutLong(block + 4, groups);
    const ULONG base = ULONG(reinterpret_cast<uintptr_t>(block));
    BYTE* entry = block + 8;
    BYTE* handle = entry + 12 * groups;
    BYTE* title = handle + 4 * members;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (folder->exGroupListNext(e, &g)) {
            ULONG count = folder->exGroupObjectListCount(g);
            ExPutLong(entry + 4, count);
            ExPutLong(entry + 8, count ? base + ULONG(handle - block) : 0);
            if (ExListEnum* m = folder->exGroupObjectListBeginEnum(g)) {
                HOBJECT h = 0;
                while (folder->exGroupObjectListNext(g, m, &h)) handle = ExPutLong(handle, h);
                folder->exGroupObjectListEndEnum(g, m);
            }
            size_t n = std::strlen(g->title) + 1;
            std::memcpy(title, g->title, n);
            ExPutLong(entry, base + ULONG(title - block));
            title += n;
            entry += 12;
        }
        folder->exGroupListEndEnum(e);
    }
}

} // namespace

namespace exsetup {

bool answerGroupQuery(ExVantrel* folder, const char* name, bool whole) {
    void* base = nullptr;
    ULONG size = 0;
    if (VellGetNamedSharedMem(&base, name, &size) != VELL_OK) return false;
    bool answered = false;
    auto* block = static_cast<BYTE*>(base);
    // Guarded on its own, so that a fault still releases the folder's access to the block.
    ExFolderFrame g(folder);
    ExGuarded(__LINE__, g, [&]() {
        if (!g.lock()) return;
        ULONG length = contentLength(folder);
        // A block too small for the answer gets the length alone, so the caller can retry with a
        // larger one; nothing is written past its end.
        if (size >= 4) ExPutLong(block, length);
        if (whole && size >= length) writeContent(folder, block);
        answered = true;
        g.release();
    });
    VellFreeMem(base);
    return answered;
}

} // namespace exsetup

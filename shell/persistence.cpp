// Saving and restoring a folder's groups: the group save data in the attribute
// "VANTREL.CONTENTLIST" of the folder's directory (or, when it does not fit there, in the saved
// state), and the small values of the saved state.
#include <cstring>

#include "host/objects/class.h"
#include "host/sys/xattr.h"
#include "model/model.h"
#include "shell/group_save_format.h"
#include "shell/hooks.h"

namespace {
const char* const LOC_CREATE = "Vantrel: ExCreateGroupSave";
const char* const LOC_RESTORE = "Vantrel: ExRestoreGroupSave";
// The save runs on the host's saver thread, which must not wait long for a busy folder.
constexpr ULONG SAVE_LOCK_TIMEOUT = 100;

void putLong(BYTE* p, ULONG v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

struct RestoreContext {
    ExVantrel* folder;
};

void restoreRecord(void* context, const ExSavedGroup& saved) {
    ExVantrel* folder = static_cast<RestoreContext*>(context)->folder;
    Group* group = folder->exAddGroupAfter(saved.title, nullptr);
    if (!EX_ASSERT_NONNULL(group, LOC_RESTORE)) return;
    // Damaged data may repeat a handle or hold 0; neither can be a member (the append skips both).
    auto memberAt = [](const void* record, ULONG i) { return ExSavedMember(*static_cast<const ExSavedGroup*>(record), i); };
    exmodel::appendMembers(folder, group, saved.count, memberAt, &saved);
}

// Size of a saved-state value, 0 when missing or empty.
ULONG savedSize(ExVantrel* folder, ULONG key) {
    ULONG size = 0;
    return folder->vellRestoreData(EX_CLASS_KEY, key, nullptr, &size) ? size : 0;
}

// Reads a saved-state value into a block of the folder's memory; NULL when missing or empty.
void* readSaved(ExVantrel* folder, ULONG key, ULONG* length) {
    ULONG size = savedSize(folder, key);
    if (!size) return nullptr;
    void* block = folder->vellAllocMem(size, nullptr);
    if (block && folder->vellRestoreData(EX_CLASS_KEY, key, block, &size) && size) {
        *length = size;
        return block;
    }
    if (block) folder->vellFreeMem(block);
    return nullptr;
}

// Reads the attribute's data (the value without its type and length words) into a block of the
// folder's memory; NULL when there is none or it holds 4 bytes or less.
void* readAttribute(ExVantrel* folder, const char* path, ULONG* length) {
    constexpr ULONG BUFFER = 65536;
    auto* block = static_cast<BYTE*>(folder->vellAllocMem(BUFFER, nullptr));
    if (!block) return nullptr;
    ULONG size = BUFFER;
    if (VellReadAttribute(path, EX_ATTR_NAME, block, &size) == VELL_OK && size > EX_ATTR_HEADER) {
        *length = size - EX_ATTR_HEADER;
        std::memmove(block, block + EX_ATTR_HEADER, *length);
        return block;
    }
    folder->vellFreeMem(block);
    return nullptr;
}

// Writes the save data as the attribute value; the host's return code.
APIRET writeAttribute(ExVantrel* folder, const char* path, const void* data, ULONG length) {
    if (length >= EX_ATTR_MAX_DATA) return VELLERR_ATTR_TOO_LARGE;
    auto* value = static_cast<BYTE*>(folder->vellAllocMem(EX_ATTR_HEADER + length, nullptr));
    if (!value) return VELLERR_NO_MEMORY;
    value[0] = 0xFE;
    value[1] = 0xFF;
    value[2] = BYTE(length);
    value[3] = BYTE(length >> 8);
    std::memcpy(value + EX_ATTR_HEADER, data, length);
    APIRET rc = VellWriteAttribute(path, EX_ATTR_NAME, value, EX_ATTR_HEADER + length);
    folder->vellFreeMem(value);
    return rc;
}

// Stores the save data in exactly one of its two places and empties the other, so that restore
// (attribute first, then key 6) always finds the newest. Any refusal of the attribute (too large
// for the file system or the 16-bit length, no user attributes, an I/O error) falls back to key 6.
void storeGroups(ExVantrel* folder, const char* path, const void* data, ULONG length) {
    if (writeAttribute(folder, path, data, length) == VELL_OK) {
        if (savedSize(folder, EX_KEY_LARGE_GROUPS)) folder->vellSaveData(EX_CLASS_KEY, EX_KEY_LARGE_GROUPS, nullptr, 0);
    } else if (folder->vellSaveData(EX_CLASS_KEY, EX_KEY_LARGE_GROUPS, data, length)) {
        VellDeleteAttribute(path, EX_ATTR_NAME);
    }
}

} // namespace

extern "C" void* ExCreateGroupSave(ExVantrel* folder, ULONG* length) {
    *length = 0;
    size_t total = 0;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (folder->exGroupListNext(e, &g))
            total += ExGroupRecordSize(ULONG(std::strlen(g->title)), folder->exGroupObjectListCount(g));
        folder->exGroupListEndEnum(e);
    }
    *length = ULONG(total);
    if (total == 0) return nullptr;
    auto* block = static_cast<BYTE*>(folder->vellAllocMem(ULONG(total), nullptr));
    if (!EX_ASSERT_NONNULL(block, LOC_CREATE)) return nullptr;
    BYTE* p = block;
    if (ExListEnum* e = folder->exGroupListBeginEnum()) {
        Group* g = nullptr;
        while (folder->exGroupListNext(e, &g)) {
            putLong(p, folder->exGroupObjectListCount(g));
            p += 4;
            if (ExListEnum* m = folder->exGroupObjectListBeginEnum(g)) {
                HOBJECT h = 0;
                while (folder->exGroupObjectListNext(g, m, &h)) {
                    putLong(p, h);
                    p += 4;
                }
                folder->exGroupObjectListEndEnum(g, m);
            }
            size_t n = std::strlen(g->title) + 1;
            std::memcpy(p, g->title, n);
            p += n;
        }
        folder->exGroupListEndEnum(e);
    }
    return block;
}

extern "C" void ExRestoreGroupSave(ExVantrel* folder, const void* data, ULONG length) {
    RestoreContext context{folder};
    ExWalkGroupSave(data, length, &restoreRecord, &context);
}

BOOL ExVantrel::vellSaveState() {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        char path[VELL_MAX_PATH] = "";
        vellQueryFullPath(path, sizeof path);
        if (g.request(SAVE_LOCK_TIMEOUT) == VELL_OK) {
            ULONG length = 0;
            void* data = ExCreateGroupSave(this, &length);
            if (data) {
                g.holdTemp(data, &exmodel::freeFolderMem, this);
                // A folder with no groups writes nothing: an earlier attribute stays as it was.
                storeGroups(this, path, data, length);
                g.freeTemp();
            }
            if (data_.miscTitle) vellSaveString(EX_CLASS_KEY, EX_KEY_MISC_TITLE, data_.miscTitle);
            vellSaveLong(EX_CLASS_KEY, EX_KEY_VERSION, EX_CLASS_VERSION);
            vellSaveLong(EX_CLASS_KEY, EX_KEY_HIDE_ON_OPEN, data_.hideOnOpen);
            g.release();
        } else {
            vellSaveDeferred();
        }
        return VellFolder::vellSaveState();
    });
}

BOOL ExVantrel::vellRestoreState(ULONG reserved) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        BOOL result = VellFolder::vellRestoreState(reserved);
        char path[VELL_MAX_PATH] = "";
        vellQueryFullPath(path, sizeof path);
        if (g.lock()) {
            ULONG length = 0;
            void* data = readSaved(this, EX_KEY_OLD_GROUPS, &length);
            if (!data) data = readAttribute(this, path, &length);
            if (!data) data = readSaved(this, EX_KEY_LARGE_GROUPS, &length);
            if (data) {
                g.holdTemp(data, &exmodel::freeFolderMem, this);
                ExRestoreGroupSave(this, data, length);
                g.freeTemp();
            }
            if (data_.miscTitle) {
                char title[EX_TITLE_SIZE] = {};
                ULONG size = sizeof title;
                if (vellRestoreString(EX_CLASS_KEY, EX_KEY_MISC_TITLE, title, &size)) {
                    title[EX_TITLE_SIZE - 1] = '\0';
                    std::memcpy(data_.miscTitle, title, EX_TITLE_SIZE);
                }
            }
            ULONG hide = 0;
            if (vellRestoreLong(EX_CLASS_KEY, EX_KEY_HIDE_ON_OPEN, &hide)) data_.hideOnOpen = hide ? TRUE : FALSE;
            exQueryMiscGroup();
            g.release();
        }
        return result;
    });
}

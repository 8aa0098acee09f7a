// Saving and restoring a folder's groups: the group save data in the attribute
// "VANTREL.CONTENTLIST" of the folder's directory (or, when it does not fit there, in the saved
// state), and the small values of the saved state.
#include <cstring>

#include "host/objects/class.h"
#include "host/sys/profile.h"
#include "host/sys/xattr.h"
#include "model/support.h"
#include "shell/group_save_format.h"
#include "shell/hooks.h"

namespace {
const char* const LOC_CREATE = "Vantrel: ExCreateGroupSave";
const char* const LOC_RESTORE = "Vantrel: ExRestoreGroupSave";
// The save runs on the host's saver thread, which must not wait long for a busy folder.
constexpr ULONG SAVE_LOCK_TIMEOUT = 100;

struct RestoreContext {
    ExVantrel* folder;
    ULONG position;     // of the record being visited
    ULONG miscPosition; // the misc group's record as the save record names it
    Group* misc;        // the group made from that record
};

void restoreRecord(void* context, const ExSavedGroup& saved) {
    auto* c = static_cast<RestoreContext*>(context);
    ExVantrel* folder = c->folder;
    ULONG position = c->position++;
    // An empty title (saved before the model refused them) gets the default one: the group and its
    // members stay.
    Group* group = folder->exAddGroupAfter(saved.title[0] ? saved.title : nullptr, nullptr);
    if (!EX_ASSERT_NONNULL(group, LOC_RESTORE)) return;
    if (position == c->miscPosition) c->misc = group;
    // Damaged data may repeat a handle or hold 0; neither can be a member (the append skips both).
    auto memberAt = [](const void* record, ULONG i) { return ExSavedMember(*static_cast<const ExSavedGroup*>(record), i); };
    exmodel::appendMembers(folder, group, saved.count, memberAt, &saved);
}

// The groups of the save data appended; the group made from the record at miscPosition, if any.
Group* restoreGroups(ExVantrel* folder, const void* data, ULONG length, ULONG miscPosition) {
    RestoreContext context{folder, 0, miscPosition, nullptr};
    ExWalkGroupSave(data, length, &restoreRecord, &context);
    return context.misc;
}

// The live nodes of a list, walked directly: the save holds the folder lock and changes nothing,
// so neither an enumeration nor a guarded method call per member is needed.
template <class Visit>
void forEachLive(ExList* list, Visit visit) {
    for (ExListNode* n = list->head; n; n = n->next)
        if (!n->removed) visit(n->element);
}

// The group save data in a new block of the folder's memory, and the misc group's position. The
// caller holds the folder lock.
void* createGroupSave(ExVantrel* folder, ExList* groups, Group* misc, ULONG* length, ULONG* miscPosition) {
    *length = 0;
    *miscPosition = EX_NO_MISC_GROUP;
    size_t total = 0;
    ULONG position = 0;
    forEachLive(groups, [&](ExElement e) {
        auto* g = reinterpret_cast<Group*>(e);
        total += ExGroupRecordSize(ULONG(std::strlen(g->title)), ExListCount(g->members));
        if (g == misc) *miscPosition = position;
        ++position;
    });
    *length = ULONG(total);
    if (total == 0) return nullptr;
    auto* block = static_cast<BYTE*>(folder->vellAllocMem(ULONG(total), nullptr));
    if (!EX_ASSERT_NONNULL(block, LOC_CREATE)) return nullptr;
    BYTE* p = block;
    forEachLive(groups, [&](ExElement e) {
        auto* g = reinterpret_cast<Group*>(e);
        p = ExPutRecordCount(p, ExListCount(g->members));
        forEachLive(g->members, [&](ExElement h) { p = ExPutRecordMember(p, HOBJECT(h)); });
        p = ExPutRecordTitle(p, g->title);
    });
    return block;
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

BOOL readSaveRecord(ExVantrel* folder, ExSaveRecord* record) {
    // One byte more than a record: a longer value reads that byte and is refused like a shorter one.
    BYTE bytes[EX_SAVE_RECORD_SIZE + 1];
    ULONG size = sizeof bytes;
    return folder->vellRestoreData(EX_CLASS_KEY, EX_KEY_SAVE_RECORD, bytes, &size) &&
           ExReadSaveRecord(bytes, size, record);
}

// Reads the attribute's data (the value without its type and length words) into a block of the
// folder's memory; NULL when there is none or it holds 4 bytes or less.
void* readAttribute(ExVantrel* folder, const char* path, ULONG* length) {
    constexpr ULONG BUFFER = 65536;
    auto* block = static_cast<BYTE*>(folder->vellAllocMem(BUFFER, nullptr));
    if (!block) return nullptr;
    ULONG size = BUFFER;
    const BYTE* data;
    if (VellReadAttribute(path, EX_ATTR_NAME, block, &size) == VELL_OK && (data = ExAttrData(block, size, length))) {
        std::memmove(block, data, *length);
        return block;
    }
    folder->vellFreeMem(block);
    return nullptr;
}

// Writes the save data as the attribute value; the host's return code.
APIRET writeAttribute(ExVantrel* folder, const char* path, const void* data, ULONG length) {
    if (length >= EX_ATTR_MAX_DATA) return VELLERR_ATTR_TOO_LARGE;
    auto* value = static_cast<BYTE*>(folder->vellAllocMem(ExAttrValueSize(length), nullptr));
    if (!value) return VELLERR_NO_MEMORY;
    ExPutAttrValue(value, data, length);
    APIRET rc = VellWriteAttribute(path, EX_ATTR_NAME, value, ExAttrValueSize(length));
    folder->vellFreeMem(value);
    return rc;
}

// Stores the save data in one of its two places, empties the other, and writes the save record
// that names these bytes. Any refusal of the attribute (too large for the file system or the
// 16-bit length, no user attributes, a read-only folder, an I/O error) falls back to key 6. The
// attribute is written before and removed after the caller's profile transaction (no file-system
// sync while the profile is held): attributeWritten says how the write went, and the answer is
// TRUE when the attribute is to be removed once the transaction is committed.
BOOL storeGroups(ExVantrel* folder, BOOL attributeWritten, const void* data, ULONG length, ULONG miscPosition) {
    BOOL removeAttribute = FALSE;
    if (attributeWritten) {
        if (savedSize(folder, EX_KEY_LARGE_GROUPS)) folder->vellSaveData(EX_CLASS_KEY, EX_KEY_LARGE_GROUPS, nullptr, 0);
    } else if (folder->vellSaveData(EX_CLASS_KEY, EX_KEY_LARGE_GROUPS, data, length)) {
        // May fail too (an immutable folder): the save record then tells the stale attribute apart.
        removeAttribute = TRUE;
    } else {
        return FALSE; // stored nowhere: the record keeps naming the previous save
    }
    BYTE record[EX_SAVE_RECORD_SIZE];
    ExPutSaveRecord(record, ExSaveRecord{ExSaveFingerprint(data, length), miscPosition});
    folder->vellSaveData(EX_CLASS_KEY, EX_KEY_SAVE_RECORD, record, sizeof record);
    return removeAttribute;
}

// The newest group save data (the precedence of shell/group_save_format.h) in a block of the
// folder's memory, or NULL; *miscPosition is the save record's when the record names these bytes.
void* readNewestGroups(ExVantrel* folder, const char* path, ULONG* length, ULONG* miscPosition) {
    *miscPosition = EX_NO_MISC_GROUP;
    ExSaveRecord record{};
    BOOL haveRecord = readSaveRecord(folder, &record);
    // Key 1 holds the groups of a folder the older way saved, until the first save of groups here
    // writes a record. The saved state keeps every key a save does not write, so taking key 1 after
    // that would bring the old groups back at every start and lose every change since.
    if (!haveRecord)
        if (void* old = readSaved(folder, EX_KEY_OLD_GROUPS, length)) return old;
    ULONG attrLength = 0, largeLength = 0;
    void* attr = readAttribute(folder, path, &attrLength);
    void* large = readSaved(folder, EX_KEY_LARGE_GROUPS, &largeLength);
    auto named = [&](void* data, ULONG n) {
        return data && haveRecord && ExSaveFingerprint(data, n) == record.fingerprint;
    };
    bool attrNamed = named(attr, attrLength), largeNamed = named(large, largeLength);
    bool takeLarge = largeNamed || (!attrNamed && large);
    void* keep = takeLarge ? large : attr;
    void* drop = takeLarge ? attr : large;
    if (drop) folder->vellFreeMem(drop);
    if (!keep) return nullptr;
    *length = takeLarge ? largeLength : attrLength;
    if (takeLarge ? largeNamed : attrNamed) *miscPosition = record.miscPosition;
    return keep;
}

} // namespace

extern "C" void* ExCreateGroupSave(ExVantrel* folder, ULONG* length) {
    *length = 0;
    ExFolderFrame g(folder);
    return ExGuarded(__LINE__, g, [&]() -> void* {
        // Guarded like the model's walks it stands for: a fault in the walk gives this hold back.
        if (!g.lock()) return nullptr;
        ULONG miscPosition;
        const ExVantrelData& d = folder->exInstanceData();
        void* data = createGroupSave(folder, d.groupList, d.miscGroup, length, &miscPosition);
        g.release();
        return data;
    });
}

extern "C" void ExRestoreGroupSave(ExVantrel* folder, const void* data, ULONG length) {
    restoreGroups(folder, data, length, EX_NO_MISC_GROUP);
}

BOOL ExVantrel::vellSaveState() {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        char path[VELL_MAX_PATH] = "";
        vellQueryFullPath(path, sizeof path);
        if (g.request(SAVE_LOCK_TIMEOUT) == VELL_OK) {
            ULONG length = 0, miscPosition = EX_NO_MISC_GROUP;
            void* data = createGroupSave(this, data_.groupList, data_.miscGroup, &length, &miscPosition);
            if (data) g.holdTemp(data, &exmodel::freeFolderMem, this);
            // A folder with no groups writes nothing: an earlier attribute stays as it was. Data as
            // large as some the attribute refused for size goes straight to the profile: the file
            // system would refuse it too, after copying it in.
            BOOL attributeWritten = FALSE;
            if (data && (attrRefusedAt_ == 0 || length < attrRefusedAt_)) {
                APIRET rc = writeAttribute(this, path, data, length);
                attributeWritten = rc == VELL_OK;
                if (rc == VELLERR_ATTR_TOO_LARGE) attrRefusedAt_ = length;
            }
            // Everything the transaction writes is read from the model first, and the handle asked
            // for: inside it nothing but the profile is taken and nothing can fault (a fault would
            // jump out of it with the profile held).
            char miscTitle[EX_TITLE_SIZE] = "";
            BOOL haveMiscTitle = data_.miscTitle != nullptr;
            if (haveMiscTitle) std::memcpy(miscTitle, data_.miscTitle, EX_TITLE_SIZE - 1);
            ULONG hideOnOpen = data_.hideOnOpen;
            vellQueryHandle();
            // One commit for everything the save writes to the profile: the data and the record that
            // names it land together or not at all, and the log gets one commit, not five.
            BOOL removeAttribute = FALSE;
            VellPrfTransact([&] {
                if (data) removeAttribute = storeGroups(this, attributeWritten, data, length, miscPosition);
                if (haveMiscTitle) vellSaveString(EX_CLASS_KEY, EX_KEY_MISC_TITLE, miscTitle);
                vellSaveLong(EX_CLASS_KEY, EX_KEY_VERSION, EX_CLASS_VERSION);
                vellSaveLong(EX_CLASS_KEY, EX_KEY_HIDE_ON_OPEN, hideOnOpen);
                return true;
            });
            if (removeAttribute) VellDeleteAttribute(path, EX_ATTR_NAME);
            if (data) g.freeTemp();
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
            ULONG length = 0, miscPosition = EX_NO_MISC_GROUP;
            Group* savedMisc = nullptr;
            if (void* data = readNewestGroups(this, path, &length, &miscPosition)) {
                g.holdTemp(data, &exmodel::freeFolderMem, this);
                savedMisc = restoreGroups(this, data, length, miscPosition);
                g.freeTemp();
            }
            if (data_.miscTitle) {
                char title[EX_TITLE_SIZE] = {};
                ULONG size = sizeof title;
                if (vellRestoreString(EX_CLASS_KEY, EX_KEY_MISC_TITLE, title, &size) && title[0]) {
                    title[EX_TITLE_SIZE - 1] = '\0';
                    std::memcpy(data_.miscTitle, title, EX_TITLE_SIZE);
                }
            }
            ULONG hide = 0;
            if (vellRestoreLong(EX_CLASS_KEY, EX_KEY_HIDE_ON_OPEN, &hide)) data_.hideOnOpen = hide ? TRUE : FALSE;
            // Titles may repeat: the saved position names the misc group, when its title agrees.
            if (savedMisc && data_.miscTitle && exmodel::compareTitles(savedMisc->title, data_.miscTitle) == 0)
                data_.miscGroup = savedMisc;
            exQueryMiscGroup();
            g.release();
        }
        return result;
    });
}

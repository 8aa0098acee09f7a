#pragma once
// How a folder's groups are stored: the group save data, the attribute value that carries it, the
// places it is kept in, and the save record that says which place holds the newest save. Writer,
// reader and size of each live here and nowhere else; numbers are little-endian
// (shell/little_endian.h). No host dependencies, so the fuzz target and the benchmark link it alone.
//
// Group save data: one record per group, in group-list order, back to back, with no header, no
// count of records and no padding. A record is
//   member count n (4 bytes), n persistent handles (4 bytes each, in member order), title, zero byte.
// The misc group is a record like any other, under its current title.
//
// The attribute "VANTREL.CONTENTLIST" on the folder's directory: its value is the type word
// 0xFFFE, the 16-bit length N of the data, then the N bytes of group save data. The reader takes
// the value's size minus 4 as N and looks at neither word.
//
// Places, under the class key "ExVantrel" of the folder's saved state where not the attribute:
//   key 1  group save data of the older storage place: read until the first save record, never
//          written (nor removed: the saved state keeps it, so the record tells it is outdated);
//   key 6  the group save data when the attribute refuses it (too large for the file system or
//          for the 16-bit length, no user attributes, a read-only or immutable folder);
//   the attribute otherwise;
//   key 7  the save record (below), written after the data at every save of groups.
// A save writes one place and empties the other (key 6 is written with no data; the attribute is
// removed). The emptying can fail (an immutable folder keeps its old attribute), so restore does
// not trust it: it takes key 1 if present and there is no save record, else the place whose bytes
// carry the save record's
// fingerprint, else key 6 if not empty, else the attribute. The record is written last, so after a
// crash in the middle of a save it still names the previous save, whose bytes are still in place
// unless the crash came after they were replaced; then nothing matches and key 6 comes first,
// because the attribute is the place that cannot always be emptied.
//
// Save record (key 7), 12 bytes:
//   fingerprint of the group save data (64-bit FNV-1a, low word first)   8 bytes
//   position of the misc group's record among the records, 0-based,
//   0xFFFFFFFF when the folder had no misc group                         4 bytes
// Titles need not be unique, so the misc group cannot be found again by its title alone; restore
// takes the record at that position when its title is the misc group title, and otherwise (an
// older folder without a record, or data the record does not describe) the first record with that
// title.
#include <cstddef>

#include "host/types.h"
#include "shell/little_endian.h"

#define EX_CLASS_KEY "ExVantrel"
enum : ULONG {
    EX_KEY_OLD_GROUPS = 1,   // read, never written
    EX_KEY_VERSION = 3,      // 0x00010002, never read
    EX_KEY_HIDE_ON_OPEN = 4,
    EX_KEY_MISC_TITLE = 5,
    EX_KEY_LARGE_GROUPS = 6, // the group save data when the attribute refuses it
    EX_KEY_SAVE_RECORD = 7,  // which bytes the last save wrote, and where its misc group is
};
constexpr ULONG EX_CLASS_VERSION = 0x00010002;

// --- group save data -------------------------------------------------------------------------------

// Titles hold at most 47 characters and the terminating zero.
constexpr ULONG EX_SAVED_TITLE_MAX = 47;

struct ExSavedGroup {
    char title[EX_SAVED_TITLE_MAX + 1]; // terminated; an over-long title is cut (see below)
    const BYTE* members;                // count handles of 4 bytes, little-endian, unaligned
    ULONG count;
};

// The handle at position i of a record's members.
inline HOBJECT ExSavedMember(const ExSavedGroup& g, ULONG i) { return ExGetLong(g.members + 4 * size_t(i)); }

// Walks the records in order and hands each whole one to visit. Decisions for damaged data:
//  - a record whose count, handles or terminated title do not lie wholly inside the data ends the
//    walk: records carry no length of their own, so nothing after a broken one can be trusted;
//  - a title longer than 47 characters is cut to 47 (at a UTF-8 character boundary) and the
//    record kept, so that its members are not lost.
// Returns the number of records visited; *complete (may be NULL) is TRUE when the walk reached the
// end of the data without meeting a damaged record.
typedef void (*ExSavedGroupVisitor)(void* context, const ExSavedGroup& group);
ULONG ExWalkGroupSave(const void* data, ULONG length, ExSavedGroupVisitor visit, void* context,
                      BOOL* complete = nullptr);

// The bytes one record takes.
ULONG ExGroupRecordSize(ULONG titleLength, ULONG count);

// Writing a record: its member count, then each member, then its title; each returns the byte
// after what it wrote.
inline BYTE* ExPutRecordCount(BYTE* p, ULONG count) { return ExPutLong(p, count); }
inline BYTE* ExPutRecordMember(BYTE* p, HOBJECT handle) { return ExPutLong(p, handle); }
BYTE* ExPutRecordTitle(BYTE* p, const char* title);

// --- the attribute ---------------------------------------------------------------------------------

#define EX_ATTR_NAME "VANTREL.CONTENTLIST"
// The type word and the length word in front of the data.
constexpr ULONG EX_ATTR_TYPE_AND_LENGTH = 4;
constexpr ULONG EX_ATTR_TYPE_RAW = 0xFFFE;
// The length word is 16 bits and the reader's buffer 64 KB: the data must stay below this.
constexpr ULONG EX_ATTR_MAX_DATA = 65532;

// The size of the value for length bytes of data.
inline ULONG ExAttrValueSize(ULONG length) { return EX_ATTR_TYPE_AND_LENGTH + length; }
// Writes the value for length bytes of data (below EX_ATTR_MAX_DATA) into value, which holds
// ExAttrValueSize(length) bytes: the type and length words, then the data.
void ExPutAttrValue(BYTE* value, const void* data, ULONG length);
// The data in a value of size bytes, and its length in *length; NULL when the value holds none
// (4 bytes or less). Neither word is looked at.
const BYTE* ExAttrData(const BYTE* value, ULONG size, ULONG* length);

// --- the save record -------------------------------------------------------------------------------

constexpr ULONG EX_SAVE_RECORD_SIZE = 12;
constexpr ULONG EX_NO_MISC_GROUP = 0xFFFFFFFF;

struct ExSaveRecord {
    uint64_t fingerprint; // of the group save data the save wrote
    ULONG miscPosition;   // the misc group's record, or EX_NO_MISC_GROUP
};

// 64-bit FNV-1a of the bytes.
uint64_t ExSaveFingerprint(const void* data, ULONG length);
// Writes the EX_SAVE_RECORD_SIZE bytes.
void ExPutSaveRecord(BYTE* out, const ExSaveRecord& record);
// FALSE when the bytes are no save record (wrong size).
BOOL ExReadSaveRecord(const void* data, ULONG length, ExSaveRecord* out);

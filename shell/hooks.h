#pragma once
// Routines of the folder hooks that other parts of the class library (and the tests, through the
// library's exports) call: the group save data, the two background threads.
#include "shell/ex_vantrel.h"

// The class key of the folder's saved state and its keys.
#define EX_CLASS_KEY "ExVantrel"
enum : ULONG {
    EX_KEY_OLD_GROUPS = 1,  // group save data of the older storage place: read, never written
    EX_KEY_VERSION = 3,     // 0x00010002
    EX_KEY_HIDE_ON_OPEN = 4,
    EX_KEY_MISC_TITLE = 5,
    // The group save data when it does not fit the attribute. Exclusive with the attribute: the
    // one not written at a save is emptied, so a stale copy never hides newer data.
    EX_KEY_LARGE_GROUPS = 6,
};
constexpr ULONG EX_CLASS_VERSION = 0x00010002;
#define EX_ATTR_NAME "VANTREL.CONTENTLIST"
// The attribute value: type word 0xFFFE, 16-bit length, data. The read buffer is 64 KB, so the data
// must stay below 65,532 bytes.
constexpr ULONG EX_ATTR_HEADER = 4;
constexpr ULONG EX_ATTR_MAX_DATA = 65532;

extern "C" {
// The group save data of the folder in a new block of its per-object memory (free it with
// vellFreeMem), or NULL for a folder without groups; *length receives the size. Runs under the
// caller's folder lock.
void* ExCreateGroupSave(ExVantrel* folder, ULONG* length);
// Appends the groups of the save data to the folder's group list.
void ExRestoreGroupSave(ExVantrel* folder, const void* data, ULONG length);

// Fire-and-forget threads with 40,000-byte stacks (the host raises them to its floor).
APIRET ExStartStandardGroups(ExVantrel* folder);
// immediate 0: wait 3000 ms first.
APIRET ExStartPopulate(ExVantrel* folder, ULONG immediate);
}

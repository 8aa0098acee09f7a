#pragma once
// Routines of the folder hooks that other parts of the class library (and the tests, through the
// library's exports) call: the group save data, the two background threads.
#include "shell/ex_vantrel.h"

extern "C" {
// The group save data of the folder (shell/group_save_format.h) in a new block of its per-object
// memory (free it with vellFreeMem), or NULL for a folder without groups; *length receives the
// size. Runs under the caller's folder lock.
void* ExCreateGroupSave(ExVantrel* folder, ULONG* length);
// Appends the groups of the save data to the folder's group list.
void ExRestoreGroupSave(ExVantrel* folder, const void* data, ULONG length);

// The folder's own answers to a drag over it and its drop, outside its Group Views: host objects
// only; dropped ones join the misc group (shell/folder_drop.cpp).
MRESULT ExFolderDragOver(ExVantrel* folder, HWND container, void* dragInfo);
MRESULT ExFolderDrop(ExVantrel* folder, void* dragInfo);

// Fire-and-forget threads with 40,000-byte stacks (the host raises them to its floor).
APIRET ExStartStandardGroups(ExVantrel* folder);
// immediate 0: wait 3000 ms first.
APIRET ExStartPopulate(ExVantrel* folder, ULONG immediate);
}

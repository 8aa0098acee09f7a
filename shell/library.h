#pragma once
// Process-wide state of the class library: written by the library entry when the library is
// attached to a process and freed at detach; read everywhere without a lock.
#include "host/objects/class.h"
#include "host/sys/module.h"
#include "host/ws/types.h"

// Resource ids of the class library.
enum : ULONG {
    EXRES_CLASS = 17925,             // string "Vantrel", the class icon, the frame's menu bar
    EXRES_VIEW_TITLE = 18432,        // "Group View"
    EXRES_GROUP_FORMAT = 18433,      // "Group %lu"
    EXRES_GROUP_HEADING = 18434,     // "Groups"
    EXRES_CONTENTS_HEADING = 18435,  // "Contents"
    EXRES_MISC_TITLE = 18436,        // "Other"
    EXRES_CONTENTS_FORMAT = 18437,   // "Contents of %s"
    EXRES_MINIMIZE_TEXT = 18438,     // "Minimize on ~open"
    EXRES_HIDE_TEXT = 18439,         // "Hide on ~open"
    EXRES_PTR_GROUP = 20480,         // group icon
    EXRES_PTR_SPLIT = 20481,         // split bar's sizing pointer
    EXRES_PTR_TEMPLATE = 20482,      // template pad
    EXRES_PTR_GROUPS_DRAG = 20483,   // drag image of several groups
};

constexpr ULONG EX_STRING_SIZE = 48;

struct ExLibraryState {
    HMODULE module;
    char classTitle[EX_STRING_SIZE];
    char viewTitle[EX_STRING_SIZE];
    char groupTitleFormat[EX_STRING_SIZE];
    char groupHeading[EX_STRING_SIZE];
    char contentsHeading[EX_STRING_SIZE];
    char contentsTitleFormat[EX_STRING_SIZE];
    char miscTitle[EX_STRING_SIZE];
    char hideText[EX_STRING_SIZE];
    char minimizeText[EX_STRING_SIZE];
    HPOINTER groupIcon;
    HPOINTER groupsDragImage;
    HPOINTER splitPointer;
    HPOINTER templatePad;
    LONG cxIcon;
    LONG cyIcon;
    VellSaveImmediateFn saveImmediate;
    VellLockObjectFn lockObject;
    HWND keepAwakeFrame;
    HWND keepAwakeContainer;
};

extern ExLibraryState exLib;

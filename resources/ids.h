#pragma once
// The ids of the class library's resources (resources/menus.txt, strings.txt, the help library's
// panels) and the commands its menus send: one place for the Group View (view/) and the folder's
// own menus (shell/), which both speak of them.
#include "host/types.h"

enum : ULONG {
    EXID_FRAME = 17925,
    EXID_GROUP_PANE = 17920,
    EXID_SPLIT_BAR = 17921,
    EXID_HIDE_ON_OPEN_ITEM = 17942, // menu bar item whose text says what opening does
    EXMENU_GROUP_RECORD = 16896,    // pop-up menus of the group pane
    EXMENU_GROUP_PANE = 16897,
    EXMENU_SELECTED_COPY = 16903, // the "~Selected" pull-down built from the host's menu
    EXMENU_FOLDER_COPY = 16906,   // the "~Folder" pull-down built from the host's menu
};

// Menu items and the commands they send (the menus are resources/menus.txt).
enum : USHORT {
    EXCMD_CREATE_GROUP = 17922,
    EXCMD_DELETE = 17923,
    EXCMD_STANDARD_GROUPS = 17924,
    EXCMD_PRODUCT_INFO = 17927,
    EXCMD_VIEW_CONTENTS = 17928,
    EXCMD_CHANGE_GROUP = 17930,
    EXCMD_COPY_TO = 17931,
    EXCMD_SHADOW_IN = 17932,
    EXCMD_SEPARATOR = 17933,
    EXCMD_NOTHING_SELECTED = 17934,
    EXCMD_ADD_TO = 17935,
    EXCMD_REMOVE_FROM = 17936,
    EXCMD_REFRESH = 17937,
    EXCMD_SELECT_ALL = 17938,
    EXCMD_DESELECT_ALL = 17939,
    EXCMD_RENAME = 17940,
    EXCMD_SORT_GROUPS = 17941,
    EXCMD_SORT_CONTENTS = 17943,
    EXCMD_KEYS_HELP = 603,
};
// Menus and pull-downs by id.
enum : ULONG {
    EXMENU_SELECTED_CONTENTS = 16901, // submenu of 16896
    EXMENU_FOLDER_PULLDOWN = 16898,
    EXMENU_SELECTED_PULLDOWN = 16902,
    EXMENU_NOTHING_SELECTED = 16905,
    EXMENU_VIEW_PULLDOWN = 16908,
};

// What a Group View frame answers to VM_NULL with a nonzero mp1; no other window answers it. The
// folder's pop-up menu code tests for it to recognise menus that belong to a Group View.
constexpr ULONG EX_VIEW_IDENTIFICATION = 0x56475657;

#define EX_HELP_LIBRARY "VANTREL.HLP"
constexpr ULONG EX_HELP_LIBRARY_SIZE = 260;
enum : ULONG {
    EXHELP_CLASS = 17925,
    EXHELP_VIEW_MENU = 16908,
    EXHELP_CONTENTS_PANE = 32776,
    EXHELP_KEYS = 603, // the Help menu's "~Keys help", the panel numbered like the item
};

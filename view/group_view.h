#pragma once
// The Group View: a frame whose left pane (a container, the group pane) lists the folder's groups
// and whose client (a container, the contents pane) shows the members of the displayed group, with
// a split bar between them. Each open view keeps its state (ExViewState) in the frame's extra window
// word; every routine here runs on the view's window thread.
//
// Window ids: frame 17925 (its menu bar comes from resource 17925), group pane 17920, split bar
// 17921, contents pane the host's client id. The displayed group is the group whose record in the
// group pane carries in-use emphasis.
#include "foundation/ex_assert.h"
#include "foundation/ex_guard.h"
#include "host/objects/records.h"
#include "host/ws/draw.h"
#include "host/ws/ws.h"
#include "resources/ids.h"
#include "shell/ex_vantrel.h"
#include "shell/keep_awake.h"

// Private messages of the Group View beside the model's notifications (model/group_model.h).
enum : ULONG {
    EXM_SPLIT_MOVED = 0x1006,   // to the frame: (new split position, signed; 0)
    EXM_PANE_PRESPARAM = 0x100C, // to the frame: (id of the pane whose presentation changed; 0)
    EXM_FILL = 0x1100,          // to the frame: (the Group to show in the contents pane; 0)
    EXM_MENU_ENDED = 0x1101,    // to the frame: as VM_MENUEND (menu id; menu window)
    EXM_CANCEL_FILL = 0x1102,   // to the frame, posted: stops a fill in progress when it is seen
    EXM_INTRODUCE = 0x1103,     // to the frame, posted after the first open of a profile: the product box
    EXM_PANE_GUARD_OFF = 0x1000, // to a pane: source-emphasis requests are applied again
    EXM_PANE_GUARD_ON = 0x1001,  // to a pane: source-emphasis requests alone are ignored
};

// The 96-character buffer of the contents pane's title.
constexpr ULONG EX_CONTENTS_TITLE_SIZE = 96;

// One per open Group View, zero-filled at creation, from the folder's per-object memory.
struct ExViewState {
    ExVantrel* folder;
    HWND groupPane;
    HWND contentsPane;
    HWND groupPaneMenu;       // pop-up menu 16897, or 0
    HWND groupRecordMenu;     // pop-up menu 16896, or 0
    ULONG contentsSourceEmphasis; // 1 while the contents pane shows source emphasis
    VellRecordCore* menuRecord;   // the group record the last group menu was built for
    VellRecordCore* dragAfterRecord;
    VellRecordCore* contentsDragAfterRecord;
    LONG splitPosition; // x of the split bar in frame coordinates; 0 = not set (default proportions)
    HWND pulldownCopy;
    BOOL fillSelectedPending;
    BOOL fillFolderPending;
    HWND lastFocusedPane;
    HWND pulldownToRefill;
    char contentsTitle[EX_CONTENTS_TITLE_SIZE];
    ULONG busyCount; // contents fills in progress; the frame shows the wait pointer while above 0
};

// One group record of the group pane: the container's small record and 52 bytes of ours.
struct ExGroupRecord {
    VellRecordCore core;
    Group* group;
    char title[EX_TITLE_SIZE]; // the record's text: a copy of the group's title
};
constexpr ULONG EX_GROUP_RECORD_EXTRA = sizeof(ExGroupRecord) - sizeof(VellRecordCore);

// Process-wide values, written by ExOpenVantrel on the shell's window thread.
struct ExViewGlobals {
    VellWndProc containerProc;     // the host container class's procedure
    VellWndProc menuProc;          // the host menu class's procedure
    VellWndProc frameClassProc;    // the host frame class's procedure
    ULONG frameClassDataSize;      // its window data size: the offset of our extra word
    VellWndProc previousFrameProc; // the procedure the Group View frame procedure replaced
    ULONG attributeMask;           // the folder's contents-view attributes the contents pane takes
};
extern ExViewGlobals exView;

extern "C" {
// Opens a Group View of the folder: the frame, or 0 when the view could not be made.
HWND ExOpenVantrel(ExVantrel* folder);
BOOL ExOpeningView(ExVantrel* folder, HWND frame, ULONG view, const char* title);
BOOL ExClosingView(ExVantrel* folder, HWND frame);
// The product-information box (also the first-open box of a new profile).
void ExProductInformation();
}

// --- frame (view/frame.cpp, view/layout.cpp) ---------------------------------------------------------
MRESULT ExGroupViewFrameProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2);
// The view state of a frame, NULL once the view is being torn down.
ExViewState* ExViewStateOf(HWND frame);
MRESULT ExFormatFrame(HWND frame, ExViewState* view, MPARAM mp1, MPARAM mp2);
MRESULT ExCalcFrameRect(HWND frame, ExViewState* view, MPARAM mp1, MPARAM mp2);
// The contents pane's window attributes for the folder: its contents-view attributes within the
// mask, with the fixed title, background and target-emphasis attributes.
ULONG ExContentsPaneAttributes(ExVantrel* folder);

// --- split bar (view/split_bar.cpp) ------------------------------------------------------------------
MRESULT ExSplitBarProc(HWND bar, ULONG msg, MPARAM mp1, MPARAM mp2);
// The x (frame coordinates) a pointer at bar-relative x may put the bar at.
LONG ExClampSplit(HWND bar, LONG x);

// --- profile (view/profile.cpp) ----------------------------------------------------------------------
// "<name>:<handle in upper-case hex>" for the folder.
void ExViewSettingKey(ExVantrel* folder, const char* name, char* key, ULONG size);
// Moves the settings kept under bare names to the folder's own keys, deletes the obsolete ones.
void ExMigrateProfile(ExVantrel* folder);
BOOL ExReadSplitPosition(ExVantrel* folder, LONG* position);
BOOL ExWriteSplitPosition(ExVantrel* folder, LONG position);

// --- split position (view/split_position.cpp) --------------------------------------------------------
// The stored split position (4 bytes, little-endian): FALSE for another size or a value the bar
// never writes (outside 0..32767); 0 means not set.
BOOL ExDecodeSplitPosition(const BYTE* bytes, ULONG size, LONG* position);
// The split the layout uses in a frame of that width: 0 (default proportions) for 0 or a frame
// too narrow for the bar's bounds, otherwise the split within the bounds a drag of the bar has
// (minPane from either edge, ExClampSplit). The stored split stays as it is, so the panes come back
// when the frame is made wide again.
LONG ExUsableSplit(LONG frameWidth, LONG split, LONG minPane);
// The frame's client record shared out: the group pane from the left to the split, the 3-pixel bar,
// the contents pane to the right edge; unset (0), the contents pane takes two thirds. The split is
// first brought within the bar's bounds (ExUsableSplit).
void ExSplitClient(const VellSwp& client, LONG split, LONG frameWidth, LONG minPane, VellSwp* groups, VellSwp* bar,
                   VellSwp* contents);
// The left edge of the contents pane within a client rectangle from xLeft to xRight.
LONG ExSplitClientLeft(LONG xLeft, LONG xRight, LONG split, LONG frameWidth, LONG minPane);
// The narrowest a pane may become: the margin the split bar keeps from the frame's edges.
LONG ExMinPaneWidth();
extern const char* const EX_PROFILE_APP;

// --- records (view/group_records.cpp, view/contents.cpp) ---------------------------------------------
ExGroupRecord* ExFindGroupRecord(HWND groupPane, Group* group);
// The group whose record has in-use emphasis, or NULL.
Group* ExDisplayedGroup(HWND groupPane);
ULONG ExAddGroupRecord(ExVantrel* folder, HWND groupPane, Group* group, Group* after);
MRESULT ExRemoveGroupRecord(ExVantrel* folder, HWND groupPane, Group* group);
MRESULT ExMoveGroupRecord(ExVantrel* folder, HWND groupPane, Group* group, Group* after);
MRESULT ExRenameGroupRecord(ExVantrel* folder, HWND groupPane, Group* group);
void ExEditGroupTitle(ExVantrel* folder, HWND groupPane, Group* group);
MRESULT ExInsertContentsRecord(ExVantrel* folder, HWND groupPane, HWND contentsPane, VellObject* object,
                               Group* group);
// The same for several objects of the group at once, in their order, at the end: one insertion
// into the pane. Returns how many went in.
ULONG ExInsertContentsRecords(ExVantrel* folder, HWND groupPane, HWND contentsPane, VellObject* const* objects,
                              ULONG count, Group* group);
MRESULT ExRemoveContentsRecord(ExVantrel* folder, HWND groupPane, HWND contentsPane, VellObject* object,
                               Group* group);
MRESULT ExMoveContentsRecord(ExVantrel* folder, HWND contentsPane, Group* group, VellObject* object);
void ExSetContentsTitle(ExViewState* view, const char* title);
// Each line feed becomes a space, each carriage return goes.
void ExFlattenLineBreaks(char* text);
void ExFillContents(ExVantrel* folder, HWND frame, HWND groupPane, HWND contentsPane, Group* group,
                    ExViewState* view);

// --- emphasis and the panes' procedure (view/emphasis.cpp) -------------------------------------------
void ExGroupSourceEmphasis(HWND frame, VellRecordCore* record, BOOL on);
void ExContentsSourceEmphasis(HWND frame, BOOL selectedOnly, BOOL on);
MRESULT ExPaneProc(HWND pane, ULONG msg, MPARAM mp1, MPARAM mp2);

// --- notifications (view/refresh.cpp, view/controls.cpp) ---------------------------------------------
MRESULT ExApplyNotification(HWND frame, ExViewState* view, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT VantrelGroupControl(HWND frame, ExViewState* view, USHORT code, MPARAM data);
MRESULT VantrelContentsControl(HWND frame, ExViewState* view, USHORT code, MPARAM data);

// --- commands and menus (view/commands.cpp, view/menus.cpp, view/pulldowns.cpp) ------------------
// Carries out one command of the frame (id: the low short of VM_COMMAND's mp1; mp2 as it came).
MRESULT VantrelCommand(HWND frame, ExViewState* view, USHORT id, MPARAM mp2);
// Gives the menu its id, makes it a plain menu and sets its owner.
void ExSetUpMenu(HWND menu, HWND owner, ULONG id);
// The library's menu template id (fromResources) or an empty menu, never shown until popped up.
HWND ExCreateMenu(HWND owner, ULONG id, BOOL fromResources);
HWND ExEmptyMenu(HWND menu);
// A copy of source (submenus copied too), without the items whose ids are in exclude (ended by 0),
// into reuse when given.
HWND ExCopyMenu(HWND source, HWND owner, ULONG id, const USHORT* exclude, HWND reuse);
MRESULT ExCopiedMenuProc(HWND menu, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ExHiddenPopupProc(HWND menu, ULONG msg, MPARAM mp1, MPARAM mp2);
// Puts ExHiddenPopupProc on a menu (the host's pop-up while it is copied), keeping its procedure.
void ExHidePopup(HWND menu);
// Takes out separators at the top, after another separator or at the end, and the separator 65535.
BOOL ExTidyMenuSeparators(HWND menu);
// Group menu 16896 (for a record) or 16897 (without), popped up when popUp is TRUE: at the pointer,
// or beside the focused record when the keyboard asked for it.
HWND ExBuildGroupMenu(ExVantrel* folder, ULONG id, HWND owner, HWND groupPane, HWND contentsPane,
                      VellRecordCore* record, BOOL popUp);
void ExPreparePulldown(HWND frame, ExViewState* view, HWND bar, ULONG position);
// TRUE when the view handled the menu's initialisation.
BOOL ExInitMenu(HWND frame, ExViewState* view, HWND menu, ULONG id);

// --- drag and drop (view/group_drag.cpp, view/contents_drop.cpp) -----------------------------------
// The private drag type of groups: one item per group record, the record as the item's id.
#define EX_GROUP_DRAG_TYPE "EXT_GROUP"
#define EX_GROUP_DRAG_RMF "<EXM_GROUP,EXF_GROUP>"
struct VellDragInfo;
struct VellCnrDragInfo;
BOOL ExIsGroupDrag(VellDragInfo* info);
// TRUE for an ordered position that leaves the order as it is: before the first record when the
// first dragged record is first already, after the first dragged record or after the one before it.
BOOL ExIsOrderedPositionRefused(HWND pane, VellRecordCore* firstDragged, VellRecordCore* after);
MRESULT ExGroupTitleEdited(ExViewState* view, VellCnrEditData* edit);
void ExGroupContextMenu(HWND frame, ExViewState* view, VellRecordCore* record);
void ExDragGroups(HWND frame, ExViewState* view, VellRecordCore* record);
MRESULT ExGroupDragAfter(ExViewState* view, const VellCnrDragInfo* n);
MRESULT ExGroupDragOver(ExViewState* view, const VellCnrDragInfo* n);
// Carries out a drop on the group pane or (through the folder's drop method) on the contents pane:
// VDRR_COMPLETED, or -1 when a memory fault ended it.
LONG ExContentsDrop(ExVantrel* folder, HWND contentsPane, VellDragInfo* info, VellRecordCore* targetRecord,
                    VellRecordCore* displayedRecord);

// --- owner drawing on older hosts (view/owner_draw.cpp) ----------------------------------------------
BOOL ExDrawContentsItem(HWND contentsPane, VellOwnerItem* item);
// TRUE on hosts older than 20.10, whose contents pane may be owner-drawn.
BOOL ExHostNeedsOwnerDraw();

#pragma once
// The container control (class VC_CONTAINER): an ordered set of records shown as icons or names,
// with emphasis, direct editing of titles, owner drawing and drag and drop. Every operation is a
// message to the container (so a subclass procedure can intercept any of them); what happens is
// reported to the owner as VM_CONTROL notifications (low short of mp1 = the container's id, high
// short = a VCN_* code, mp2 = the data named below). Messages 0x0300-0x03FF.
//
// Records. A record starts with a VellRecordCore header; the bytes after it are the caller's.
// Records come from VCM_ALLOCRECORD (the container owns and frees them) or from elsewhere: the host
// shell's object records (VellQueryObjectRecord, host/objects/records.h) are made once per object
// and may stand in several containers at once. Emphasis is kept per container; the header's
// flRecordAttr shows a record's emphasis in the container that allocated it (for a shared record,
// VCM_QUERYRECORDINFO fills it for the container asked). A record is in a container at most once.
#include "host/ws/types.h"

// --- Records ---------------------------------------------------------------------------------------

struct VellRecordCore {
    ULONG cb;                   // size of this header; VCM_ALLOCRECORD sets it
    ULONG flRecordAttr;         // VCRA_* emphasis (see above)
    VellPoint ptlIcon;          // position in the icon view, as the container last laid it out
    VellRecordCore* preccNextRecord; // next record: of the chain VCM_ALLOCRECORD returns, then of
                                     // the allocating container's item order (NULL = last)
    const char* pszIcon;        // the record's text (title); the caller's memory, never copied
    HPOINTER hptrIcon;          // icon (0 = none)
};

// Emphasis kinds (flRecordAttr, VCM_SETRECORDEMPHASIS, VCM_QUERYRECORDEMPHASIS, VCN_EMPHASIS).
enum : ULONG {
    VCRA_SELECTED = 0x0001,
    VCRA_TARGET = 0x0002,   // drop-on target of a drag over the record (drawn, never notified)
    VCRA_CURSORED = 0x0004,
    VCRA_INUSE = 0x0008,    // drawn as a tinted, hatched background
    VCRA_SOURCE = 0x4000,   // drawn as a dotted outline; on the container as a whole with no record
};

// Markers for record positions (VCM_INSERTRECORD's order, VCM_QUERYRECORD, ordered drag positions).
#define VCMA_FIRST (reinterpret_cast<VellRecordCore*>(uintptr_t(1)))
#define VCMA_END (reinterpret_cast<VellRecordCore*>(uintptr_t(2)))

// Where VCM_QUERYRECORD looks (low short of mp2); the high short is VCMA_ITEMORDER.
enum : USHORT {
    VCMA_QFIRST = 1, // mp1 ignored
    VCMA_QLAST = 2,  // mp1 ignored
    VCMA_QNEXT = 3,  // after the record in mp1
    VCMA_QPREV = 4,  // before the record in mp1
    VCMA_ITEMORDER = 1,
};

// VCM_REMOVERECORD and VCM_INVALIDATERECORD flags (high short of mp2).
enum : USHORT {
    VCMA_FREE = 0x0001,         // remove: free the records too (only records this container owns)
    VCMA_INVALIDATE = 0x0002,   // remove: redraw now
    VCMA_REPOSITION = 0x0004,   // invalidate: lay the records out again (text or icon changed size)
    VCMA_NOREPOSITION = 0x0008, // invalidate: redraw only
    VCMA_TEXTCHANGED = 0x0010,  // invalidate: the text changed (implies a re-layout)
};

// z-order of inserted records (VellRecordInsert::zOrder).
enum : ULONG {
    VCMA_TOP = 1,
    VCMA_BOTTOM = 2,
};

struct VellRecordInsert {
    ULONG cb;                     // sizeof(VellRecordInsert)
    VellRecordCore* pRecordOrder; // VCMA_END, VCMA_FIRST, or the record to insert after
    VellRecordCore* pRecordParent; // must be NULL: records have no parents here
    ULONG zOrder;                 // VCMA_TOP or VCMA_BOTTOM
    ULONG cRecordsInsert;         // records to insert: the first one and the ones it links to
    BOOL fInvalidateRecord;       // TRUE: redraw now; FALSE: the caller invalidates later
    // NULL: the records are the chain from mp1. Else the cRecordsInsert records, in this order, and
    // mp1 is ignored: for records whose links are not the caller's to set (the host's object
    // records, shared by every container that shows their object).
    VellRecordCore* const* papRecords = nullptr;
};

// VCM_REMOVERECORDS: many records out of a container as one change.
struct VellRecordRemove {
    ULONG cb;                          // sizeof(VellRecordRemove)
    VellRecordCore* const* papRecords; // the records to remove, in any order; NULL = every record
    ULONG cRecords;                    // how many papRecords holds (no limit; ignored when NULL)
    ULONG fRemoveRecord;               // VCMA_FREE: free them too (all must be this container's
                                       // own); VCMA_INVALIDATE: redraw now (always so here)
};

// Compares two records for VCM_SORTRECORD: negative, 0 or positive. user: mp2 of the sort.
typedef LONG (*VellRecordCompare)(const VellRecordCore* a, const VellRecordCore* b, void* user);

// --- Container information and attributes ----------------------------------------------------------

// Window attributes (VellCnrInfo::flWindowAttr), set and queried as one word.
enum : ULONG {
    VCV_TEXT = 0x00000001,   // text view: texts only, one column
    VCV_NAME = 0x00000002,   // name view: icon and text side by side, one column
    VCV_ICON = 0x00000004,   // icon view: icons with their texts below, in rows
    VCV_FLOW = 0x00000010,   // with name or text view: the column wraps into further columns;
                             // with icon view: icons fill columns from the top, left to right
    VCV_MINI = 0x00000020,   // mini icons (the system's mini-icon size) in every view
    VCA_DRAWICON = 0x00000040, // records show their icon (the bitmap-drawing bit; default on)
    VCA_CONTAINERTITLE = 0x00000200,
    VCA_TITLESEPARATOR = 0x00000400,
    VCA_TITLEREADONLY = 0x00000800, // the title cannot be edited directly
    VCA_OWNERDRAW = 0x00001000,     // the owner is asked to draw each record's text and icon
    VCA_OWNERPAINTBACKGROUND = 0x00002000, // VCM_PAINTBACKGROUND asks the container's procedure
    VCA_MIXEDTARGETEMPH = 0x00004000,      // drag targets: on records and between them
    VCA_ORDEREDTARGETEMPH = 0x00008000,    // drag targets: only between records
};

// What VCM_SETCNRINFO changes (mp2).
enum : ULONG {
    VCMA_CNRTITLE = 0x0001,
    VCMA_FLWINDOWATTR = 0x0002,
};

struct VellCnrInfo {
    ULONG cb;                // sizeof(VellCnrInfo)
    const char* pszCnrTitle; // the container title; copied by VCM_SETCNRINFO
    ULONG flWindowAttr;      // VCV_* and VCA_*
    ULONG cRecords;          // query only: records in the container
};

// Container window styles (low 16 bits of the window style).
enum : ULONG {
    VCCS_SINGLESEL = 0x0001,   // at most one selected record (the default)
    VCCS_EXTENDEDSEL = 0x0002, // Ctrl and Shift with mouse and keys extend the selection
    VCCS_MULTIPLESEL = 0x0004, // each click toggles a record's selection
    VCCS_AUTOPOSITION = 0x0010, // icon view positions are the container's (always so here)
    VCCS_VERIFYPOINTERS = 0x0020, // records named in messages are checked (always so here)
    VCCS_MINIRECORDCORE = 0x0040, // records are the small VellRecordCore form (the only form here)
};

// The direct-edit field: a child entry field with this id while editing is open.
constexpr ULONG VCID_EDIT = 32762;

// Edit data: VCM_OPENEDIT's argument and the data of the edit notifications.
struct VellCnrEditData {
    ULONG cb;               // sizeof(VellCnrEditData)
    HWND hwndCnr;
    VellRecordCore* pRecord; // the record whose text is edited (NULL: the container title)
    void* pFieldInfo;       // the column; always NULL (no details view)
    char** ppszText;        // where the new text goes: NULL = the record's own pszIcon
    ULONG cbText;           // VCN_REALLOCPSZ: size of the new text with its zero byte
    ULONG id;               // VCID_EDIT for the record title (the caller's id is kept for its own use)
};

// --- Messages to the container ----------------------------------------------------------------------
enum : ULONG {
    // Allocates records. mp1: extra bytes after the header of each; mp2: how many. Result: the first
    // record, zero-filled, cb set, linked through preccNextRecord; NULL for a count of 0.
    VCM_ALLOCRECORD = 0x0300,
    // Frees records this container allocated and that are in no container. mp1: VellRecordCore**
    // array; mp2: count. Result: TRUE; FALSE (nothing freed) when one does not qualify.
    VCM_FREERECORD = 0x0301,
    // Inserts records. mp1: the first record (the others follow its preccNextRecord links); mp2:
    // const VellRecordInsert*. Result: records in the container afterwards; 0 when refused (a
    // record already in it or twice in the chain, a parent given, an order record not in it).
    // However many records, they go in as one change: one layout and one repaint of the view.
    VCM_INSERTRECORD = 0x0302,
    // Removes records. mp1: VellRecordCore** array (NULL with count 0 = all records); mp2: low short
    // = count, high short = VCMA_FREE, VCMA_INVALIDATE. Result: records left; -1 (as MRESULT) when a
    // record is not in the container (nothing removed).
    VCM_REMOVERECORD = 0x0303,
    // A record by item order. mp1: the record for VCMA_QNEXT / VCMA_QPREV; mp2: VellMpFromShorts(
    // VCMA_Q*, VCMA_ITEMORDER). Result: the record, or NULL (none, or mp1 not in the container).
    VCM_QUERYRECORD = 0x0304,
    // The next record with emphasis. mp1: VCMA_FIRST to search from the start, else the record to
    // search after; mp2: VCRA_* (every bit must be set). Result: the record, or NULL.
    VCM_QUERYRECORDEMPHASIS = 0x0305,
    // Fills the records' flRecordAttr and ptlIcon as this container has them. mp1: VellRecordCore**
    // array; mp2: count. Result: TRUE; FALSE when a record is not in this container.
    VCM_QUERYRECORDINFO = 0x0306,
    // Sets or clears emphasis. mp1: the record, NULL for the container as a whole (VCRA_SOURCE);
    // mp2: VellMpFromShorts(TRUE set / FALSE clear, VCRA_* bits). Notifies VCN_EMPHASIS for the
    // bits that changed (not for VCRA_SOURCE and VCRA_TARGET). Result: TRUE; FALSE for a record not
    // in the container.
    VCM_SETRECORDEMPHASIS = 0x0307,
    // Redraws records after the caller changed them. mp1: VellRecordCore** array (NULL with count
    // 0 = all); mp2: low short = count, high short = VCMA_REPOSITION / VCMA_NOREPOSITION /
    // VCMA_TEXTCHANGED. Result: TRUE; FALSE when a record is not in the container.
    VCM_INVALIDATERECORD = 0x0308,
    // Lays out every record again (icon positions in item order). mp1, mp2: 0. Result: TRUE.
    VCM_ARRANGE = 0x0309,
    // Sorts the item order. mp1: VellRecordCompare; mp2: its user argument. Stable. Result: TRUE.
    VCM_SORTRECORD = 0x030A,
    // Sets container information. mp1: const VellCnrInfo*; mp2: VCMA_CNRTITLE / VCMA_FLWINDOWATTR.
    // Result: TRUE.
    VCM_SETCNRINFO = 0x030B,
    // Copies container information. mp1: VellCnrInfo*; mp2: its size. Result: bytes copied.
    VCM_QUERYCNRINFO = 0x030C,
    // Opens direct editing of a record's text. mp1: const VellCnrEditData* (record required); mp2:
    // 0. Creates the edit field (VCID_EDIT) over the record's text holding it, gives it the focus and
    // notifies VCN_BEGINEDIT. Result: TRUE; FALSE when the record is not in the container or no
    // entry field class is available.
    VCM_OPENEDIT = 0x030D,
    // Ends direct editing, keeping the edited text: VCN_REALLOCPSZ (the owner answers TRUE after
    // making *ppszText cbText bytes large, and the container then copies the text there; FALSE
    // stores nothing), VCN_ENDEDIT, and the edit field goes. Enter in the field does the same; Esc
    // ends without VCN_REALLOCPSZ. mp1, mp2: 0. Result: TRUE; FALSE when no editing is open.
    VCM_CLOSEEDIT = 0x030E,
    // The rectangle of a record in container window coordinates. mp1: VellRect* (out); mp2: the
    // record. Result: TRUE; FALSE when the record is not in the container or not laid out.
    VCM_QUERYRECORDRECT = 0x030F,
    // The record at a point. mp1: VellMpFromPoint(x, y) in container window coordinates; mp2: 0.
    // Result: the record, or NULL over the background.
    VCM_QUERYRECORDFROMPOINT = 0x0310,
    // The owner-painted background, sent to the container itself (its procedure chain) before the
    // records are drawn, when it has VCA_OWNERPAINTBACKGROUND. mp1: const VellOwnerBackground*;
    // mp2: 0. Result: TRUE when painted; FALSE (the default) lets the container paint it.
    VCM_PAINTBACKGROUND = 0x0311,
    // Removes many records as one change: the view lays out and repaints once, a screen reader is
    // told once, and a caller's walk by VCMA_QNEXT from a record that stays goes on where it was.
    // mp1: const VellRecordRemove*; mp2: 0. A record named twice is removed once. Result: records
    // left; -1 (as MRESULT) when refused, nothing removed (a record is not in the container or is
    // null, VCMA_FREE with a record another container allocated, or cb too small).
    VCM_REMOVERECORDS = 0x0312,
    // Copies the records in item order. mp1: VellRecordCore** (out), room for mp2 records (NULL
    // with 0 asks only the count). Result: records in the container; the first min(that, mp2) are
    // copied.
    VCM_QUERYRECORDS = 0x0313,
};

struct VellOwnerBackground {
    HWND hwnd;             // the container
    HPS hps;               // to paint with (valid during the call)
    VellRect rclBackground; // the area to paint, in container window coordinates
    ULONG idWindow;        // the container's id
};

// --- Notifications to the owner (high short of mp1 of VM_CONTROL) -------------------------------------
enum : USHORT {
    VCN_EMPHASIS = 1,    // mp2: const VellNotifyRecordEmphasis*
    VCN_ENTER = 2,       // mp2: const VellNotifyRecordEnter* (double click or Enter)
    VCN_CONTEXTMENU = 3, // mp2: the record under the pointer (or the cursored one from the keyboard),
                         // NULL over the background
    VCN_INITDRAG = 4,    // mp2: const VellCnrDragInit*: a drag starts; the owner calls VellDrag
    VCN_DRAGOVER = 5,    // mp2: const VellCnrDragInfo*; answer VellMrFromDragOver(...)
    VCN_DRAGLEAVE = 6,   // mp2: const VellCnrDragInfo*
    VCN_DROP = 7,        // mp2: const VellCnrDragInfo*; answer a VDRR_* result
    VCN_DRAGAFTER = 8,   // mp2: const VellCnrDragInfo* whose pRecord is the record after which the
                         // drop would go, or VCMA_FIRST before the first; answer as VCN_DRAGOVER
    VCN_BEGINEDIT = 9,   // mp2: const VellCnrEditData*
    VCN_REALLOCPSZ = 10, // mp2: VellCnrEditData* (cbText: the new size); answer TRUE to store it
    VCN_ENDEDIT = 11,    // mp2: const VellCnrEditData*
    VCN_HELP = 12,       // mp2: the cursored record, or NULL
    VCN_SETFOCUS = 13,   // mp2: 0; the container gained the focus
    VCN_QUERYDESCRIPTION = 14, // mp2: VellCnrDescription*: what a screen reader should say of a
                               // record beyond its text; answer TRUE after writing pszText (the
                               // container adds its own: "open" for in-use emphasis, "shadow of ..."
                               // for a shadow's record), FALSE for the container's own alone
};

// VCN_QUERYDESCRIPTION: the owner writes at most cbText bytes, with the zero, to pszText.
struct VellCnrDescription {
    HWND hwndCnr;
    VellRecordCore* pRecord;
    char* pszText; // empty on the way in
    ULONG cbText;
};

struct VellNotifyRecordEmphasis {
    HWND hwndCnr;
    VellRecordCore* pRecord;
    ULONG fEmphasisMask; // the VCRA_* bits that changed; the record's state says which way
};

struct VellNotifyRecordEnter {
    HWND hwndCnr;
    ULONG fKey;              // TRUE from the keyboard
    VellRecordCore* pRecord; // NULL over the background
};

struct VellCnrDragInit {
    HWND hwndCnr;
    VellRecordCore* pRecord; // the record the drag starts on
    LONG x, y;               // pointer position, container window coordinates
};

struct VellDragInfo; // host/ws/dragdrop.h
struct VellCnrDragInfo {
    VellDragInfo* pDragInfo;
    VellRecordCore* pRecord; // under the pointer (NULL = background); see VCN_DRAGAFTER
};

// Owner drawing (VM_DRAWITEM to the owner with mp2 = VellOwnerItem*, when the container has
// VCA_OWNERDRAW): once for the text and once for the icon of each record drawn. Answer TRUE when
// the owner drew the part, FALSE to let the container draw it.
enum : ULONG {
    VCMA_TEXT = 1,
    VCMA_ICON = 2,
};
struct VellCnrDrawItemInfo {
    VellRecordCore* pRecord;
    void* pFieldInfo; // the column; always NULL (no details view)
};
struct VellOwnerItem {
    HWND hwnd;        // the container
    HPS hps;          // to draw with (valid during the call)
    ULONG fsState;    // the record's VCRA_* emphasis in this container
    ULONG fsAttribute; // 0
    VellRect rclItem; // the part's rectangle, container window coordinates
    ULONG idItem;     // VCMA_TEXT or VCMA_ICON
    VellCnrDrawItemInfo* hItem;
};

#pragma once
// Drag and drop. A drag is described by drag information: the source window, the operation the
// user chose and one item per dragged thing. Each item says what it is (type), how it can be
// rendered ("<mechanism,format>" pairs, e.g. "<DRM_OBJECT,DRF_OBJECT>"), names and flags. Texts
// travel as string handles. The source starts the drag with VellDrag, which returns when the drag
// ends; meanwhile the windows under the pointer get VDM_DRAGOVER / VDM_DRAGLEAVE and the one it is
// released over VDM_DROP. Messages 0x0400-0x04FF.
//
// The operation follows the keys held: none = VDO_DEFAULT, Shift = VDO_MOVE, Ctrl = VDO_COPY,
// Ctrl+Shift = VDO_LINK. VDO_CREATE comes from template sources, VDO_UNKNOWN from other programs
// whose drag offers nothing we can name.
//
// Drags with other programs: files dragged in arrive as items rendered "<DRM_OBJECT,DRF_OBJECT>",
// one per file, each carrying the record of the file's host object (host/ws/container.h). Items
// rendered as host objects that leave this program go as text/uri-list of the objects' paths.
#include "host/ws/types.h"

typedef uintptr_t HSTR; // string handle, 0 = none

// The rendering of host objects: the item's ulItemID is the object's record (VellQueryRecordObject
// names the object). Files from other programs arrive with the type VDRT_FILE.
#define VDRM_OBJECT "DRM_OBJECT"
#define VDRF_OBJECT "DRF_OBJECT"
#define VDRMF_OBJECT "<DRM_OBJECT,DRF_OBJECT>"
#define VDRT_FILE "File"

// Operations (VellDragInfo::usOperation).
enum : USHORT {
    VDO_DEFAULT = 0xBFFE,
    VDO_UNKNOWN = 0xBFFF,
    VDO_COPY = 0x0010,
    VDO_LINK = 0x0018,
    VDO_MOVE = 0x0020,
    VDO_CREATE = 0x0040,
};

// Operations an item supports (VellDragItem::fsSupportedOps).
enum : USHORT {
    VDO_COPYABLE = 0x0001,
    VDO_MOVEABLE = 0x0002,
    VDO_LINKABLE = 0x0004,
    VDO_CREATEABLE = 0x0008,
};

// Drop indicators: the first half of a drag-over answer.
enum : USHORT {
    VDOR_NODROP = 0,    // not here, not now (try moving on)
    VDOR_DROP = 1,      // a drop here would be taken
    VDOR_NODROPOP = 2,  // not with this operation (another might do)
    VDOR_NEVERDROP = 3, // never: no further VDM_DRAGOVER while the pointer stays over this window
};

// Results of a drop (the answer to VDM_DROP and of the container's VCN_DROP).
enum : ULONG {
    VDRR_NONE = 0,      // nobody took the drop
    VDRR_ERROR = 1,     // the target took it and failed
    VDRR_COMPLETED = 2, // done
};

// A drag-over answer: indicator and the operation the target would carry out.
constexpr MRESULT VellMrFromDragOver(USHORT indicator, USHORT operation) {
    return MRESULT(indicator) | (MRESULT(operation) << 16);
}

struct VellDragItem {
    HWND hwndItem;          // the window the item comes from (a container for records)
    uintptr_t ulItemID;     // the source's own id of the item (a container's record)
    HSTR hstrType;          // the type, e.g. "EXT_GROUP"
    HSTR hstrRMF;           // rendering mechanisms and formats, "<MECH,FMT>" pairs
    HSTR hstrContainerName; // where the item lives (a directory for files)
    HSTR hstrSourceName;    // its name there
    HSTR hstrTargetName;    // a suggested name at the target
    LONG cxOffset, cyOffset; // the item's image offset from the pointer
    USHORT fsControl;       // VDC_* flags
    USHORT fsSupportedOps;  // VDO_*ABLE
};

enum : USHORT {
    VDC_OPEN = 0x0001,     // the item is open
    VDC_REF = 0x0002,      // a reference to another item
    VDC_GROUP = 0x0004,    // a group of items
    VDC_CONTAINER = 0x0008, // a container of further items (a folder)
};

struct VellDragInfo {
    ULONG cbDraginfo;     // size of this record with its items
    ULONG cbDragitem;     // sizeof(VellDragItem)
    USHORT usOperation;   // VDO_*: what the user asks for now
    HWND hwndSource;      // the window that started the drag (0 for other programs)
    LONG xDrop, yDrop;    // pointer position, screen coordinates
    ULONG cditem;         // number of items
    VellDragItem* items;  // cditem items (use the calls below)
};

// Allocates drag information with cditem zero-filled items (cditem 1..65535); NULL otherwise.
VellDragInfo* VellAllocDragInfo(ULONG cditem);
// Frees it. FALSE for NULL or information this process did not allocate (or freed already).
BOOL VellFreeDragInfo(VellDragInfo* info);
// The item at index, or NULL outside 0..cditem-1.
VellDragItem* VellQueryDragItemPtr(VellDragInfo* info, ULONG index);
ULONG VellQueryDragItemCount(const VellDragInfo* info);
// Copies an item into the information. FALSE for a bad index.
BOOL VellSetDragItem(VellDragInfo* info, const VellDragItem* item, ULONG index);

// String handles: a copy of the text, until deleted. NULL text gives 0.
HSTR VellCreateStrHandle(const char* text);
BOOL VellDeleteStrHandle(HSTR hstr);
// Copies the text (cut to size, always terminated); returns its full length (0 for 0 or unknown).
ULONG VellQueryStrHandle(HSTR hstr, ULONG size, char* buffer);
// Deletes every string handle of every item (what a drop target does when it is done).
BOOL VellDeleteDragInfoStrHandles(VellDragInfo* info);

// Type and rendering checks. type: one type, or several separated by commas (any matches).
BOOL VellVerifyType(const VellDragItem* item, const char* type);
// TRUE when the item offers that mechanism with that format; NULL for either matches any. The
// item's rendering string is a list of "<MECH,FMT>" pairs or "(M1,M2)x(F1,F2)" cross products.
BOOL VellVerifyRMF(const VellDragItem* item, const char* mechanism, const char* format);

// The image shown under the pointer during a drag.
enum : ULONG {
    VDRG_ICON = 0x0001,    // hImage is an icon (HPOINTER) drawn at its size
    VDRG_POINTER = 0x0002, // hImage is a pointer shown as the mouse pointer
};
struct VellDragImage {
    ULONG cb;         // sizeof(VellDragImage)
    ULONG fl;         // VDRG_*
    HPOINTER hImage;
    LONG cxOffset, cyOffset; // the image's top left from the pointer's hot spot
};

// Starts a drag from a window and returns when it ends: the window it was dropped on, 0 when it
// was dropped nowhere or cancelled (Esc). On a display Qt's drag runs it; under a scripted drag
// (VellScriptedDrag) the script runs it. The caller frees the information afterwards.
HWND VellDrag(HWND source, VellDragInfo* info, const VellDragImage* images, ULONG cImages);

// --- Messages to drop targets ---------------------------------------------------------------------
enum : ULONG {
    // The pointer moves over the window during a drag. mp1: VellDragInfo* (usOperation current,
    // xDrop/yDrop the pointer); mp2: VellMpFromPoint of the pointer in window coordinates. Result:
    // VellMrFromDragOver(indicator, operation). Default: VDOR_NODROP.
    VDM_DRAGOVER = 0x0400,
    // The pointer left the window, or the drag was cancelled over it. mp1: VellDragInfo*; mp2: 0.
    VDM_DRAGLEAVE = 0x0401,
    // Dropped on the window (after its last VDM_DRAGOVER answered VDOR_DROP). mp1: VellDragInfo*;
    // mp2: as for VDM_DRAGOVER. Result: VDRR_*. The information lives until VellDrag returns.
    VDM_DROP = 0x0402,
};

// --- Scripted drags (tests and other scripted drivers) ------------------------------------------------
// Drags the way the user would: button 1 down at (x0, y0) in from, moved past the drag distance
// (which makes the source start its drag), over to (x1, y1) in to with the VKF_* keys held, and
// released there. Every step goes through the same engine as a drag on a display. Returns the
// window the drag was dropped on (0: no drag started, or no drop taken).
HWND VellScriptedDrag(HWND from, LONG x0, LONG y0, HWND to, LONG x1, LONG y1, ULONG keyFlags);
// The operation the keys choose (VDO_DEFAULT, VDO_MOVE, VDO_COPY, VDO_LINK).
USHORT VellOperationFromKeys(ULONG keyFlags);

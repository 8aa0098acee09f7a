#pragma once
// Windows: classes, creation and destruction, the tree, text, style, position, visibility, window
// words and subclassing. A window belongs to the thread that created it (which must have a message
// queue, host/ws/queue.h). Every call checks its handle: a destroyed window's handle is invalid for
// good (handle numbers are not reused for a long while). A call made from another thread than the
// window's own is carried out on the window's thread, through a synchronous send.
#include "host/ws/types.h"

// Class names of the host's built-in window classes. VC_FRAME is registered by the window system
// itself; the others by the control services that provide them.
#define VC_FRAME "Vell.Frame"
#define VC_STATIC "Vell.Static"
#define VC_BUTTON "Vell.Button"
#define VC_ENTRYFIELD "Vell.EntryField"
#define VC_MENU "Vell.Menu"
#define VC_CONTAINER "Vell.Container"

// Class styles.
enum : ULONG {
    VCS_SIZEREDRAW = 0x00000004, // repaint the whole window when its size changes
    VCS_PUBLIC = 0x00000010,     // a host class other programs may subclass by name
    VCS_SYNCPAINT = 0x02000000,  // paint at once instead of on the next idle
};

// Window styles: the high 16 bits are the host's, the low 16 bits the class's own.
enum : ULONG {
    VWS_VISIBLE = 0x80000000,
    VWS_DISABLED = 0x40000000,
    VWS_CLIPCHILDREN = 0x20000000,
    VWS_CLIPSIBLINGS = 0x10000000,
    VWS_SYNCPAINT = 0x02000000,
    VWS_MINIMIZED = 0x01000000,
    VWS_MAXIMIZED = 0x00800000,
    VWS_ANIMATE = 0x00400000,
    VWS_TABSTOP = 0x00020000,
    VWS_GROUP = 0x00010000,
};

// Registers (or re-registers, replacing procedure, style and size) a class. cbWindowData: bytes of
// extra window words each window of the class gets, zero-filled. FALSE for a NULL name or procedure.
BOOL VellRegisterClass(const char* name, VellWndProc proc, ULONG classStyle, ULONG cbWindowData);

struct VellClassInfo {
    ULONG classStyle;
    VellWndProc proc;
    ULONG cbWindowData;
};
// FALSE (VWSERR_CLASS_NOT_FOUND) when no class has that name.
BOOL VellQueryClassInfo(const char* name, VellClassInfo* info);
// Copies the window's class name (cut to the buffer, always terminated); returns its length.
ULONG VellQueryClassName(HWND hwnd, ULONG size, char* buffer);

// What VM_CREATE's mp2 points to: the arguments of the creation.
struct VellCreateInfo {
    HWND parent;
    HWND owner;
    const char* className;
    const char* text;
    ULONG style;
    LONG x, y, cx, cy;
    ULONG id;
};

// Creates a window of a registered class on the calling thread. parent: a window, HWND_DESKTOP
// (top-level) or HWND_OBJECT (never shown). owner: the window that receives its notifications
// (0 = none). createData is passed on in VM_CREATE's mp1. The new window is on top of its siblings.
// With VWS_VISIBLE it is shown after VM_CREATE. 0 on failure (VellQueryWsError says why).
HWND VellCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x, LONG y,
                      LONG cx, LONG cy, HWND owner, ULONG id, void* createData);
// Destroys the window and all its children: VM_DESTROYING to the window while its children exist,
// then each child destroyed the same way (top of the z-order first), then VM_DESTROY, then the
// handle becomes invalid. FALSE for an invalid handle or a root window. Destroying a window that is
// already being destroyed returns TRUE and does nothing more.
BOOL VellDestroyWindow(HWND hwnd);
// TRUE while the handle names a window (including the two root windows).
BOOL VellIsWindow(HWND hwnd);

// Relations, for VellQueryWindow.
enum : ULONG {
    VQW_PARENT = 1,
    VQW_OWNER = 2,
    VQW_FIRSTCHILD = 3, // top of the children's z-order
    VQW_LASTCHILD = 4,
    VQW_NEXT = 5,  // next sibling below
    VQW_PREV = 6,  // previous sibling above
    VQW_FRAME = 7, // the window itself or its nearest ancestor that is a frame
};
HWND VellQueryWindow(HWND hwnd, ULONG relation);
BOOL VellSetParent(HWND hwnd, HWND newParent);
BOOL VellSetOwner(HWND hwnd, HWND newOwner);
// Children in z-order, top first: copies at most max handles, returns how many children there are.
ULONG VellQueryChildren(HWND parent, HWND* out, ULONG max);
// The first child (z-order, top first) with that id; 0 when none.
HWND VellWindowFromId(HWND parent, ULONG id);
// TRUE when ancestor is hwnd or one of its ancestors.
BOOL VellIsChild(HWND hwnd, HWND ancestor);

// Text through VM_SETTEXT, so subclasses see it; the query reads what the window stored.
BOOL VellSetWindowText(HWND hwnd, const char* text);
// Copies the text (cut to the buffer, always terminated); returns the length copied.
ULONG VellQueryWindowText(HWND hwnd, ULONG size, char* buffer);
ULONG VellQueryWindowTextLength(HWND hwnd);

// Style bits: bits in mask take their values from bits. VWS_VISIBLE and VWS_DISABLED changed this
// way have the effect of VellShowWindow and VellEnableWindow.
BOOL VellSetWindowBits(HWND hwnd, ULONG bits, ULONG mask);
ULONG VellQueryWindowStyle(HWND hwnd);

// Position and size (relative to the parent), visibility, z-order, minimise/maximise/restore, all by
// VSWP_* flags; sends VM_MOVE, VM_SIZE, VM_SHOW as they change. Minimise, maximise and restore
// apply to frames.
BOOL VellSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
// Applies several records (each names its window in hwnd).
BOOL VellSetMultWindowPos(const VellSwp* swps, ULONG count);
// Current position, size and state (fl: VSWP_MINIMIZE / VSWP_MAXIMIZE / VSWP_HIDE as they apply).
BOOL VellQueryWindowPos(HWND hwnd, VellSwp* swp);
// The window's own rectangle: (0, 0, cx, cy).
BOOL VellQueryWindowRect(HWND hwnd, VellRect* rect);
// Converts points from one window's coordinates to another's (HWND_DESKTOP = screen).
BOOL VellMapWindowPoints(HWND from, HWND to, VellPoint* points, ULONG count);

BOOL VellShowWindow(HWND hwnd, BOOL show);
// TRUE when the window has VWS_VISIBLE and so do all its ancestors up to the desktop (children of
// HWND_OBJECT are never visible).
BOOL VellIsWindowVisible(HWND hwnd);
BOOL VellEnableWindow(HWND hwnd, BOOL enable);
BOOL VellIsWindowEnabled(HWND hwnd);
// Turns painting of a visible window off (FALSE) or on again (TRUE, which repaints it).
// VellShowWindow(hwnd, TRUE) also turns it back on.
BOOL VellEnableWindowUpdate(HWND hwnd, BOOL enable);
// Marks an area (NULL = all) for painting; VellUpdateWindow paints what is marked now.
BOOL VellInvalidateRect(HWND hwnd, const VellRect* rect, BOOL includeChildren);
BOOL VellUpdateWindow(HWND hwnd);

// Input focus and mouse capture (process-wide). Setting the focus sends VM_SETFOCUS to the window
// losing it and to the one gaining it (and VM_ACTIVATE when the frame changes). 0 = none.
BOOL VellSetFocus(HWND hwnd);
HWND VellQueryFocus();
// Captured mouse input goes to the capture window whichever window the pointer is over.
BOOL VellSetCapture(HWND hwnd);
HWND VellQueryCapture();

// Window words. index >= 0: byte offset into the class's extra window data (ULONG: 4 bytes,
// USHORT: 2, pointer: sizeof(void*)); or one of these:
enum : LONG {
    VWW_USER = -1,  // the user word, pointer-sized, free for the window's creator
    VWW_ID = -2,    // the window id
    VWW_STYLE = -3, // the style (setting it acts as VellSetWindowBits with a full mask)
};
// Out-of-range offsets fail (FALSE, or 0 with VWSERR_BAD_PARAMETER).
ULONG VellQueryWindowULong(HWND hwnd, LONG index);
BOOL VellSetWindowULong(HWND hwnd, LONG index, ULONG value);
USHORT VellQueryWindowUShort(HWND hwnd, LONG index);
BOOL VellSetWindowUShort(HWND hwnd, LONG index, USHORT value);
void* VellQueryWindowPtr(HWND hwnd, LONG index);
BOOL VellSetWindowPtr(HWND hwnd, LONG index, void* value);

// Subclassing: installs proc as the window's procedure and returns the one it replaces (NULL for an
// invalid handle or proc). The new procedure passes messages on with VellCallProc(old, ...).
VellWndProc VellSubclassWindow(HWND hwnd, VellWndProc proc);
VellWndProc VellQueryWindowProc(HWND hwnd);
// Calls the given procedure for the window on the calling thread (0 for an invalid handle).
MRESULT VellCallProc(VellWndProc proc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The host's default handling of every message, for the end of a procedure chain.
MRESULT VellDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#pragma once
// VellObject: the root class of every object of the shell. Hooks are virtual member functions; a
// subclass calls its parent's hook through the base class (VellFolder::vellInitData()). Every
// non-hook method here is safe from any thread.
//
// Lifetime: one rule for every object, whichever thread holds it.
// - An object's instance lives while something holds it. Holds are counted: the model's tables
//   hold an awake object; a look-up holds what it hands out for the calling thread; a
//   VellObjectRef, each lock (vellLockObject), each use item (a record in a container, an open
//   view, a link) and each registered view frame hold it too.
// - A look-up (VellQueryObject, VellQueryObjects, VellQueryObjectById, VellQueryDesktop,
//   vellQueryContent(s), vellQueryFolder, VellQueryViewObject, and the objects vellCopy and its
//   kind return) holds its object until the calling thread's innermost VellObjectScope ends: the
//   window system opens one around every message it hands to a window procedure, the shell one
//   around every request, the model's own threads one per pass; a thread that opens none keeps
//   them until it ends. A pointer kept beyond that needs a hold of its own (VellObjectRef, a lock,
//   a use item).
// - An object that is destroyed, made dormant or whose file vanished leaves the model's tables at
//   once: from then on no look-up finds it. Its instance is freed when its last hold goes, by the
//   thread that lets go of it (a deleted or dormant one is uninitialised at once; one whose file
//   vanished when its last hold goes, so a view still showing it reads it meanwhile).
// - A lock keeps an object awake too (it is never made dormant); a count alone only keeps its
//   instance. Notifications to views carry handles (titles, records) or a folder its view holds
//   by its open-view item, never a bare pointer to something another thread may free.
#include <string>
#include <utility>

#include "host/objects/class.h"
#include "host/sys/release_scope.h"
#include "host/types.h"

class VellFolder;
class VellObject;
struct VellRecordCore; // host/ws/container.h

// Object style flags (vellQueryStyle).
constexpr ULONG VELL_STYLE_NOCOPY = 0x0001;     // may not be copied
constexpr ULONG VELL_STYLE_NODELETE = 0x0002;   // may not be destroyed by the user
constexpr ULONG VELL_STYLE_NOMOVE = 0x0004;     // may not be moved
constexpr ULONG VELL_STYLE_NOSHADOW = 0x0008;   // no shadows of it
constexpr ULONG VELL_STYLE_NORENAME = 0x0010;   // the title is fixed
constexpr ULONG VELL_STYLE_TEMPLATE = 0x0020;   // a template: creating from it makes a new object
constexpr ULONG VELL_STYLE_NOTVISIBLE = 0x0040; // not shown in folder views

// View ids. 0 asks for the object's default view.
constexpr ULONG VELL_OPEN_DEFAULT = 0;
constexpr ULONG VELL_OPEN_CONTENTS = 1; // a folder's icon view
constexpr ULONG VELL_OPEN_SETTINGS = 2;
constexpr ULONG VELL_OPEN_HELP = 3;
constexpr ULONG VELL_OPEN_RUNNING = 4;  // a program or data file opened in its application
constexpr ULONG VELL_OPEN_TREE = 101;
constexpr ULONG VELL_OPEN_DETAILS = 102;
constexpr ULONG VELL_OPEN_PROMPT = 103; // the "open with parameters" prompt view of programs

// Flag word bits (vellQueryFlags).
constexpr ULONG VELL_FLAG_DORMANT_SAVED = 0x0001; // the object was woken from saved state
constexpr ULONG VELL_FLAG_TEMPLATE_COPY = 0x0002; // made from a template
constexpr ULONG VELL_FLAG_SAVE_PENDING = 0x0008;  // state changed, not yet saved (a save is due)

// Use list. Items are owned by whoever adds them; the object only links them. The list is guarded
// by the host object lock (vellRequestObjectMutexSem) for callers that walk it across calls.
constexpr ULONG VELL_USAGE_OPENVIEW = 1; // the item is followed by a VellViewItem
constexpr ULONG VELL_USAGE_MEMORY = 2;   // the item is followed by a VellMemoryItem
constexpr ULONG VELL_USAGE_RECORD = 3;   // the object has a record in a container window
constexpr ULONG VELL_USAGE_LINK = 4;     // a shadow links to the object

struct VellUseItem {
    ULONG type;        // VELL_USAGE_*
    VellUseItem* next; // kept by the object
};
struct VellViewItem {
    ULONG view;        // view id
    HWND handle;       // the view's frame window
    ULONG viewState;
    HWND container;
    ULONG reserved;
};
// An open-view item as callers allocate it: header then view item.
struct VellViewUseItem {
    VellUseItem use;
    VellViewItem view;
};
// The item vellCnrInsertObject adds (and vellCnrRemoveObject takes away) for each container the
// object's record stands in; the object owns it.
struct VellRecordUseItem {
    VellUseItem use;          // type VELL_USAGE_RECORD
    HWND container;
    VellRecordCore* record;   // the object's record (VellQueryObjectRecord)
};

constexpr ULONG VELL_CONCURRENT_DEFAULT = 0;
constexpr ULONG VELL_CONCURRENT_YES = 1;
constexpr ULONG VELL_CONCURRENT_NO = 2;
// The desktop's choice for objects that make none of their own, in VELL_APP_SETTINGS: profile
// string "YES" opens a second view; anything else, or none, brings the open one forward.
#define VELL_KEY_CONCURRENTVIEW "ConcurrentView"

class VellObject {
public:
    explicit VellObject(M_VellObject* classObject);
    virtual ~VellObject();
    VellObject(const VellObject&) = delete;
    VellObject& operator=(const VellObject&) = delete;

    // --- class ------------------------------------------------------------------------------------
    M_VellObject* vellGetClass() const;
    const char* vellGetClassName() const;
    BOOL vellIsInstanceOf(const M_VellObject* cls) const;   // this class or a subclass
    BOOL vellIsInstanceOf(const char* className) const;

    // --- identity -----------------------------------------------------------------------------------
    // The persistent handle; the same object gets the same handle after a restart.
    HOBJECT vellQueryHandle();
    std::string vellQueryTitle() const;
    // Copies the title, cut to size and always terminated; returns its full length.
    ULONG vellQueryTitle(char* buffer, ULONG size) const;
    // Renames the object; a file-system object renames its file (inside its own folder only).
    // FALSE for a refused title ("", ".", ".." or a name taken in the folder) or NORENAME style.
    BOOL vellSetTitle(const char* title);
    VellFolder* vellQueryFolder() const;   // the folder holding the object, NULL for the desktop
    ULONG vellQueryFlags() const;
    void vellSetFlags(ULONG mask, ULONG value);

    // --- life ---------------------------------------------------------------------------------------
    // The counted lock: an object with locks (or in use) is never made dormant. Returns the count.
    ULONG vellLockObject();
    ULONG vellUnlockObject();
    ULONG vellQueryLockCount() const;
    // Host object lock: a recursive mutex per object with time-out (0 when held on return).
    APIRET vellRequestObjectMutexSem(ULONG timeoutMs);
    APIRET vellReleaseObjectMutexSem();

    // Per-object memory: blocks freed with the object at the latest. rc (may be NULL) gets 0 or an
    // error code. Freeing a block the object did not hand out returns FALSE.
    void* vellAllocMem(ULONG size, ULONG* rc);
    BOOL vellFreeMem(void* block);

    // Saved state, kept in the profile under the object's handle. classKey names the class whose
    // state it is ("ExVantrel"), key a number. Restore answers FALSE for a missing key.
    BOOL vellSaveLong(const char* classKey, ULONG key, ULONG value);
    BOOL vellSaveString(const char* classKey, ULONG key, const char* value);
    BOOL vellSaveData(const char* classKey, ULONG key, const void* data, ULONG size);
    BOOL vellRestoreLong(const char* classKey, ULONG key, ULONG* value);
    // *size: buffer size in, bytes copied (string: with its zero) out; buffer NULL asks the size.
    BOOL vellRestoreString(const char* classKey, ULONG key, char* buffer, ULONG* size);
    BOOL vellRestoreData(const char* classKey, ULONG key, void* buffer, ULONG* size);
    // vellSaveState a little later, on the saver thread; several requests make one save.
    BOOL vellSaveDeferred();
    // vellSaveState now, on the calling thread.
    BOOL vellSaveImmediate();

    // --- use list and views -------------------------------------------------------------------------
    BOOL vellAddToObjUseList(VellUseItem* item);
    BOOL vellDeleteFromObjUseList(VellUseItem* item);
    // The first item of a kind (prev NULL) or the next after prev; NULL at the end.
    VellUseItem* vellFindUseItem(ULONG type, VellUseItem* prev);
    // Registers a frame as a view of this object and sets its title: the shell's view frame
    // procedure is put on the frame (once), see host/shell/views.h. Adds no use item.
    BOOL vellRegisterView(HWND frame, const char* viewTitle);
    // The window of the first open view with that id (takes the host object lock briefly), or 0.
    HWND vellQueryOpenView(ULONG view);
    BOOL vellSetDefaultView(ULONG view);
    BOOL vellQueryDefaultHelp(ULONG* panel, char* library);
    // Whether opening a view the object has open already opens a second one (VELL_CONCURRENT_YES)
    // or brings the open one forward (VELL_CONCURRENT_NO); VELL_CONCURRENT_DEFAULT follows the
    // desktop's setting (VELL_KEY_CONCURRENTVIEW). Kept with the handle in the profile (setup
    // keyword CONCURRENTVIEW=DEFAULT|YES|NO); setting refuses other values.
    ULONG vellQueryConcurrentView();
    BOOL vellSetConcurrentView(ULONG how);

    // --- records in containers ----------------------------------------------------------------------
    // Inserts the object's record into a container (at the end, or after the record after; NULL or
    // VCMA_END = at the end, VCMA_FIRST = first) and notes it in the use list. Returns the record;
    // NULL when it is there already or the container refused it.
    VellRecordCore* vellCnrInsertObject(HWND container, VellRecordCore* after);
    // The same for count objects at once, in the order given: their records go in as one insertion
    // (one change of the container's view however many), each noted in its object's use list. An
    // object that is NULL, has no record, is already in the container or comes a second time is
    // skipped. records (optional, count entries) receives each object's record, or NULL where it
    // was skipped. Returns how many went in; 0 also when the container refused the insertion
    // (after not in it).
    static ULONG vellCnrInsertObjects(HWND container, VellRecordCore* after, VellObject* const* objects, ULONG count,
                                      VellRecordCore** records = nullptr);
    // Takes the record out of the container and its use item away. FALSE when it was not there.
    BOOL vellCnrRemoveObject(HWND container);
    // The same for count objects at once: their records leave the container as one removal (one
    // change of its view however many). An object that is NULL, has no record in the container or
    // comes a second time is skipped. Returns how many records were taken out.
    static ULONG vellCnrRemoveObjects(HWND container, VellObject* const* objects, ULONG count);
    // Asks the frame of every container showing the object to remove its record
    // (VM_SHELL_REMOVERECORD), and removes what is left itself. Runs when the object is destroyed.
    void vellRemoveFromAllContainers();

    // --- operations ---------------------------------------------------------------------------------
    // Each returns the new object (locked once more when lock is TRUE) or NULL.
    VellObject* vellCopy(VellFolder* target, BOOL lock);
    VellObject* vellCreateShadow(VellFolder* target, BOOL lock);
    VellObject* vellCreateFromTemplate(VellFolder* target, BOOL lock);
    BOOL vellMoveObject(VellFolder* target);
    // Destroys the object: vellFree runs and the object is gone for good afterwards (a data file
    // goes to the trash). Do not use the pointer after a TRUE answer unless you hold a lock on the
    // object: a locked object's instance stays allocated, but names nothing any more.
    BOOL vellDelete();

    // --- hooks ----------------------------------------------------------------------------------------
    virtual void vellInitData();     // first call in an object's life (created or woken)
    virtual void vellUnInitData();   // last call before the object is freed (dormant or destroyed)
    virtual BOOL vellSaveState();    // write saved state
    virtual BOOL vellRestoreState(ULONG reserved); // read it back after vellInitData when woken
    // Applies a setup string ("KEY=value;..."). The base applies OBJECTID, TITLE, TEMPLATE and
    // DEFAULTVIEW; subclasses look for their own keywords and pass the string on.
    virtual BOOL vellSetup(const char* setupString);
    virtual BOOL vellFree();         // destroys the object for good
    virtual HWND vellOpen(HWND container, ULONG view, MPARAM param);
    virtual ULONG vellQueryStyle();
    virtual void vellCopiedFromTemplate();
    virtual ULONG vellQueryDefaultView();
    // Menus and drag and drop. The parameters are the window system's handles and records, opaque
    // here; the defaults decline (return the flags unchanged, FALSE or 0).
    virtual ULONG vellFilterPopupMenu(ULONG flags, HWND owner, BOOL fromContainer);
    virtual BOOL vellModifyPopupMenu(HWND menu, HWND container, ULONG position);
    virtual BOOL vellMenuItemSelected(HWND frame, ULONG menuId);
    virtual BOOL vellMenuItemHelpSelected(ULONG menuId);
    virtual MRESULT vellDragOver(HWND container, void* dragInfo);
    virtual MRESULT vellDrop(HWND container, void* dragInfo, void* dragItem);

private:
    friend struct VellObjectAccess; // the object model's own bookkeeping
    struct Impl;
    Impl* impl_;
};

// A thread's unit of work: what look-ups hand out inside it is let go at its end (see Lifetime).
using VellObjectScope = VellReleaseScope;

// One more hold on an object the caller holds already, and one less; the last hold of an object out
// of the model's tables frees it.
void VellHoldObject(VellObject* object);
void VellReleaseObject(VellObject* object);

// A counted reference: holds its object for as long as it lives, across threads and scopes.
class VellObjectRef {
public:
    VellObjectRef() = default;
    explicit VellObjectRef(VellObject* object) : object_(object) { if (object_) VellHoldObject(object_); }
    VellObjectRef(const VellObjectRef& other) : VellObjectRef(other.object_) {}
    VellObjectRef(VellObjectRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    VellObjectRef& operator=(VellObjectRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~VellObjectRef() { if (object_) VellReleaseObject(object_); }
    VellObject* get() const { return object_; }
    VellObject* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    VellObject* object_ = nullptr;
};

#pragma once
// File-system objects: a data file is a real file, a folder a real directory. Titles are file
// names; a title is made a safe name first ('/' becomes '_', "", "." and ".." are refused, control
// characters are kept), so no operation ever leaves the object's own folder.
#include "host/objects/object.h"

class M_VellFileSystem;
class M_VellDataFile;
class M_VellFolder;
class M_VellDesktop;

class VellFileSystem : public VellObject {
public:
    explicit VellFileSystem(M_VellObject* classObject);
    // The file name (qualified FALSE) or the full path (TRUE); cut to size, always terminated.
    // FALSE when the buffer is too small for the whole name.
    BOOL vellQueryFilename(char* buffer, ULONG size, BOOL qualified) const;
    std::string vellQueryPath() const;
};

class VellDataFile : public VellFileSystem {
public:
    explicit VellDataFile(M_VellObject* classObject);
    HWND vellOpen(HWND container, ULONG view, MPARAM param) override;
};

// What the minimise button of a folder's windows does (vellQueryMinWindow): minimise the window,
// or hide it (it stays reachable from the shell's window list); DEFAULT follows the class
// (M_VellFolder::vellclsQueryMinWindow).
constexpr ULONG VELL_MINWIN_DEFAULT = 0;
constexpr ULONG VELL_MINWIN_MINIMIZE = 1;
constexpr ULONG VELL_MINWIN_HIDE = 2;
// The user's system-wide choice, read by M_VellFolder::vellclsQueryMinWindow: profile string
// "MINIMIZE" or "HIDE" (anything else, or none: minimise).
#define VELL_APP_SETTINGS "Vell:Settings"
#define VELL_KEY_MINWINDOW "MinWindow"

// Folder view attributes (vellSetFldrAttr) are the window system's container attributes, opaque
// here; the folder keeps them per view.
class VellFolder : public VellFileSystem {
public:
    explicit VellFolder(M_VellObject* classObject);
    ~VellFolder() override;
    void vellUnInitData() override;

    // Reads the directory (and the folder's abstract objects): wakes every object in it, passes
    // each one not yet in the contents through vellAddToContent and each one gone from disk
    // through vellDeleteFromContent. TRUE when the directory could be read.
    BOOL vellPopulate();
    BOOL vellIsPopulated() const;
    // Walks the awake contents: first with prev NULL, then the next after prev; NULL at the end.
    // Callers that walk across other threads' changes hold the host object lock.
    VellObject* vellQueryContent(VellObject* prev);
    // The same walk a slice at a time, with each object's handle: up to most objects after prev
    // (from the first when prev is NULL) into objects, their handles into handles (0 for an object
    // that has none), under one lock of the contents. The count; 0 at the end or when prev left.
    ULONG vellQueryContents(VellObject* prev, ULONG most, VellObject** objects, HOBJECT* handles);
    ULONG vellQueryContentCount() const;
    // The folder's fully qualified path (as vellQueryFilename with qualified TRUE).
    BOOL vellQueryFullPath(char* buffer, ULONG size) const;

    // --- hooks ------------------------------------------------------------------------------------
    // An object joins the contents (awake; the folder's use of it). TRUE when accepted.
    virtual BOOL vellAddToContent(VellObject* object);
    // An object leaves the contents (moved away or destroyed; not when it is made dormant: a
    // dormant object still belongs to its folder).
    virtual BOOL vellDeleteFromContent(VellObject* object);
    virtual BOOL vellSetFldrAttr(ULONG attributes, ULONG view);
    virtual BOOL vellSetFldrFont(const char* font, ULONG view);
    ULONG vellQueryFldrAttr(ULONG view) const;
    std::string vellQueryFldrFont(ULONG view) const;
    // The folder's own minimise-button choice (VELL_MINWIN_*), kept with its handle in the profile
    // (setup keyword MINWIN=DEFAULT|MINIMIZE|HIDE). Setting refuses other values.
    ULONG vellQueryMinWindow();
    BOOL vellSetMinWindow(ULONG how);

    ULONG vellQueryDefaultView() override;
    // Host objects dropped on the folder (items rendered <DRM_OBJECT,DRF_OBJECT>, files from other
    // programs included) are moved (Shift), copied (Ctrl) or shadowed (Ctrl+Shift) into it; the
    // default operation moves within one file system and copies across (files from another
    // program are always copied by default), and makes a new object from a template. The trash folder deletes what is dropped on it. A folder is never dropped
    // into itself or below itself. vellDrop handles every item of the drag (the item argument is
    // not needed) and deletes the drag's string handles.
    MRESULT vellDragOver(HWND container, void* dragInfo) override;
    MRESULT vellDrop(HWND container, void* dragInfo, void* dragItem) override;

private:
    friend struct VellObjectAccess;
    struct Contents;
    Contents* contents_;
};

// The desktop: the folder VellHomeDir()/Desktop, object id "<VELL_DESKTOP>".
class VellDesktop : public VellFolder {
public:
    explicit VellDesktop(M_VellObject* classObject);
    ULONG vellQueryStyle() override;
};

// The desktop folder (woken when needed); NULL when the object model is not active.
VellDesktop* VellQueryDesktop();

// --- class objects ------------------------------------------------------------------------------------

class M_VellFileSystem : public M_VellObject {
public:
    using M_VellObject::M_VellObject;
    const char* vellclsQueryTitle() override;
};
class M_VellDataFile : public M_VellFileSystem {
public:
    using M_VellFileSystem::M_VellFileSystem;
    BOOL vellclsQueryDefaultHelp(ULONG* panel, char* library) override;
    const char* vellclsQueryTitle() override;
    ULONG vellclsQueryIconData(VellIconInfo* info) override;
    ULONG vellclsQueryDefaultView() override;
};
class M_VellFolder : public M_VellFileSystem {
public:
    using M_VellFileSystem::M_VellFileSystem;
    BOOL vellclsQueryDefaultHelp(ULONG* panel, char* library) override;
    const char* vellclsQueryTitle() override;
    ULONG vellclsQueryIconData(VellIconInfo* info) override;
    ULONG vellclsQueryDefaultView() override;
    ULONG vellclsQueryStyle() override;
    // The minimise button of folders that keep the default: VELL_MINWIN_MINIMIZE or _HIDE.
    virtual ULONG vellclsQueryMinWindow();
};
class M_VellDesktop : public M_VellFolder {
public:
    using M_VellFolder::M_VellFolder;
    BOOL vellclsQueryDefaultHelp(ULONG* panel, char* library) override;
    const char* vellclsQueryTitle() override;
    ULONG vellclsQueryStyle() override;
};

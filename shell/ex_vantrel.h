#pragma once
// The class ExVantrel: a folder whose contents are sorted into named, ordered groups, and its
// metaclass M_ExVantrel. The ex… methods are virtual, so a caller that only includes this header
// (the Group View, the tests) reaches the implementation inside VANTREL.DLL through the object;
// the same methods are also reachable by position through the method tokens (ex_vantrel_api.h).
#include "foundation/ex_list.h"
#include "host/objects/objects.h"
#include "host/sys/mutex.h"
#include "shell/keep_awake.h"

// The Group View's view id, the class's one view of its own and its default view.
constexpr ULONG EX_VIEW_GROUP = 0x6501;
// Title buffers: at most 47 characters and the terminating zero.
constexpr ULONG EX_TITLE_SIZE = 48;
// Every model method waits this long for the folder lock.
constexpr ULONG EX_LOCK_TIMEOUT = 10000;

// Private window messages of the Group View, numbered from the first user message.
enum : ULONG {
    EXM_GROUP_ADDED = 0x1000,         // (new Group, Group it follows or NULL)
    EXM_GROUP_REMOVED = 0x1001,       // (Group, 0)
    EXM_GROUP_TITLE = 0x1002,         // (Group, 0)
    EXM_OBJECT_ADDED = 0x1003,        // (object, Group)
    EXM_OBJECT_REMOVED = 0x1004,      // (object, Group)
    EXM_FOLDER_ATTR = 0x1005,         // (0, 0)
    EXM_GROUP_MOVED = 0x1007,         // (Group, Group it now follows or NULL)
    EXM_OBJECT_MOVED = 0x1008,        // (Group, object)
    EXM_BATCH_BEGIN = 0x1009,         // (pane flags, number of records)
    EXM_BATCH_END = 0x100A,           // (pane flags, number of records)
    EXM_HAND_OVER = 0x100B,           // (detached notification list, its pane flags)
    EXM_GROUPS_SORTED = 0x100D,       // (0, 0)
    EXM_GROUP_CONTENTS_SORTED = 0x100E, // (Group, 0)
    EXM_FOLDER_FONT = 0x100F,         // (0, 0)
    EXM_SELECT_GROUP = 0x1010,        // (Group, 0)
};

// Pane flags of a notification: which panes of a view it can touch.
enum : ULONG {
    EX_PANE_NONE = 0,
    EX_PANE_GROUPS = 1,
    EX_PANE_CONTENTS = 2,
    EX_PANE_BOTH = 3,
};

class ExMemberIndex;

// One group of a folder. The Group pointer is the group's identity until exRemoveGroup.
struct Group {
    char* title;      // EX_TITLE_SIZE bytes of the folder's per-object memory
    ExList* members;  // persistent handles, in display order
    ExMemberIndex* index; // the same handles as a hash set, kept in step with members
};

// One queued change, as the views receive it.
struct ExNotification {
    ULONG message;
    MPARAM mp1;
    MPARAM mp2;
};

// The folder's model, in the order of its eight fields.
struct ExVantrelData {
    ExList* groupList;     // Group pointers in display order
    ExList* pending;       // ExNotification pointers not yet handed to the views, or NULL
    Group* miscGroup;      // set by exQueryMiscGroup
    ULONG pendingPanes;    // OR of the pane flags of the pending records
    LONG changeDepth;      // nesting of exBeginChanges / exEndChanges, never below 0
    BOOL hideOnOpen;
    HMTX folderLock;       // the recursive folder lock
    char* miscTitle;       // EX_TITLE_SIZE bytes: the title the misc group is found by
};

class ExVantrel : public VellFolder {
public:
    explicit ExVantrel(M_VellObject* classObject);

    // --- the 38 new methods, in release order ---------------------------------------------------
    virtual BOOL exSetGroupTitle(Group* group, const char* title);                  // 1
    virtual BOOL exQueryGroupTitle(Group* group, char* buffer);                     // 2
    virtual BOOL exAddObjectHandleToGroup(HOBJECT handle, Group* group);           // 3
    virtual BOOL exAddObjectToGroup(VellObject* object, Group* group);             // 4
    virtual BOOL exRemoveObjectFromGroup(VellObject* object, Group* group);        // 5
    virtual BOOL exRemoveObjectHandleFromGroup(HOBJECT handle, Group* group);      // 6
    virtual BOOL exRemoveGroup(Group* group);                                      // 7
    virtual Group* exAddGroupAfter(const char* title, Group* after);               // 8
    virtual BOOL exMoveGroupAfter(Group* group, Group* after);                     // 9
    virtual BOOL exMoveGroupObjectAfter(Group* group, VellObject* object, VellObject* after); // 10
    virtual BOOL exSortGroups();                                                    // 11
    virtual BOOL exSortGroupContents(Group* group);                                // 12
    virtual ExListEnum* exGroupListBeginEnum();                                     // 13
    virtual BOOL exGroupListEndEnum(ExListEnum* listEnum);                          // 14
    virtual BOOL exGroupListNext(ExListEnum* listEnum, Group** group);              // 15
    virtual ULONG exGroupListCount();                                               // 16
    virtual BOOL exGroupListIncludes(Group* group);                                 // 17
    virtual ULONG exGroupsIncludeCount(VellObject* object);                         // 18
    virtual ExListEnum* exGroupObjectListBeginEnum(Group* group);                   // 19
    virtual BOOL exGroupObjectListEndEnum(Group* group, ExListEnum* listEnum);      // 20
    virtual BOOL exGroupObjectListNext(Group* group, ExListEnum* listEnum, HOBJECT* handle); // 21
    virtual ULONG exGroupObjectListCount(Group* group);                             // 22
    virtual BOOL exGroupObjectListIncludes(Group* group, HOBJECT handle);           // 23
    virtual ExList* exQueryGroupList();                                             // 24
    virtual APIRET exBeginChanges();                                                // 25
    virtual APIRET exEndChanges();                                                  // 26
    virtual BOOL exAreChangesInProgress();                                          // 27
    virtual BOOL exNotifyOpenViews(ULONG message, MPARAM mp1, MPARAM mp2, ULONG panes); // 28
    virtual void exProcessNotifications(ExList* notifications, ULONG panes);        // 29
    virtual Group* exQueryObjectGroup(VellObject* object);                          // 30
    virtual Group* exQueryMiscGroup();                                              // 31
    virtual ULONG exQuerySelectedGroupTitle(char* buffer);                          // 32
    virtual BOOL exSetSelectedGroupTitle(const char* title);                        // 33
    virtual BOOL exQueryHideOnOpen();                                               // 34
    virtual BOOL exSetHideOnOpen(BOOL hide);                                        // 35
    virtual APIRET exRequestObjectMutexSem(ULONG timeoutMs);                        // 36
    virtual APIRET exReleaseObjectMutexSem();                                       // 37
    virtual ULONG exAssertObjectMutexSem();                                         // 38

    // --- folder hooks ---------------------------------------------------------------------------
    void vellInitData() override;
    void vellUnInitData() override;
    BOOL vellFree() override;
    void vellCopiedFromTemplate() override;
    ULONG vellQueryStyle() override;
    ULONG vellQueryDefaultView() override;
    BOOL vellSetFldrAttr(ULONG attributes, ULONG view) override;
    BOOL vellSetFldrFont(const char* font, ULONG view) override;
    BOOL vellSaveState() override;
    BOOL vellRestoreState(ULONG reserved) override;
    BOOL vellSetup(const char* setupString) override;
    BOOL vellAddToContent(VellObject* object) override;
    BOOL vellDeleteFromContent(VellObject* object) override;

    // The instance data, for reading (views and tests); change it only through the methods.
    const ExVantrelData& exInstanceData() const { return data_; }

protected:
    ExVantrelData data_{};

private:
    ExKeepAwakeLocks keepAwake_; // the locks content tracking took on the folder's objects
};

// The class object of ExVantrel is an M_ExVantrel; it carries the five class-level hooks.
class M_ExVantrel : public M_VellFolder {
public:
    using M_VellFolder::M_VellFolder;
    const char* vellclsQueryTitle() override;
    ULONG vellclsQueryIconData(VellIconInfo* info) override;
    BOOL vellclsQueryDefaultHelp(ULONG* panel, char* library) override;
    ULONG vellclsQueryDefaultView() override;
    ULONG vellclsQueryStyle() override;
};

#pragma once
// The class ExVantrel: a folder whose contents are sorted into named, ordered groups, and its
// metaclass M_ExVantrel. The group model (model/group_model.h) holds the instance data and the 38
// new methods; this class adds the folder hooks that build, save, restore and feed that model.
#include <atomic>

#include "model/group_model.h"
#include "shell/keep_awake.h"

class ExVantrel : public ExGroupModel {
public:
    explicit ExVantrel(M_VellObject* classObject);

    // --- folder hooks ---------------------------------------------------------------------------
    void vellInitData() override;
    void vellUnInitData() override;
    BOOL vellFree() override;
    void vellCopiedFromTemplate() override;
    ULONG vellQueryStyle() override;
    ULONG vellQueryDefaultView() override;
    HWND vellOpen(HWND container, ULONG view, MPARAM param) override;
    BOOL vellSetFldrAttr(ULONG attributes, ULONG view) override;
    BOOL vellSetFldrFont(const char* font, ULONG view) override;
    BOOL vellSaveState() override;
    BOOL vellRestoreState(ULONG reserved) override;
    BOOL vellSetup(const char* setupString) override;
    BOOL vellAddToContent(VellObject* object) override;
    BOOL vellDeleteFromContent(VellObject* object) override;
    ULONG vellFilterPopupMenu(ULONG flags, HWND owner, BOOL fromContainer) override;
    BOOL vellModifyPopupMenu(HWND menu, HWND container, ULONG position) override;
    BOOL vellMenuItemSelected(HWND frame, ULONG menuId) override;
    BOOL vellMenuItemHelpSelected(ULONG menuId) override;
    MRESULT vellDragOver(HWND container, void* dragInfo) override;
    MRESULT vellDrop(HWND container, void* dragInfo, void* dragItem) override;

    // How many times an object left the contents so far: whoever holds pointers to the folder's
    // objects across a turn of the message loop (a Group View's fill) looks again when it changed.
    ULONG exQueryDepartures() const { return departures_.load(); }

private:
    ExKeepAwakeLocks keepAwake_; // the locks content tracking took on the folder's objects
    std::atomic<ULONG> departures_{0};
    // The smallest group save data the folder's attribute refused as too large, 0 before any (kept
    // in memory only; changed and read under the folder lock by the save).
    ULONG attrRefusedAt_ = 0;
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

// Group records: one per Group of the folder in the group pane, in the folder's group order, each
// carrying a copy of its Group's title. A record is found by its Group, never by its title (titles
// need not be unique).
#include <cstring>

#include "host/ws/entryfield.h"
#include "shell/library.h"
#include "view/group_view.h"

namespace {

// A null r asks for the first record, so a loop can start and continue with the same call. The
// casts between record types rely on core being the first member of ExGroupRecord.
ExGroupRecord* nextRecord(HWND pane, ExGroupRecord* r) {
    return reinterpret_cast<ExGroupRecord*>(
        VellSendMsg(pane, VCM_QUERYRECORD, MPARAM(r),
                    VellMpFromShorts(r ? VCMA_QNEXT : VCMA_QFIRST, VCMA_ITEMORDER)));
}

// A missing title becomes an empty one and a long title is cut to fit. The last byte is set by
// hand because strncpy writes no terminator when it fills the space.
void copyTitle(ExGroupRecord* r, Group* group) {
    std::strncpy(r->title, group->title ? group->title : "", EX_TITLE_SIZE - 1);
    r->title[EX_TITLE_SIZE - 1] = '\0';
}

// The caller chooses what none stands for; it is used both when after is null and when that group
// has no record in the pane.
VellRecordCore* orderAfter(HWND pane, Group* after, VellRecordCore* none) {
    ExGroupRecord* r = after ? ExFindGroupRecord(pane, after) : nullptr;
    return r ? &r->core : none;
}

} // namespace

ExGroupRecord* ExFindGroupRecord(HWND groupPane, Group* group) {
    for (ExGroupRecord* r = nextRecord(groupPane, nullptr); r; r = nextRecord(groupPane, r))
        if (r->group == group) return r;
    return nullptr;
}

Group* ExDisplayedGroup(HWND groupPane) {
    auto* r = reinterpret_cast<ExGroupRecord*>(
        VellSendMsg(groupPane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE));
    return r ? r->group : nullptr;
}

// Without a usable after the record goes to the end. The result is the pane's answer to the
// insertion, 0 on failure.
ULONG ExAddGroupRecord(ExVantrel*, HWND groupPane, Group* group, Group* after) {
    const char* loc = "Vantrel: ExAddGroupRecord";
    auto* r = reinterpret_cast<ExGroupRecord*>(VellSendMsg(groupPane, VCM_ALLOCRECORD, EX_GROUP_RECORD_EXTRA, 1));
    if (!EX_ASSERT_NONNULL(r, loc)) return 0;
    // The text pointer leads into the record itself, so it stays good as long as the record does,
    // and a rename only has to overwrite the buffer.
    r->core.pszIcon = r->title;
    r->core.hptrIcon = exLib.groupIcon;
    copyTitle(r, group);
    r->group = group;
    VellRecordInsert ins{sizeof ins, orderAfter(groupPane, after, VCMA_END), nullptr, VCMA_TOP, 1, TRUE};
    ULONG count = ULONG(VellSendMsg(groupPane, VCM_INSERTRECORD, MPARAM(&r->core), MPARAM(&ins)));
    if (!EX_ASSERT_NONZERO(count, loc)) {
        VellRecordCore* rec = &r->core;
        // A record that was not inserted does not belong to the pane's list, so it is freed here.
        VellSendMsg(groupPane, VCM_FREERECORD, MPARAM(&rec), 1);
    }
    return count;
}

MRESULT ExRemoveGroupRecord(ExVantrel*, HWND groupPane, Group* group) {
    ExGroupRecord* r = ExFindGroupRecord(groupPane, group);
    if (!EX_ASSERT_NONNULL(r, "Vantrel: ExRemoveGroupRecord")) return 0;
    // Title editing is closed first, so that no edit is left open on a record about to be freed.
    VellSendMsg(groupPane, VCM_CLOSEEDIT, 0, 0);
    VellRecordCore* rec = &r->core;
    return VellSendMsg(groupPane, VCM_REMOVERECORD, MPARAM(&rec), VellMpFromShorts(1, VCMA_FREE | VCMA_INVALIDATE));
}

// The same record is taken out and put back, so pointers to it stay valid. With the order A, B, C,
// moving C after A gives A, C, B. Unlike in ExAddGroupRecord, a null or unknown after means the
// front.
MRESULT ExMoveGroupRecord(ExVantrel*, HWND groupPane, Group* group, Group* after) {
    const char* loc = "Vantrel: ExMoveGroupRecord";
    ExGroupRecord* moved = nullptr;
    ExGroupRecord* before = nullptr;
    for (ExGroupRecord* r = nextRecord(groupPane, nullptr); r; r = nextRecord(groupPane, r)) {
        if (r->group == group) moved = r;
        if (after && r->group == after && !before) before = r;
    }
    if (!EX_ASSERT_NONNULL(moved, loc)) return 0;
    Group* shown = ExDisplayedGroup(groupPane);
    // Without an owner the pane reports nothing: losing in-use emphasis must not empty the contents.
    HWND owner = VellQueryWindow(groupPane, VQW_OWNER);
    VellSetOwner(groupPane, 0);
    VellRecordCore* rec = &moved->core;
    VellSendMsg(groupPane, VCM_SETRECORDEMPHASIS, MPARAM(rec), VellMpFromShorts(FALSE, VCRA_SOURCE));
    // No free flag is given here, in contrast to ExRemoveGroupRecord: the memory is needed for the
    // insertion below.
    VellSendMsg(groupPane, VCM_REMOVERECORD, MPARAM(&rec), VellMpFromShorts(1, 0));
    VellRecordInsert ins{sizeof ins, before && before != moved ? &before->core : VCMA_FIRST, nullptr, VCMA_TOP, 1,
                         TRUE};
    MRESULT inserted = VellSendMsg(groupPane, VCM_INSERTRECORD, MPARAM(rec), MPARAM(&ins));
    EX_ASSERT_NONZERO(inserted, loc);
    // The removed record lost its in-use emphasis, which marks the displayed group. It is given
    // back while the pane still has no owner, so this is not reported either.
    if (shown == group) VellSendMsg(groupPane, VCM_SETRECORDEMPHASIS, MPARAM(rec), VellMpFromShorts(TRUE, VCRA_INUSE));
    VellSetOwner(groupPane, owner);
    return VellSendMsg(groupPane, VCM_INVALIDATERECORD, 0, VellMpFromShorts(0, VCMA_REPOSITION));
}

// An unchanged title returns early, leaving the pane and any open edit alone. Otherwise the
// record's copy is replaced and the pane is told to lay the record out again, as the text may have
// another width.
MRESULT ExRenameGroupRecord(ExVantrel*, HWND groupPane, Group* group) {
    ExGroupRecord* r = ExFindGroupRecord(groupPane, group);
    if (!EX_ASSERT_NONNULL(r, "Vantrel: ExRenameGroupRecord")) return 0;
    if (std::strncmp(r->title, group->title ? group->title : "", EX_TITLE_SIZE) == 0) return 0;
    copyTitle(r, group);
    VellSendMsg(groupPane, VCM_CLOSEEDIT, 0, 0);
    VellRecordCore* rec = &r->core;
    return VellSendMsg(groupPane, VCM_INVALIDATERECORD, MPARAM(&rec), VellMpFromShorts(1, VCMA_REPOSITION));
}

// This only starts the editing; the finished text is dealt with in ExGroupTitleEdited.
void ExEditGroupTitle(ExVantrel*, HWND groupPane, Group* group) {
    ExGroupRecord* r = ExFindGroupRecord(groupPane, group);
    if (!EX_ASSERT_NONNULL(r, "Vantrel: ExEditGroupTitle")) return;
    VellCnrEditData edit{sizeof edit, groupPane, &r->core, nullptr, nullptr, 0, EXID_GROUP_PANE};
    VellSendMsg(groupPane, VCM_OPENEDIT, MPARAM(&edit), 0);
    // The edit field is looked up only after the request to open it. Its whole text is selected,
    // so that typing replaces the old title.
    if (HWND field = VellWindowFromId(groupPane, VCID_EDIT)) {
        ULONG length = ULONG(VellSendMsg(field, VEM_QUERYTEXTLENGTH, 0, 0));
        VellSendMsg(field, VEM_SETSEL, VellMpFromShorts(0, USHORT(length)), 0);
    }
}

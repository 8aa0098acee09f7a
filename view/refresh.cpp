// Model notifications applied to the records they concern; a view never re-reads the whole model.
#include <cstring>

#include "view/group_view.h"

namespace {

// The order of the model's title sorts: byte by byte, unsigned, case-sensitive.
LONG compareTexts(const VellRecordCore* a, const VellRecordCore* b, void*) {
    // A record without a title compares as an empty string, so it sorts ahead of every record that
    // has one.
    const auto* x = reinterpret_cast<const unsigned char*>(a->pszIcon ? a->pszIcon : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b->pszIcon ? b->pszIcon : "");
    while (*x && *x == *y) ++x, ++y;
    // The loop stops at the first difference or at the end of x, and the terminating zero takes
    // part: "ab" against "abc" gives 0 - 99 = -99, so the shorter title comes first, and "B"
    // against "a" gives 66 - 97 = -31.
    return LONG(*x) - LONG(*y);
}

VellObject* objectOf(MPARAM mp) { return reinterpret_cast<VellObject*>(mp); }
Group* groupOf(MPARAM mp) { return reinterpret_cast<Group*>(mp); }

// Bits in extra are switched on or off together with the in-use mark; with the default 0 the
// record's selection is left as it is.
void setInUse(HWND pane, VellRecordCore* r, BOOL on, ULONG extra = 0) {
    VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(on, USHORT(VCRA_INUSE | extra)));
}

// The container lays its records out afresh for a new view type.
void attributesChanged(ExViewState* view) {
    HWND pane = view->contentsPane;
    VellEnableWindowUpdate(pane, FALSE);
    VellCnrInfo info{sizeof info, nullptr, ExContentsPaneAttributes(view->folder), 0};
    VellSendMsg(pane, VCM_SETCNRINFO, MPARAM(&info), VCMA_FLWINDOWATTR);
    // The parent has to be read before the pane moves under HWND_OBJECT, since it is needed to put
    // the pane back.
    HWND parent = VellQueryWindow(pane, VQW_PARENT);
    VellSetParent(pane, HWND_OBJECT);
    VellEnableWindowUpdate(pane, TRUE);
    VellSetParent(pane, parent);
    VellSendMsg(VellQueryWindow(pane, VQW_FRAME), VM_UPDATEFRAME, 0, 0);
    VellInvalidateRect(pane, nullptr, TRUE);
}

// The in-use mark tells which group is shown. The old record loses it, and its selection, before
// the new one is looked up, so a group without a record leaves none marked.
void selectGroup(ExViewState* view, Group* group) {
    HWND pane = view->groupPane;
    auto* shown = reinterpret_cast<ExGroupRecord*>(
        VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE));
    if (shown && shown->group == group) return;
    if (shown) setInUse(pane, &shown->core, FALSE, VCRA_SELECTED);
    if (ExGroupRecord* r = ExFindGroupRecord(pane, group)) setInUse(pane, &r->core, TRUE, VCRA_SELECTED);
}

void fontChanged(ExViewState* view) {
    std::string font = view->folder->vellQueryFldrFont(VELL_OPEN_CONTENTS);
    // With no folder font both panes keep the font they have.
    if (font.empty()) return;
    // The length passed counts the terminating zero.
    for (HWND pane : {view->groupPane, view->contentsPane})
        VellSetPresParam(pane, VPP_FONTNAMESIZE, ULONG(font.size() + 1), font.c_str());
}

} // namespace

// What mp1 and mp2 carry depends on the message, so each case casts them itself; unknown messages
// change nothing, and the result is 0 throughout.
MRESULT ExApplyNotification(HWND, ExViewState* view, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ExVantrel* folder = view->folder;
    HWND groups = view->groupPane, contents = view->contentsPane;
    switch (msg) {
    case EXM_GROUP_ADDED:
        if (ExAddGroupRecord(folder, groups, groupOf(mp1), groupOf(mp2)) == 1)
            setInUse(groups, reinterpret_cast<VellRecordCore*>(VellSendMsg(
                                 groups, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER))),
                     TRUE);
        break;
    case EXM_GROUP_REMOVED:
        ExRemoveGroupRecord(folder, groups, groupOf(mp1));
        break;
    case EXM_GROUP_TITLE:
        ExRenameGroupRecord(folder, groups, groupOf(mp1));
        // The contents title names the displayed group, so renaming another group leaves it alone.
        if (ExDisplayedGroup(groups) == groupOf(mp1)) ExSetContentsTitle(view, groupOf(mp1)->title);
        break;
    case EXM_OBJECT_ADDED:
        ExInsertContentsRecord(folder, groups, contents, objectOf(mp1), groupOf(mp2));
        break;
    case EXM_OBJECT_REMOVED:
        ExRemoveContentsRecord(folder, groups, contents, objectOf(mp1), groupOf(mp2));
        break;
    case EXM_FOLDER_ATTR:
        attributesChanged(view);
        break;
    case EXM_GROUP_MOVED:
        ExMoveGroupRecord(folder, groups, groupOf(mp1), groupOf(mp2));
        break;
    case EXM_OBJECT_MOVED:
        // Here the group comes in mp1 and the object in mp2, the reverse of the added and removed
        // messages.
        if (ExDisplayedGroup(groups) == groupOf(mp1)) ExMoveContentsRecord(folder, contents, groupOf(mp1), objectOf(mp2));
        break;
    case EXM_GROUPS_SORTED:
        // The sort compares the titles held in the records, not those in the model.
        VellSendMsg(groups, VCM_SORTRECORD, MPARAM(&compareTexts), 0);
        break;
    case EXM_GROUP_CONTENTS_SORTED:
        if (ExDisplayedGroup(groups) == groupOf(mp1)) VellSendMsg(contents, VCM_SORTRECORD, MPARAM(&compareTexts), 0);
        break;
    case EXM_FOLDER_FONT:
        fontChanged(view);
        break;
    case EXM_SELECT_GROUP:
        selectGroup(view, groupOf(mp1));
        break;
    default:
        break;
    }
    return 0;
}

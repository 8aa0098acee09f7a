// Opening a Group View: the window classes, the frame with its two panes and split bar, the view
// state, the registration as an open view of the folder, the first layout and the displayed group.
#include <cstring>

#include "host/sys/profile.h"
#include "host/sys/version.h"
#include "host/ws/menu.h"
#include "model/support.h"
#include "shell/hooks.h"
#include "shell/library.h"
#include "view/group_view.h"

// Shared by the Group Views of the process: the procedures of the host's window classes, the size
// of its frame data and the attribute mask. ExOpenVantrel refreshes them before it creates a
// window, and the menu and layout code call through them.
ExViewGlobals exView = {};

namespace {

const char* const LOC_OPEN = "Vantrel: ExOpenVantrel";
const char* const LOC_OPENING = "Vantrel: ExOpeningView";
const char* const LOC_CLOSING = "Vantrel: ExClosingView";
const char* const SPLIT_BAR_CLASS = "ExSplitBar";
const char* const FRAME_CLASS = "ExFrame";
// Must reach past offset 4, where ExOpenVantrel stores the group pane's handle as a ULONG.
constexpr ULONG SPLIT_BAR_DATA = 8;

// Visible, extended selection, automatic positioning, pointer verification, small records.
constexpr ULONG PANE_STYLE =
    ULONG(VWS_VISIBLE) | VCCS_EXTENDEDSEL | VCCS_AUTOPOSITION | VCCS_VERIFYPOINTERS | VCCS_MINIRECORDCORE;
// What both panes show beside their view: a read-only title with a separator, a background the
// pane's procedure may paint, drop targets on and between records.
constexpr ULONG FIXED_ATTRIBUTES =
    VCA_CONTAINERTITLE | VCA_TITLESEPARATOR | VCA_TITLEREADONLY | VCA_OWNERPAINTBACKGROUND | VCA_MIXEDTARGETEMPH;
// The contents-view attributes the contents pane takes over from the folder.
constexpr ULONG ATTRIBUTE_MASK = VCV_TEXT | VCV_NAME | VCV_ICON | VCV_FLOW | VCV_MINI | VCA_DRAWICON | VCA_OWNERDRAW;

// ExContentsPaneAttributes filters with this mask, so it has to be set before the contents pane
// gets its attributes.
void setAttributeMask() {
    exView.attributeMask = ExHostNeedsOwnerDraw() ? ATTRIBUTE_MASK : (ATTRIBUTE_MASK & ~VCA_OWNERDRAW);
}

// Runs at each opening. A field changes only when its class query succeeds.
// ExCreateKeepAwakeWindow fills the frame procedure itself if it finds it missing.
void registerClasses() {
    VellClassInfo info{};
    if (VellQueryClassInfo(VC_CONTAINER, &info)) exView.containerProc = info.proc;
    VellRegisterClass(SPLIT_BAR_CLASS, &ExSplitBarProc, VCS_SIZEREDRAW | VCS_SYNCPAINT, SPLIT_BAR_DATA);
    if (VellQueryClassInfo(VC_FRAME, &info)) {
        exView.frameClassProc = info.proc;
        // The host's own frame data comes first and our pointer directly behind it, so this size
        // is also the pointer's offset. If the host used 32 bytes, the class would be registered
        // with 40 where pointers take 8, and the view state would sit at offset 32.
        exView.frameClassDataSize = info.cbWindowData;
        // Our extra word holds a pointer (see docs/decisions.md: pointer-sized window words).
        VellRegisterClass(FRAME_CLASS, info.proc, info.classStyle & ~VCS_PUBLIC, info.cbWindowData + sizeof(void*));
    }
    if (VellQueryClassInfo(VC_MENU, &info)) exView.menuProc = info.proc;
}

// The first record whose text begins with the title (case-sensitive), searching in item order.
VellRecordCore* recordWithPrefix(HWND pane, const char* title) {
    // A title "Art" is also met by a record "Artists" that comes earlier in item order. An empty
    // title would match the first record that has a text, which is why the caller tests for it
    // beforehand.
    size_t n = std::strlen(title);
    for (auto* r = reinterpret_cast<VellRecordCore*>(
             VellSendMsg(pane, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
         r; r = reinterpret_cast<VellRecordCore*>(
                VellSendMsg(pane, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
        if (r->pszIcon && std::strncmp(r->pszIcon, title, n) == 0) return r;
    return nullptr;
}

// The two mask bits name the fields to take over, title and attributes; the rest of the
// container's settings stay as they are.
void setPaneInfo(HWND pane, const char* title, ULONG attributes) {
    VellCnrInfo info{sizeof info, title, attributes, 0};
    VellSendMsg(pane, VCM_SETCNRINFO, MPARAM(&info), VCMA_CNRTITLE | VCMA_FLWINDOWATTR);
}

// An empty font name means the folder gives none, and the panes keep theirs. The size passed
// includes the terminating null.
void setFolderFont(ExVantrel* folder, HWND groupPane, HWND contentsPane) {
    std::string font = folder->vellQueryFldrFont(VELL_OPEN_CONTENTS);
    if (font.empty()) return;
    for (HWND pane : {groupPane, contentsPane})
        VellSetPresParam(pane, VPP_FONTNAMESIZE, ULONG(font.size() + 1), font.c_str());
}

// Counts the views in the folder's use list, so a view that ExOpeningView has just added is
// included; that is why ExOpenVantrel compares with 1 and not with 0.
ULONG countGroupViews(ExVantrel* folder) {
    ULONG n = 0;
    for (VellUseItem* u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;
         u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, u))
        n += reinterpret_cast<VellViewUseItem*>(u)->view.view == EX_VIEW_GROUP;
    return n;
}

} // namespace

// 20.9 needs it, 20.10 and 21.0 do not: the minor number is compared as a whole number, not as a
// decimal fraction.
BOOL ExHostNeedsOwnerDraw() {
    ULONG major = 0, minor = 0;
    VellQueryHostVersion(&major, &minor);
    return major < 20 || (major == 20 && minor < 10);
}

ULONG ExContentsPaneAttributes(ExVantrel* folder) {
    ULONG attributes = folder->vellQueryFldrAttr(VELL_OPEN_CONTENTS);
    // As the host's own contents view reads them: no view kind is the icon view, and icons are
    // drawn in every view but the text view. The folder's menu stores only the view bits, so a
    // folder switched to names and back to icons holds no draw-icon bit.
    if (!(attributes & (VCV_ICON | VCV_NAME | VCV_TEXT))) attributes |= VCV_ICON;
    attributes |= VCA_DRAWICON;
    if (attributes & VCV_TEXT) attributes &= ~ULONG(VCA_DRAWICON);
    // The fixed attributes are added after the mask, which would otherwise strip them. A folder
    // set to VCV_NAME yields that bit, VCA_DRAWICON and the fixed ones; one set to VCV_TEXT loses
    // VCA_DRAWICON.
    return (attributes & exView.attributeMask) | FIXED_ATTRIBUTES;
}

// Registers the frame with the host, then adds a use item that carries the frame handle. Once on
// the list the item stays allocated until ExClosingView finds it by that handle and frees it; it
// is freed here only when the list refuses it.
extern "C" BOOL ExOpeningView(ExVantrel* folder, HWND frame, ULONG view, const char* title) {
    BOOL registered = folder->vellRegisterView(frame, title);
    if (!EX_ASSERT_TRUE(registered, LOC_OPENING)) return FALSE;
    auto* item = static_cast<VellViewUseItem*>(folder->vellAllocMem(sizeof(VellViewUseItem), nullptr));
    if (!EX_ASSERT_NONNULL(item, LOC_OPENING)) return FALSE;
    std::memset(item, 0, sizeof *item);
    item->use.type = VELL_USAGE_OPENVIEW;
    item->view.view = view;
    item->view.handle = frame;
    BOOL added = folder->vellAddToObjUseList(&item->use);
    if (!EX_ASSERT_TRUE(added, LOC_OPENING)) {
        folder->vellFreeMem(item);
        return FALSE;
    }
    return TRUE;
}

// The counterpart of ExOpeningView, matched by frame handle because a folder may have several
// views open. The item leaves the list before its memory is freed, so the list does not point at
// freed memory. Without a matching item the result is FALSE.
extern "C" BOOL ExClosingView(ExVantrel* folder, HWND frame) {
    VellUseItem* found = nullptr;
    for (VellUseItem* u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;
         u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, u))
        if (reinterpret_cast<VellViewUseItem*>(u)->view.handle == frame) {
            found = u;
            break;
        }
    if (!EX_ASSERT_NONNULL(found, LOC_CLOSING)) return FALSE;
    folder->vellDeleteFromObjUseList(found);
    folder->vellFreeMem(found);
    return TRUE;
}

// Builds the view in a fixed order: globals and classes, frame, panes and state, registration,
// subclassing, group records, selection, placement, and last the filling of the contents. A
// missing frame ends it at once with 0; a missing pane, split bar or view state is reported and
// the opening goes on.
extern "C" HWND ExOpenVantrel(ExVantrel* folder) {
    ExGuardFrame g;
    return ExGuarded(__LINE__, g, [&]() -> HWND {
        setAttributeMask();
        ExMigrateProfile(folder);
        registerClasses();
        if (!exLib.keepAwakeFrame) ExCreateKeepAwakeWindow();

        // The folder's own button, or the class's default when the folder keeps the default.
        ULONG how = folder->vellQueryMinWindow();
        // If the class object is not an M_VellFolder, how keeps the default value and the frame
        // gets a minimize button like any setting other than hide.
        if (how == VELL_MINWIN_DEFAULT)
            if (auto* cls = dynamic_cast<M_VellFolder*>(folder->vellGetClass())) how = cls->vellclsQueryMinWindow();
        bool hide = how == VELL_MINWIN_HIDE;
        ULONG flags = VFCF_TITLEBAR | VFCF_SYSMENU | VFCF_MENU | VFCF_SIZEBORDER | VFCF_MAXBUTTON |
                      (hide ? VFCF_HIDEBUTTON : VFCF_MINBUTTON);
        VellFrameCData cdata{sizeof cdata, flags, exLib.module, EXID_FRAME};
        // Created without a size and without VWS_VISIBLE, so the panes and records can be put in
        // before the frame is placed and shown further down.
        HWND frame = VellCreateWindow(HWND_DESKTOP, FRAME_CLASS, "", VWS_ANIMATE, 0, 0, 0, 0, 0, EXID_FRAME, &cdata);
        if (!EX_ASSERT_NONNULL(frame, LOC_OPEN)) return HWND(0);

        if (HWND menu = VellWindowFromId(frame, VFID_MENU))
            VellSendMsg(menu, VMM_SETITEMTEXT, VellMpFromShorts(EXID_HIDE_ON_OPEN_ITEM, TRUE),
                        MPARAM(hide ? exLib.hideText : exLib.minimizeText));

        HWND contents = VellCreateWindow(frame, VC_CONTAINER, nullptr, PANE_STYLE, 0, 0, 0, 0, frame, VFID_CLIENT, nullptr);
        if (EX_ASSERT_NONNULL(contents, LOC_OPEN)) VellSubclassWindow(contents, &ExPaneProc);

        auto* view = static_cast<ExViewState*>(folder->vellAllocMem(sizeof(ExViewState), nullptr));
        if (EX_ASSERT_NONNULL(view, LOC_OPEN)) {
            // Zeroed first: a split position of 0 means not set, and the layout then gives the
            // contents pane its default share unless the profile holds a value.
            std::memset(view, 0, sizeof *view);
            LONG split = 0;
            if (ExReadSplitPosition(folder, &split)) view->splitPosition = split;
        }
        // Folder and view state are in their window words before ExGroupViewFrameProc takes over
        // the frame. The state goes to the extra word behind the host's data, at the offset
        // registerClasses recorded.
        VellSetWindowPtr(frame, VWW_USER, folder);
        VellSetWindowPtr(frame, LONG(exView.frameClassDataSize), view);

        HWND groups = VellCreateWindow(frame, VC_CONTAINER, nullptr, PANE_STYLE, 0, 0, 0, 0, frame, EXID_GROUP_PANE,
                                       nullptr);
        if (EX_ASSERT_NONNULL(groups, LOC_OPEN)) VellSubclassWindow(groups, &ExPaneProc);
        setPaneInfo(groups, exLib.groupHeading,
                    VCV_NAME | VCV_MINI | VCA_DRAWICON | FIXED_ATTRIBUTES);
        setPaneInfo(contents, exLib.contentsHeading, ExContentsPaneAttributes(folder));

        HWND bar = VellCreateWindow(frame, SPLIT_BAR_CLASS, nullptr, VWS_VISIBLE, 0, 0, 0, 0, 0, EXID_SPLIT_BAR, nullptr);
        if (EX_ASSERT_NONNULL(bar, LOC_OPEN)) VellSetWindowULong(bar, 4, ULONG(groups));

        // Has to come before the placement, where countGroupViews relies on this view being on the
        // list.
        ExOpeningView(folder, frame, EX_VIEW_GROUP, exLib.viewTitle);

        // Kept for previousProc in the layout code, which lets the replaced procedure do the
        // frame's own formatting before the panes are split.
        exView.previousFrameProc = VellSubclassWindow(frame, &ExGroupViewFrameProc);
        if (view) {
            view->folder = folder;
            view->groupPane = groups;
            view->contentsPane = contents;
        }
        VellSendMsg(contents, EXM_PANE_GUARD_ON, 0, 0);

        if (ExListEnum* e = folder->exGroupListBeginEnum()) {
            Group* group = nullptr;
            while (folder->exGroupListNext(e, &group)) ExAddGroupRecord(folder, groups, group, nullptr);
            folder->exGroupListEndEnum(e);
        }
        // Makes the misc group when there is none; its record arrives as a notification.
        folder->exQueryMiscGroup();

        // The group remembered by title is preferred; if there is none or no record matches, the
        // first in item order is taken. chosen stays null when the pane has no records, and the
        // steps that use it are skipped.
        char selected[EX_TITLE_SIZE] = "";
        VellRecordCore* chosen = nullptr;
        if (folder->exQuerySelectedGroupTitle(selected) && selected[0]) chosen = recordWithPrefix(groups, selected);
        if (!chosen)
            chosen = reinterpret_cast<VellRecordCore*>(
                VellSendMsg(groups, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));

        VellSetFocus(groups);
        // Asks for the first selected record each time, since the one just found is deselected in
        // the body and drops out of the search. The pane allows extended selection, so without
        // this chosen could end up as one of several selected groups.
        for (VellRecordCore* r; (r = reinterpret_cast<VellRecordCore*>(
                                     VellSendMsg(groups, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED)));)
            VellSendMsg(groups, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(FALSE, VCRA_SELECTED));
        if (chosen)
            VellSendMsg(groups, VCM_SETRECORDEMPHASIS, MPARAM(chosen),
                        VellMpFromShorts(TRUE, VCRA_SELECTED | VCRA_CURSORED));

        VellSwp place{};
        VellQueryDefaultPos(&place);
        char key[64];
        ExViewSettingKey(folder, "Frame", key, sizeof key);
        // A saved placement brings back the frame's position and size. Without one, the default
        // place and the folder's font are used.
        BOOL restored = VellRestoreWindowPos(EX_PROFILE_APP, key, frame);
        if (!restored) {
            VellSetWindowPos(frame, 0, place.x, place.y, place.cx, place.cy, VSWP_MOVE | VSWP_SIZE);
            setFolderFont(folder, groups, contents);
        } else if (countGroupViews(folder) > 1) {
            // A further view of the same folder reads the same key and could land right on top of
            // the first. It is moved to the default position; with VSWP_MOVE alone the zero width
            // and height are ignored and the restored size stays.
            VellSetWindowPos(frame, 0, place.x, place.y, 0, 0, VSWP_MOVE);
        }
        // Sent whether or not setFolderFont ran, so both panes handle the font they ended up with
        // before the frame is drawn.
        for (HWND pane : {groups, contents})
            if (pane) VellSendMsg(pane, VM_PRESPARAMCHANGED, VPP_FONTNAMESIZE, 0);
        if (!restored) VellSetWindowPos(frame, VHWND_TOP, 0, 0, 0, 0, VSWP_SHOW | VSWP_ZORDER | VSWP_ACTIVATE);
        VellUpdateWindow(frame);

        // Marks the displayed group, apart from the selection set earlier; ExBuildGroupMenu looks
        // for this emphasis to tell which group is shown.
        if (chosen) VellSendMsg(groups, VCM_SETRECORDEMPHASIS, MPARAM(chosen), VellMpFromShorts(TRUE, VCRA_INUSE));

        // Without a view state nothing is filled and the caller gets 0. ExStartPopulate comes
        // last, when the panes, the selection and the in-use mark are in place.
        if (!ExViewStateOf(frame)) return HWND(0);
        ExStartPopulate(folder, 0);
        return frame;
    });
}

// The folder's hooks where its Group Views take part: opening the Group View (the class's own
// view), and drags over and drops into one of its Group Views, which go to the view's own routines.
// Everything else goes to the folder's own answers (shell/) or the host's.
#include <mutex>
#include <string>

#include "host/sys/profile.h"
#include "host/ws/dragdrop.h"
#include "host/ws/queue.h"
#include "shell/hooks.h"
#include "view/group_view.h"

namespace {

const char* const LOC_DROP = "Vantrel: vellDrop";

// TRUE the first time it is asked for the profile in use. Until a Group View stores a setting
// (they do when the shell stops) the profile holds nothing of the class; the box is still shown
// only once, not at every open of any folder meanwhile.
bool firstIntroduction() {
    static std::mutex lock;
    static std::string introducedHome;
    std::lock_guard hold(lock);
    const char* home = VellHomeDir();
    std::string current = home ? home : "";
    if (current == introducedHome) return false;
    introducedHome = current;
    return true;
}

// The frame of the folder's first open Group View that holds the container, or 0.
HWND groupViewHolding(ExVantrel* folder, HWND container) {
    for (VellUseItem* u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;
         u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, u)) {
        const VellViewItem& v = reinterpret_cast<VellViewUseItem*>(u)->view;
        if (v.view == EX_VIEW_GROUP && container && VellIsChild(container, v.handle)) return v.handle;
    }
    return 0;
}

} // namespace

HWND ExVantrel::vellOpen(HWND container, ULONG view, MPARAM param) {
    if (view != EX_VIEW_GROUP) return VellFolder::vellOpen(container, view, param);
    HWND frame = ExOpenVantrel(this);
    // Nothing stored yet by any Group View: the first one in this profile introduces the class.
    // The box comes after the open (posted), so the request for the view is answered at once and
    // never waits on the user.
    if (frame && !VellPrfAppExists(EX_PROFILE_APP) && firstIntroduction()) VellPostMsg(frame, EXM_INTRODUCE, 0, 0);
    return frame;
}

MRESULT ExVantrel::vellDragOver(HWND container, void* dragInfo) {
    auto* info = static_cast<VellDragInfo*>(dragInfo);
    if (info)
        if (HWND frame = groupViewHolding(this, container)) {
            ExViewState* view = ExViewStateOf(frame);
            if (view && info->hwndSource == VellWindowFromId(frame, VFID_CLIENT) &&
                (info->usOperation == VDO_MOVE || info->usOperation == VDO_DEFAULT) && container == view->groupPane)
                return VellMrFromDragOver(VDOR_DROP, VDO_MOVE);
        }
    return ExFolderDragOver(this, container, dragInfo);
}

MRESULT ExVantrel::vellDrop(HWND container, void* dragInfo, void*) {
    auto* info = static_cast<VellDragInfo*>(dragInfo);
    if (!info) return VDRR_ERROR;
    if (HWND frame = groupViewHolding(this, container)) {
        ExViewState* view = ExViewStateOf(frame);
        auto* shown = view ? reinterpret_cast<VellRecordCore*>(VellSendMsg(
                                 view->groupPane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE))
                           : nullptr;
        if (!EX_ASSERT_NONNULL(shown, LOC_DROP)) return VDRR_ERROR;
        return MRESULT(ExContentsDrop(this, container, info, shown, shown));
    }
    return ExFolderDrop(this, dragInfo);
}

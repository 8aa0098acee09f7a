// Opening the folder: the Group View is the class's own view; every other view is the folder's.
#include "host/sys/profile.h"
#include "shell/ex_vantrel.h"
#include "view/group_view.h"

HWND ExVantrel::vellOpen(HWND container, ULONG view, MPARAM param) {
    if (view != EX_VIEW_GROUP) return VellFolder::vellOpen(container, view, param);
    // Nothing stored yet by any Group View: the first one in this profile introduces the class.
    if (!VellPrfAppExists(EX_PROFILE_APP)) ExProductInformation();
    return ExOpenVantrel(this);
}

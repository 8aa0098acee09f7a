// VellShowMessageBox: checks the box and hands it to the presenter that fits the process: an
// installed recorder first, then Qt when there is a display, else standard error.
#include "vell/ws/msgbox/presenters.h"

#include <cstdio>

using namespace vell::msgbox;

ULONG VellShowMessageBox(const VellMsgBox* box) {
    if (!box) {
        std::fprintf(stderr, "vell: message box without a description\n");
        return VELL_MBID_ERROR;
    }
    VellMsgBox b = *box;
    if (!b.caption) b.caption = "";
    if (!b.text) b.text = "";
    if (buttonsOf(b.buttons).count == 0 || !iconName(b.icon) || defaultAnswer(b) == VELL_MBID_ERROR ||
        (b.modality != VELL_MB_APPLICATION_MODAL && b.modality != VELL_MB_SYSTEM_MODAL)) {
        std::fprintf(stderr,
                     "vell: message box \"%s\" not shown: buttons %u, icon %u, default button %u, "
                     "modality %u is not a valid combination\n",
                     b.caption, unsigned(b.buttons), unsigned(b.icon), unsigned(b.defaultButton),
                     unsigned(b.modality));
        return VELL_MBID_ERROR;
    }
    ULONG answer = VELL_MBID_ERROR;
    if (presentToRecorder(b, &answer)) return answer;
    if (qtPresenterUsable()) return presentWithQt(b);
    return presentHeadless(b);
}

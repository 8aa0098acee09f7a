// The button sets and the names the presenters show.
#include "vell/ws/msgbox/presenters.h"

namespace vell::msgbox {

// The order of the ids matters: defaultAnswer counts its button by it, and the headless presenter
// lists the names in it.
ButtonSet buttonsOf(VellMbButtons buttons) {
    switch (buttons) {
    case VELL_MB_OK: return {1, {VELL_MBID_OK}};
    case VELL_MB_OK_CANCEL: return {2, {VELL_MBID_OK, VELL_MBID_CANCEL}};
    case VELL_MB_YES_NO: return {2, {VELL_MBID_YES, VELL_MBID_NO}};
    case VELL_MB_YES_NO_CANCEL: return {3, {VELL_MBID_YES, VELL_MBID_NO, VELL_MBID_CANCEL}};
    case VELL_MB_RETRY_CANCEL: return {2, {VELL_MBID_RETRY, VELL_MBID_CANCEL}};
    case VELL_MB_ABORT_RETRY_IGNORE: return {3, {VELL_MBID_ABORT, VELL_MBID_RETRY, VELL_MBID_IGNORE}};
    case VELL_MB_CANCEL: return {1, {VELL_MBID_CANCEL}};
    case VELL_MB_ENTER: return {1, {VELL_MBID_ENTER}};
    case VELL_MB_ENTER_CANCEL: return {2, {VELL_MBID_ENTER, VELL_MBID_CANCEL}};
    }
    // A value that matches no case gives an empty set, for which defaultAnswer reports
    // VELL_MBID_ERROR.
    return {};
}

ULONG defaultAnswer(const VellMsgBox& box) {
    ButtonSet set = buttonsOf(box.buttons);
    // defaultButton counts from 1, and this check keeps the index below within the set. With yes,
    // no and cancel, 3 picks ids[2], the cancel button, while 0 and 4 give VELL_MBID_ERROR.
    if (box.defaultButton < 1 || box.defaultButton > ULONG(set.count)) return VELL_MBID_ERROR;
    return set.ids[box.defaultButton - 1];
}

const char* buttonName(ULONG id) {
    switch (id) {
    case VELL_MBID_OK: return "OK";
    case VELL_MBID_CANCEL: return "Cancel";
    case VELL_MBID_YES: return "Yes";
    case VELL_MBID_NO: return "No";
    case VELL_MBID_RETRY: return "Retry";
    case VELL_MBID_ABORT: return "Abort";
    case VELL_MBID_IGNORE: return "Ignore";
    case VELL_MBID_ENTER: return "OK"; // the accepting button, labelled as the Qt presenter shows it
    }
    // VELL_MBID_ERROR ends here too, so the headless line shows "?" as its answer when the default
    // button is out of range.
    return "?";
}

const char* iconName(VellMbIcon icon) {
    switch (icon) {
    case VELL_MB_ICON_NONE: return "no icon";
    case VELL_MB_ICON_INFORMATION: return "information";
    case VELL_MB_ICON_WARNING: return "warning";
    case VELL_MB_ICON_ERROR: return "error";
    case VELL_MB_ICON_QUESTION: return "question";
    }
    // Null sets a value that matches no icon apart from VELL_MB_ICON_NONE, which has a text of its
    // own.
    return nullptr;
}

} // namespace vell::msgbox

// Direct editing of a record's text: an entry field child (id VCID_EDIT) over the record's text,
// and the begin / room-for-the-text / end notifications around it.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/ws/container.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/container/cnr.h"

namespace vell::ws::cnr {

BOOL openEdit(Cnr& c, const VellCnrEditData* data) {
    if (!data || !data->pRecord || !c.recs.contains(data->pRecord)) return FALSE;
    if (c.edit) closeEdit(c, true);
    VellRect rect{0, 0, 0, 0};
    if (!VellSendMsg(c.hwnd, VCM_QUERYRECORDRECT, MPARAM(&rect), MPARAM(data->pRecord))) {
        VellRect all;
        VellQueryWindowRect(c.hwnd, &all);
        rect = {0, 0, all.xRight, 24};
    }
    LONG cy = std::max<LONG>(rect.yBottom - rect.yTop, 24);
    const char* text = data->pRecord->pszIcon ? data->pRecord->pszIcon : "";
    HWND edit = VellCreateWindow(c.hwnd, VC_ENTRYFIELD, text, VWS_VISIBLE, rect.xLeft, rect.yTop,
                                 std::max<LONG>(rect.xRight - rect.xLeft, 120), cy, c.hwnd, VCID_EDIT, nullptr);
    if (!edit) return FALSE;
    c.edit = edit;
    c.editData = *data;
    c.editData.cb = sizeof(VellCnrEditData);
    c.editData.hwndCnr = c.hwnd;
    c.editData.pFieldInfo = nullptr;
    VellSetFocus(edit);
    notifyOwner(c, VCN_BEGINEDIT, MPARAM(&c.editData));
    return TRUE;
}

BOOL closeEdit(Cnr& c, bool keep) {
    if (!c.edit) return FALSE;
    HWND edit = c.edit;
    c.edit = 0; // closing twice (Enter, then the focus leaving) ends it once
    ULONG len = VellQueryWindowTextLength(edit);
    std::string text(len + 1, '\0');
    VellQueryWindowText(edit, len + 1, text.data());
    text.resize(std::strlen(text.c_str()));
    VellCnrEditData data = c.editData;
    if (keep && data.pRecord && c.recs.contains(data.pRecord)) {
        data.cbText = ULONG(text.size() + 1);
        // The owner makes room (or refuses); the container only copies into what it was given.
        if (notifyOwner(c, VCN_REALLOCPSZ, MPARAM(&data))) {
            char** target = data.ppszText ? data.ppszText : const_cast<char**>(&data.pRecord->pszIcon);
            if (*target) std::memcpy(*target, text.c_str(), text.size() + 1);
            VellRecordCore* r = data.pRecord;
            VellSendMsg(c.hwnd, VCM_INVALIDATERECORD, MPARAM(&r), VellMpFromShorts(1, VCMA_TEXTCHANGED));
        }
    }
    notifyOwner(c, VCN_ENDEDIT, MPARAM(&data));
    if (VellQueryFocus() == edit) VellSetFocus(c.hwnd);
    VellDestroyWindow(edit);
    return TRUE;
}

} // namespace vell::ws::cnr

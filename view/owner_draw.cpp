// Owner drawing of the contents pane on hosts older than 20.10, which do not show shadows and
// templates specially themselves: shadow titles in the shadow colours, template icons on the pad.
// Everything else is left to the container.
#include "shell/library.h"
#include "view/group_view.h"

namespace {

enum class Part { None, Text, ShadowText, TemplateIcon };

ULONG ownForeground(HWND pane, bool* found) {
    ULONG id = 0, value = 0;
    *found = VellQueryPresParam(pane, VPP_FOREGROUNDCOLOR, VPP_FOREGROUNDCOLORINDEX, &id, sizeof value, &value,
                                VQPF_NOINHERIT) != 0;
    return id == VPP_FOREGROUNDCOLORINDEX ? VellRgbFromIndex(LONG(value)) : value;
}

// Lines of a title: 1, and one more for each carriage return (taken with the line feed after it)
// or lone line feed; a break at the very end still adds a line.
ULONG countLines(const char* text) {
    ULONG lines = 1;
    for (const char* p = text; *p;) {
        if (*p == '\r') {
            ++lines;
            p += p[1] ? 2 : 1;
        } else {
            if (*p == '\n') ++lines;
            ++p;
        }
    }
    return lines;
}

void drawText(HPS ps, const char* text, const VellRect& rect, bool centre) {
    ULONG lines = countLines(text);
    LONG height = (rect.yBottom - rect.yTop) / LONG(lines);
    VellRect box{rect.xLeft, rect.yTop, rect.xRight, rect.yTop + height};
    ULONG flags = VDT_VCENTER | VDT_TEXTATTRS | (centre ? VDT_CENTER : VDT_LEFT);
    const char* p = text;
    for (ULONG i = 0; i < lines; ++i) {
        const char* end = p;
        while (*end && *end != '\n') ++end;
        LONG len = LONG(end - p);
        if (len > 0 && p[len - 1] == '\r') --len;
        if (len > 0) VellPsDrawText(ps, len, p, &box, 0, 0, flags);
        p = end;
        if (*p == '\r') ++p;
        if (*p == '\n') ++p;
        box.yTop += height;
        box.yBottom += height;
    }
}

// Positions are given from the rectangle's bottom upwards, as the layout is described; the window
// system's y runs downwards, so each image's top is the bottom less its rise and its height.
void drawTemplate(HPS ps, const VellRect& r, HPOINTER icon) {
    LONG w = r.xRight - r.xLeft, h = r.yBottom - r.yTop;
    LONG cx = exLib.cxIcon, cy = exLib.cyIcon;
    if (w < cx || h < cy) {
        LONG x = r.xLeft + w / 2 - cx / 4, rise = h / 2 - cy / 4;
        VellPsDrawPointer(ps, x, r.yBottom - rise - cy / 2, cx / 2, cy / 2, exLib.templatePad);
        return;
    }
    LONG x0 = r.xLeft + w / 2 - cx / 2, rise0 = h / 2 - cy / 2;
    VellPsDrawPointer(ps, x0, r.yBottom - rise0 - cy, 0, 0, exLib.templatePad);
    LONG icx = cx * 36 / 64, icy = cy * 34 / 64;
    LONG rise = rise0 + cy * 20 / 64;
    if (icon) VellPsDrawPointer(ps, x0 + cx * 8 / 64, r.yBottom - rise - icy, icx, icy, icon);
}

} // namespace

BOOL ExDrawContentsItem(HWND pane, VellOwnerItem* item) {
    if (!item || !item->hItem || !item->hItem->pRecord || item->hItem->pFieldInfo) return FALSE;
    VellRecordCore* record = item->hItem->pRecord;
    HOBJECT handle = VellQueryRecordObject(record);
    VellObject* object = handle ? VellQueryObject(handle) : nullptr;
    if (!object) return FALSE;
    Part part = Part::None;
    if (item->idItem == VCMA_TEXT)
        part = object->vellIsInstanceOf("VellShadow") ? Part::ShadowText : Part::Text;
    else if (item->idItem == VCMA_ICON && (object->vellQueryStyle() & VELL_STYLE_TEMPLATE))
        part = Part::TemplateIcon;
    if (part == Part::None) return FALSE;

    HPS ps = item->hps;
    VellPsSetRgbMode(ps, TRUE);
    VellRect r = item->rclItem;
    VellCnrInfo info{sizeof info, nullptr, 0, 0};
    bool iconView = false, nameView = false;
    if (VellSendMsg(pane, VCM_QUERYCNRINFO, MPARAM(&info), sizeof info)) {
        iconView = info.flWindowAttr & VCV_ICON;
        nameView = info.flWindowAttr & VCV_NAME;
    }
    bool selected = item->fsState & VCRA_SELECTED;
    ULONG fore = 0;
    if (part == Part::ShadowText && selected) {
        fore = VellQuerySysColor(VSYSCLR_SHADOWHILITEFGND);
        if (nameView) r.xLeft += 1, r.yBottom -= 1;
        VellPsFillRect(ps, &r, LONG(VellQuerySysColor(VSYSCLR_SHADOWHILITEBGND)));
    } else if (part == Part::ShadowText) {
        fore = VellQuerySysColor(VSYSCLR_SHADOWTEXT);
    } else if (selected) {
        fore = VellQuerySysColor(VSYSCLR_HILITEFOREGROUND);
        if (part == Part::TemplateIcon)
            r = VellRect{r.xLeft + 2, r.yTop + 2, r.xRight - 2, r.yBottom - 2};
        else if (nameView)
            r.xLeft += 1, r.yBottom -= 1;
        VellPsFillRect(ps, &r, LONG(VellQuerySysColor(VSYSCLR_HILITEBACKGROUND)));
    } else {
        bool own = false;
        fore = ownForeground(pane, &own);
        if (!own) fore = VellQuerySysColor(iconView ? VSYSCLR_ICONTEXT : VSYSCLR_WINDOWTEXT);
    }

    if (part == Part::TemplateIcon) {
        drawTemplate(ps, r, record->hptrIcon);
    } else {
        VellPsSetColor(ps, LONG(fore));
        drawText(ps, record->pszIcon ? record->pszIcon : "", r, iconView);
    }
    VellPsResetColorTable(ps);
    VellPsSetColor(ps, VellNearestColorIndex(fore));
    return TRUE;
}

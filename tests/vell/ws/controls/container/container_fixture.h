#pragma once
// Containers on a shown frame, owned by a client that records every notification and answers as
// the test says; records with their title kept in the record's own extra bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/ws/container.h"
#include "host/ws/dragdrop.h"
#include "host/ws/ws.h"
#include "support/gui_app.h"

namespace cnrtest {

constexpr ULONG kTitleBytes = 64;

// A record with its title in the extra bytes after the header.
struct TitledRecord {
    VellRecordCore core;
    char title[kTitleBytes];
};

struct Notice {
    HWND cnr;
    USHORT code;
    VellRecordCore* record; // the record the notification names (emphasis, enter, drag, ...)
    ULONG emphasis;         // VCN_EMPHASIS: the bits that changed
    USHORT operation;       // drag notifications: the operation
    ULONG cbText;           // VCN_REALLOCPSZ
};

// What the owner answers to one notification (default: 0), and what it does with owner drawing.
struct OwnerScript {
    std::function<MRESULT(HWND cnr, USHORT code, MPARAM data)> onControl;
    std::function<MRESULT(VellOwnerItem* item)> onDrawItem;
};

inline std::vector<Notice>& notices() {
    static std::vector<Notice> n;
    return n;
}
inline OwnerScript& owner() {
    static OwnerScript s;
    return s;
}

inline Notice noticeOf(USHORT code, MPARAM data) {
    Notice n{0, code, nullptr, 0, 0, 0};
    switch (code) {
    case VCN_EMPHASIS: {
        auto* e = reinterpret_cast<VellNotifyRecordEmphasis*>(data);
        n.cnr = e->hwndCnr, n.record = e->pRecord, n.emphasis = e->fEmphasisMask;
        break;
    }
    case VCN_ENTER: {
        auto* e = reinterpret_cast<VellNotifyRecordEnter*>(data);
        n.cnr = e->hwndCnr, n.record = e->pRecord;
        break;
    }
    case VCN_CONTEXTMENU:
    case VCN_HELP:
        n.record = reinterpret_cast<VellRecordCore*>(data);
        break;
    case VCN_INITDRAG:
        n.cnr = reinterpret_cast<VellCnrDragInit*>(data)->hwndCnr;
        n.record = reinterpret_cast<VellCnrDragInit*>(data)->pRecord;
        break;
    case VCN_DRAGOVER:
    case VCN_DRAGAFTER:
    case VCN_DRAGLEAVE:
    case VCN_DROP: {
        auto* d = reinterpret_cast<VellCnrDragInfo*>(data);
        n.record = d->pRecord;
        n.operation = d->pDragInfo ? d->pDragInfo->usOperation : 0;
        break;
    }
    case VCN_BEGINEDIT:
    case VCN_REALLOCPSZ:
    case VCN_ENDEDIT: {
        auto* e = reinterpret_cast<VellCnrEditData*>(data);
        n.cnr = e->hwndCnr, n.record = e->pRecord, n.cbText = e->cbText;
        break;
    }
    default:
        break;
    }
    return n;
}

inline MRESULT ownerProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_CONTROL) {
        Notice n = noticeOf(VellMpHiShort(mp1), mp2);
        if (!n.cnr) n.cnr = VellWindowFromId(h, VellMpLoShort(mp1));
        notices().push_back(n);
        return owner().onControl ? owner().onControl(n.cnr, n.code, mp2) : 0;
    }
    if (msg == VM_DRAWITEM) return owner().onDrawItem ? owner().onDrawItem(reinterpret_cast<VellOwnerItem*>(mp2)) : FALSE;
    return VellDefWindowProc(h, msg, mp1, mp2);
}

class ContainerTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        notices().clear();
        owner() = {};
        VellRegisterClass("Test.CnrOwner", ownerProc, 0, 0);
        frame = VellCreateFrame(HWND_DESKTOP, 0, nullptr, "Test.CnrOwner", "Containers", 0, nullptr, 0, &client);
        VellSetWindowPos(frame, 0, 0, 0, 640, 400, VSWP_SIZE | VSWP_SHOW);
    }
    void TearDown() override {
        if (VellIsWindow(frame)) VellDestroyWindow(frame);
        GuiTest::TearDown();
    }

    // A container in the client, shown, with the given style and attributes.
    HWND makeContainer(LONG x, LONG y, ULONG style, ULONG attr, ULONG id) {
        HWND c = VellCreateWindow(client, VC_CONTAINER, "", VWS_VISIBLE | style, x, y, 300, 360, client, id, nullptr);
        EXPECT_NE(c, 0u);
        VellCnrInfo info{sizeof(VellCnrInfo), nullptr, attr, 0};
        VellSendMsg(c, VCM_SETCNRINFO, MPARAM(&info), VCMA_FLWINDOWATTR);
        return c;
    }

    // A new record of the container with a title, inserted after `after` (VCMA_END, VCMA_FIRST, a
    // record).
    static TitledRecord* add(HWND cnr, const char* title, VellRecordCore* after = VCMA_END) {
        auto* r = reinterpret_cast<TitledRecord*>(VellSendMsg(cnr, VCM_ALLOCRECORD, kTitleBytes, 1));
        if (!r) return nullptr;
        std::strncpy(r->title, title, kTitleBytes - 1);
        r->core.pszIcon = r->title;
        VellRecordInsert ins{sizeof ins, after, nullptr, VCMA_TOP, 1, TRUE};
        return VellSendMsg(cnr, VCM_INSERTRECORD, MPARAM(&r->core), MPARAM(&ins)) ? r : nullptr;
    }

    // Titles in item order.
    static std::vector<std::string> titles(HWND cnr) {
        std::vector<std::string> out;
        auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
        for (; r; r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
            out.push_back(r->pszIcon);
        return out;
    }

    // Titles of the records with every bit of the emphasis, in item order.
    static std::vector<std::string> withEmphasis(HWND cnr, ULONG bits) {
        std::vector<std::string> out;
        auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), bits));
        for (; r; r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(r), bits)))
            out.push_back(r->pszIcon);
        return out;
    }

    static VellRect rectOf(HWND cnr, VellRecordCore* r) {
        VellRect rect{};
        EXPECT_TRUE(VellSendMsg(cnr, VCM_QUERYRECORDRECT, MPARAM(&rect), MPARAM(r)));
        return rect;
    }
    static VellPoint centre(HWND cnr, VellRecordCore* r) {
        VellRect rc = rectOf(cnr, r);
        return {(rc.xLeft + rc.xRight) / 2, (rc.yTop + rc.yBottom) / 2};
    }
    void click(HWND cnr, VellRecordCore* r, ULONG keys = 0) {
        VellPoint p = centre(cnr, r);
        VellInputClick(cnr, VINPUT_BUTTON1, p.x, p.y, keys);
    }

    static std::vector<Notice> noticesOf(USHORT code) {
        std::vector<Notice> out;
        for (const Notice& n : notices())
            if (n.code == code) out.push_back(n);
        return out;
    }

    HWND frame = 0, client = 0;
};

} // namespace cnrtest

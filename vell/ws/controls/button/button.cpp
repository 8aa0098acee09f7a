// Push buttons and check boxes: the click and the check state kept by the procedure, a
// QPushButton or QCheckBox peer whose clicks come back as the same click.
#include "host/ws/button.h"

#include <QCheckBox>
#include <QPushButton>

#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/peer.h"

namespace vell::ws {
namespace {

constexpr LONG kCheckWord = 0; // the check state, a ULONG window word

ULONG kindOf(HWND h) {
    return VellQueryWindowStyle(h) & VBS_KINDMASK;
}

void showCheck(HWND h) {
    if (auto* box = qobject_cast<QCheckBox*>(peerOf(h))) box->setChecked(VellQueryWindowULong(h, kCheckWord) != 0);
}

// One click, from the user (either path) or VBM_CLICK.
MRESULT click(HWND h) {
    if (!VellIsWindowEnabled(h)) return FALSE;
    ULONG kind = kindOf(h);
    if (kind == VBS_PUSHBUTTON) {
        // Posted: the owner may well destroy the button's dialog in answer.
        if (HWND owner = VellQueryWindow(h, VQW_OWNER))
            VellPostMsg(owner, VM_COMMAND, VellQueryWindowULong(h, VWW_ID), VellMpFromShorts(VCMDSRC_BUTTON, TRUE));
        return TRUE;
    }
    if (kind == VBS_AUTOCHECKBOX) VellSetWindowULong(h, kCheckWord, VellQueryWindowULong(h, kCheckWord) ? 0 : 1);
    showCheck(h);
    notifyOwner(h, VBN_CLICKED, h);
    return TRUE;
}

QString qtText(HWND h) {
    char text[256];
    VellQueryWindowText(h, sizeof text, text);
    QString s = QString::fromUtf8(text);
    s.replace('&', "&&");
    s.replace('~', '&');
    return s;
}

bool hasPeer(HWND h) {
    QWidget* w = peerOf(h);
    return w && w->isVisible();
}

MRESULT buttonProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_BUTTON1UP:
        // With a peer the native button clicks (its signal comes back to click()).
        if (hasPeer(h)) return FALSE;
        return click(h);
    case VM_CHAR: {
        USHORT flags = VellMpLoShort(mp1);
        if (MRESULT r = 0; ownerKey(h, mp1, mp2, r)) return r;
        if (!hasPeer(h) && (flags & VKC_VIRTUALKEY) && VellMpHiShort(mp2) == VVK_SPACE) {
            if (flags & VKC_KEYUP) click(h);
            return TRUE;
        }
        return hasPeer(h) ? FALSE : VellDefWindowProc(h, msg, mp1, mp2);
    }
    case VBM_CLICK:
        return click(h);
    case VBM_QUERYCHECK:
        return VellQueryWindowULong(h, kCheckWord);
    case VBM_SETCHECK: {
        ULONG was = VellQueryWindowULong(h, kCheckWord);
        VellSetWindowULong(h, kCheckWord, mp1 ? 1 : 0);
        showCheck(h);
        return was;
    }
    case VBM_SETDEFAULT:
        VellSetWindowBits(h, mp1 ? ULONG(VBS_DEFAULT) : 0u, VBS_DEFAULT);
        if (auto* push = qobject_cast<QPushButton*>(peerOf(h))) push->setDefault(mp1 != 0);
        return TRUE;
    case VM_SETTEXT: {
        MRESULT r = VellDefWindowProc(h, msg, mp1, mp2);
        if (auto* b = qobject_cast<QAbstractButton*>(peerOf(h))) b->setText(qtText(h));
        return r;
    }
    default:
        return VellDefWindowProc(h, msg, mp1, mp2);
    }
}

void registerButton() {
    VellRegisterClass(VC_BUTTON, buttonProc, VCS_PUBLIC, sizeof(ULONG));
    registerPeerFactory(VC_BUTTON, [](HWND h, QWidget* parent) -> QWidget* {
        QAbstractButton* b;
        if (kindOf(h) == VBS_PUSHBUTTON) {
            auto* push = new QPushButton(qtText(h), parent);
            push->setAutoDefault(false);
            push->setDefault(VellQueryWindowStyle(h) & VBS_DEFAULT);
            b = push;
        } else {
            auto* box = new QCheckBox(qtText(h), parent);
            box->setChecked(VellQueryWindowULong(h, kCheckWord) != 0);
            b = box;
        }
        QObject::connect(b, &QAbstractButton::clicked, b, [h] {
            if (VellIsWindow(h)) click(h);
        });
        return b;
    });
}

const bool registered = controls::addBuiltinClass(registerButton);

} // namespace

} // namespace vell::ws

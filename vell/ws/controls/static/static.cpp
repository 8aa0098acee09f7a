// Static texts and group boxes: the window text shown by a QLabel or QGroupBox peer.
#include "host/ws/static.h"

#include <QGroupBox>
#include <QLabel>

#include "host/ws/messages.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/peer.h"

namespace vell::ws {
namespace {

// Shows the text of a static window in a Qt widget and keeps it current. The registered factory
// picks a group box or a label by the window's style; after that, each text change is stored in
// the window first and then read back into that widget.
QString shownText(HWND h) {
    char text[1024];
    VellQueryWindowText(h, sizeof text, text);
    QString s = QString::fromUtf8(text);
    s.remove('~'); // a label has no mnemonic of its own
    return s;
}

// Centre is tested before right, so a style with both bits is centred; with none of the bits set
// the text sits left and top.
Qt::Alignment alignmentOf(ULONG style) {
    Qt::Alignment a = style & VSS_CENTER ? Qt::AlignHCenter : style & VSS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    return a | (style & VSS_VCENTER ? Qt::AlignVCenter : style & VSS_BOTTOM ? Qt::AlignBottom : Qt::AlignTop);
}

void showText(HWND h) {
    QWidget* w = peerOf(h);
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(shownText(h));
    if (auto* box = qobject_cast<QGroupBox*>(w)) box->setTitle(shownText(h));
}

MRESULT staticProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_SETTEXT: {
        // The text must be stored first, since showText reads it back from the window.
        MRESULT r = VellDefWindowProc(h, msg, mp1, mp2);
        showText(h);
        return r;
    }
    case VM_BUTTON1DOWN:
    case VM_BUTTON2DOWN:
    case VM_BUTTON3DOWN:
        return FALSE; // a label never takes the focus
    default:
        return VellDefWindowProc(h, msg, mp1, mp2);
    }
}

void registerStatic() {
    VellRegisterClass(VC_STATIC, staticProc, VCS_PUBLIC, 0);
    registerPeerFactory(VC_STATIC, [](HWND h, QWidget* parent) -> QWidget* {
        ULONG style = VellQueryWindowStyle(h);
        if ((style & VSS_KINDMASK) == VSS_GROUPBOX) return new QGroupBox(shownText(h), parent);
        auto* label = new QLabel(shownText(h), parent);
        // Left to itself, QLabel guesses the format and would render text that looks like HTML as
        // markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(style & VSS_WORDBREAK);
        label->setAlignment(alignmentOf(style));
        return label;
    });
}

const bool registered = controls::addBuiltinClass(registerStatic);

} // namespace

} // namespace vell::ws

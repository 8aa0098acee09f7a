// System colours: the desktop's colour scheme, read from the Qt palette when there is one.
#include <QGuiApplication>
#include <QPalette>

#include "host/ws/draw.h"

namespace {

// QColor::rgb() carries alpha in the top byte; the mask drops it, so opaque red 0xFFFF0000 becomes
// 0xFF0000.
ULONG rgb(const QColor& c) {
    return ULONG(c.rgb()) & 0xFFFFFF;
}

} // namespace

// The palette is fetched on each call, so a changed colour scheme shows at the next query. Several
// ids share one palette role.
ULONG VellQuerySysColor(ULONG id) {
    // Without a GUI application, Qt's built-in light palette.
    QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                                  : QPalette(QColor(0xEFEFEF));
    switch (id) {
    case VSYSCLR_WINDOW: return rgb(pal.color(QPalette::Base));
    case VSYSCLR_WINDOWTEXT: return rgb(pal.color(QPalette::Text));
    case VSYSCLR_HILITEBACKGROUND: return rgb(pal.color(QPalette::Highlight));
    case VSYSCLR_HILITEFOREGROUND: return rgb(pal.color(QPalette::HighlightedText));
    case VSYSCLR_SHADOWTEXT: return rgb(pal.color(QPalette::Link));
    // darker(125) divides the brightness by 1.25, so a value of 250 becomes 200 and the shade
    // stays distinct from the plain highlight.
    case VSYSCLR_SHADOWHILITEBGND: return rgb(pal.color(QPalette::Highlight).darker(125));
    case VSYSCLR_SHADOWHILITEFGND: return rgb(pal.color(QPalette::HighlightedText));
    case VSYSCLR_ICONTEXT: return rgb(pal.color(QPalette::Text));
    case VSYSCLR_TITLEBOTTOM: return rgb(pal.color(QPalette::Mid));
    case VSYSCLR_DIALOGBACKGROUND: return rgb(pal.color(QPalette::Window));
    case VSYSCLR_MENU: return rgb(pal.color(QPalette::Window));
    case VSYSCLR_MENUTEXT: return rgb(pal.color(QPalette::WindowText));
    // An unknown id can't be confused with a colour, since rgb() never returns more than 0xFFFFFF.
    default: return 0xFFFFFFFFu;
    }
}

// Drawing through presentation spaces: colours, mixes, line types, fills, lines, text and
// pointers, on the painter of a paint or on the overlay of a window outside paint.
#include "vell/ws/ps.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/ws/draw.h"
#include "host/ws/presparam.h"
#include "host/ws/window.h"
#include "vell/ws/pointers.h"
#include "vell/ws/ps_overlay.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

// Turns drawing calls on a presentation space into figures: a closure that paints, with a text key
// that identifies it. The setters just store state in the space; a drawing call resolves colours,
// pen and font at once and passes the figure to draw. There it runs immediately on the painter of
// a paint, or goes to the window's overlay, which replays it later. Closures therefore capture
// their data by value, since the space may be released before they run again.
ULONG rgbOf(const VellPs& ps, LONG color) {
    if (ps.rgb) return ULONG(color) & 0xFFFFFF;
    ULONG v = VellRgbFromIndex(color);
    return v == 0xFFFFFFFFu ? 0 : v;
}

QColor qcolor(ULONG rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QPen penOf(const VellPs& ps) {
    QPen pen(qcolor(rgbOf(ps, ps.color)));
    pen.setWidth(0); // cosmetic: one pixel whatever the transformation
    // Qt's default square cap would lengthen each dash by half a pixel at both ends and fill the
    // one-pixel gaps of VLT_ALTERNATE.
    pen.setCapStyle(Qt::FlatCap);
    if (ps.lineType == VLT_DOT) pen.setDashPattern({1, 2});
    if (ps.lineType == VLT_ALTERNATE) pen.setDashPattern({1, 1});
    return pen;
}

std::string describe(const VellPs& ps, const char* kind, std::initializer_list<LONG> numbers) {
    std::string key = kind;
    for (LONG n : numbers)
        key += ' ' + std::to_string(n);
    key += " c" + std::to_string(rgbOf(ps, ps.color)) + " t" + std::to_string(ps.lineType);
    return key;
}

// Runs a figure on the paint's painter, or hands it to the window's overlay outside paint.
BOOL draw(HPS ps, const std::string& key, std::function<void(QPainter&)> paint) {
    bool xr = ps->mix == VFM_XOR;
    if (ps->outsidePaint) {
        overlayDraw(ps->hwnd, xr, key, std::move(paint));
        return TRUE;
    }
    if (!ps->painter) return TRUE; // a paint without a painter draws nothing, as without a display
    QPainter& p = *ps->painter;
    // The painter is shared with the rest of the paint, so the pen, clip, font and mix a figure
    // sets are undone by the restore.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (xr) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    paint(p);
    p.restore();
    return TRUE;
}

bool bad(HPS ps) {
    if (ps) return false;
    setWsError(VWSERR_BAD_PARAMETER);
    return true;
}

} // namespace

HPS VellGetPs(HWND hwnd) {
    if (!VellIsWindow(hwnd)) {
        setWsError(VWSERR_INVALID_WINDOW);
        return nullptr;
    }
    // The caller owns the space and ends it with VellReleasePs. It has no widget, so text drawn
    // through it uses the default QFont.
    auto* ps = new VellPs{nullptr, nullptr, hwnd};
    ps->outsidePaint = true;
    return ps;
}

BOOL VellReleasePs(HPS hps) {
    if (bad(hps) || !hps->outsidePaint) {
        setWsError(VWSERR_BAD_PARAMETER); // a paint's space ends with the paint
        return FALSE;
    }
    // Only the drawing state goes; figures already handed to the overlay stay on the window.
    delete hps;
    return TRUE;
}

BOOL VellPsSetRgbMode(HPS hps, BOOL rgb) {
    if (bad(hps)) return FALSE;
    // Stored colours are not converted, just read differently from now on: 1 is white as an index
    // but 0x000001, nearly black, as RGB.
    hps->rgb = rgb;
    return TRUE;
}

BOOL VellPsResetColorTable(HPS hps) {
    if (bad(hps)) return FALSE;
    // The mix and the line type are left as they were.
    hps->rgb = false;
    hps->color = VCLR_BLACK;
    hps->back = VCLR_WHITE;
    return TRUE;
}

BOOL VellPsSetColor(HPS hps, LONG color) {
    if (bad(hps)) return FALSE;
    hps->color = color;
    return TRUE;
}

BOOL VellPsSetMix(HPS hps, ULONG mix) {
    if (bad(hps)) return FALSE;
    if (mix != VFM_OVERPAINT && mix != VFM_XOR) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    hps->mix = mix;
    return TRUE;
}

BOOL VellPsSetLineType(HPS hps, ULONG type) {
    if (bad(hps)) return FALSE;
    if (type < VLT_SOLID || type > VLT_ALTERNATE) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    hps->lineType = type;
    return TRUE;
}

BOOL VellPsLine(HPS hps, const VellPoint* from, const VellPoint* to) {
    if (bad(hps) || !from || !to) return FALSE;
    QPen pen = penOf(*hps);
    QPoint a(from->x, from->y), b(to->x, to->y);
    // Qt leaves out a line's last pixel: end one step further along the line.
    int dx = b.x() - a.x(), dy = b.y() - a.y(), steps = std::max(std::abs(dx), std::abs(dy));
    // From (0, 0) to (10, 5) there are 10 steps, so the end moves to (11, 5.5). Equal points give
    // 0 steps, which would divide by zero here, and are drawn as a single point instead.
    QPointF end = steps ? QPointF(b) + QPointF(double(dx) / steps, double(dy) / steps) : QPointF(b);
    return draw(hps, describe(*hps, "line", {a.x(), a.y(), b.x(), b.y()}), [pen, a, end, steps](QPainter& p) {
        p.setPen(pen);
        if (!steps)
            p.drawPoint(a);
        else
            p.drawLine(QPointF(a), end);
    });
}

BOOL VellPsFillRect(HPS hps, const VellRect* rect, LONG color) {
    if (bad(hps) || !rect) return FALSE;
    QColor c = qcolor(rgbOf(*hps, color));
    // The right and bottom edges are exclusive: xLeft 10 and xRight 20 fill the ten columns 10 to
    // 19.
    QRect r(rect->xLeft, rect->yTop, rect->xRight - rect->xLeft, rect->yBottom - rect->yTop);
    return draw(hps, "fill " + std::to_string(r.x()) + ' ' + std::to_string(r.y()) + ' ' + std::to_string(r.width()) +
                         ' ' + std::to_string(r.height()) + " c" + std::to_string(c.rgb()),
                [c, r](QPainter& p) { p.fillRect(r, c); });
}

LONG VellPsDrawText(HPS hps, LONG len, const char* text, const VellRect* box, LONG fore, LONG back, ULONG flags) {
    if (bad(hps) || !text || !box) return 0;
    // len counts UTF-8 bytes, not characters, and a negative len means the text ends at its null
    // byte.
    QString s = len < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, len);
    QRect r(box->xLeft, box->yTop, box->xRight - box->xLeft, box->yBottom - box->yTop);
    // With VDT_TEXTATTRS the colours set on the space replace the fore and back arguments.
    bool own = flags & VDT_TEXTATTRS;
    QColor fg = qcolor(rgbOf(*hps, own ? hps->color : fore)), bg = qcolor(rgbOf(*hps, own ? hps->back : back));
    // When flags conflict the first one tested wins: VDT_CENTER beats VDT_RIGHT, and VDT_VCENTER
    // beats VDT_BOTTOM.
    int align = (flags & VDT_CENTER ? Qt::AlignHCenter : flags & VDT_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                (flags & VDT_VCENTER ? Qt::AlignVCenter : flags & VDT_BOTTOM ? Qt::AlignBottom : Qt::AlignTop) |
                (flags & VDT_WORDBREAK ? Qt::TextWordWrap : Qt::TextSingleLine);
    bool erase = flags & VDT_ERASERECT;
    std::string key = "text " + s.toStdString() + ' ' + std::to_string(r.x()) + ' ' + std::to_string(r.y()) + ' ' +
                      std::to_string(align) + ' ' + std::to_string(fg.rgb());
    QFont font = hps->widget ? hps->widget->font() : QFont();
    draw(hps, key, [=](QPainter& p) {
        if (erase) p.fillRect(r, bg);
        p.setFont(font);
        p.setPen(fg);
        p.setClipRect(r);
        p.drawText(r, align, s);
    });
    // The result is the byte length of the text, even where the box clipped part of it.
    return len < 0 ? LONG(std::strlen(text)) : len;
}

BOOL VellPsDrawPointer(HPS hps, LONG x, LONG y, LONG cx, LONG cy, HPOINTER ptr) {
    if (bad(hps)) return FALSE;
    PointerImage img;
    if (!pointerImage(ptr, img)) {
        setWsError(VWSERR_BAD_PARAMETER);
        return FALSE;
    }
    // This QImage constructor merely borrows the pixels of img, which is local; the copy lets the
    // figure outlive this call.
    QImage image = QImage(reinterpret_cast<const uchar*>(img.argb.data()), int(img.cx), int(img.cy),
                          int(img.cx * 4), QImage::Format_ARGB32)
                       .copy();
    // A width or height of zero or less stands for the image's own, and each is chosen separately.
    QRect r(x, y, cx > 0 ? cx : LONG(img.cx), cy > 0 ? cy : LONG(img.cy));
    return draw(hps, "pointer " + std::to_string(ptr) + ' ' + std::to_string(r.x()) + ' ' + std::to_string(r.y()),
                [image, r](QPainter& p) {
                    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    p.drawImage(r, image);
                });
}

LONG VellNearestColorIndex(ULONG rgb) {
    LONG best = VCLR_BLACK;
    long long bestDistance = -1;
    for (LONG i = VCLR_BLACK; i <= VCLR_DARKPINK; ++i) {
        ULONG v = VellRgbFromIndex(i);
        // The channels are made signed before subtracting, as an unsigned difference would wrap
        // when the table's value is the larger.
        long long dr = long(rgb >> 16 & 0xFF) - long(v >> 16 & 0xFF), dg = long(rgb >> 8 & 0xFF) - long(v >> 8 & 0xFF),
                  db = long(rgb & 0xFF) - long(v & 0xFF);
        long long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lower index on a tie. For 0xFE0000 the squared distance
        // is 1 to 0xFF0000 and 15876 to 0x800000, so index 2 wins.
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

/*
 * Measures and paints one record of the container, reading its emphasis and icon from the
 * container's state and its text from the model. The painter first works out rectangles for icon,
 * text and emphasis, then paints from back to front: in-use tint, selection, icon, text, and last
 * the outlines for source, drop target and cursor. With owner drawing on, the owner is asked for
 * icon and text separately, and a part it declines is drawn here. Icons come from a cache shared
 * by all containers. Once the delegate is detached from its container, painting does nothing and
 * sizes come from the base class.
 */
#include "vell/ws/controls/container/delegate.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyleOption>
#include <algorithm>
#include <QHash>
#include <QPainter>

#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/container/cnr.h"
#include "vell/ws/controls/container/view.h"
#include "vell/ws/pointers.h"
#include "vell/ws/ps.h"

namespace vell::ws::cnr {

// Tries the theme first, then the pointer's own image. A failure is cached as a null pixmap too,
// so an icon without an image is not looked up again on each paint.
QPixmap iconPixmap(HPOINTER icon, int size, qreal ratio) {
    static QHash<QString, QPixmap> cache; // GUI thread only; pointer handles are never reused
    if (!icon) return {};
    QString key = QString("%1/%2/%3").arg(quint64(icon)).arg(size).arg(ratio);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    // Logical size to device pixels: 32 at a ratio of 1.5 makes 48.
    int pixels = qRound(size * ratio);
    QPixmap pm;
    std::string themed = pointerThemeIcon(icon);
    if (!themed.empty()) {
        pm = QIcon::fromTheme(QString::fromStdString(themed)).pixmap(QSize(size, size), ratio);
        // Dropped only if both sides fall short: for 48 wanted pixels a 32 by 32 result goes, and
        // the pointer's image is tried instead.
        if (pm.width() < pixels && pm.height() < pixels) pm = QPixmap(); // the theme has nothing larger
    }
    PointerImage img;
    if (pm.isNull() && pointerImage(icon, img)) {
        // QImage borrows the pixels without copying them, so img has to live until the pixmap has
        // been made.
        QImage image(reinterpret_cast<const uchar*>(img.argb.data()), int(img.cx), int(img.cy), int(img.cx * 4),
                     QImage::Format_ARGB32);
        pm = QPixmap::fromImage(image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Without the ratio, the 48 pixels would be drawn 48 logical units wide instead of 32.
        pm.setDevicePixelRatio(ratio);
    }
    cache.insert(key, pm);
    return pm;
}

QSize RecordDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    auto* view = dynamic_cast<const CnrView*>(option.widget);
    if (!cnr_ || !view) return QStyledItemDelegate::sizeHint(option, index);
    int icon = (cnr_->attr & VCA_DRAWICON) && !(cnr_->attr & VCV_TEXT) ? view->iconSize() : 0;
    int line = option.fontMetrics.height();
    if (cnr_->attr & VCV_ICON) return view->gridSize();
    int textWidth = option.fontMetrics.horizontalAdvance(index.data().toString());
    // A 16 pixel icon with text 100 wide and 18 high gives 6 + 16 + 6 + 100 + 8 = 136 by 18 + 6 =
    // 24.
    return QSize(6 + icon + (icon ? 6 : 0) + textWidth + 8, std::max(icon, line) + 6);
}

// False, also when there is no owner, means the caller draws the part itself. Saving and restoring
// the painter undoes the shift below and keeps the owner's pen or brush out of the rest of the
// paint.
bool RecordDelegate::ownerDraws(QPainter* p, const QWidget* w, void* record, ULONG emphasis, const QRect& r,
                                ULONG part) const {
    HWND owner = VellQueryWindow(h_, VQW_OWNER);
    if (!owner) return false;
    auto* view = static_cast<const CnrView*>(w);
    QPoint origin = view->viewport()->geometry().topLeft();
    p->save();
    p->translate(-origin); // the owner draws in container window coordinates
    // The shift of the rectangle cancels that of the painter: with the viewport at 2, a left edge
    // of 10 is passed as 12 and lands at 10 again.
    QRect cr = r.translated(origin);
    VellPs ps{p, const_cast<QWidget*>(static_cast<const QWidget*>(view->viewport())), h_};
    VellCnrDrawItemInfo info{static_cast<VellRecordCore*>(record), nullptr};
    // QRect's right and bottom are the last pixels inside, while the owner gets the edges just
    // past them, hence the + 1. The message is sent, not posted, as it points to locals of this
    // call.
    VellOwnerItem item{h_, &ps, emphasis, 0, {cr.left(), cr.top(), cr.right() + 1, cr.bottom() + 1}, part, &info};
    bool drew = VellSendMsg(owner, VM_DRAWITEM, VellQueryWindowULong(h_, VWW_ID), MPARAM(&item)) != 0;
    p->restore();
    return drew;
}

void RecordDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    auto* view = dynamic_cast<const CnrView*>(option.widget);
    if (!cnr_ || !view || size_t(index.row()) >= cnr_->recs.size()) return;
    VellRecordCore* rec = cnr_->recs.at(size_t(index.row()));
    ULONG emph = cnr_->recs.emphasis(rec);
    bool iconView = cnr_->attr & VCV_ICON;
    bool showIcon = (cnr_->attr & VCA_DRAWICON) && !(cnr_->attr & VCV_TEXT);
    int iconSize = view->iconSize();
    QStyle* style = view->style();
    QRect r = option.rect;
    const QPalette& pal = view->palette();

    // Where the parts go.
    QRect iconRect, textRect;
    if (iconView) {
        iconRect = QRect(r.left() + (r.width() - iconSize) / 2, r.top() + 4, iconSize, iconSize);
        // The icon's space is kept even when no icon is drawn. In a cell 80 high with a 32 pixel
        // icon, the icon takes rows 4 to 35 and the text 39 to 77.
        textRect = QRect(r.left() + 2, iconRect.bottom() + 4, r.width() - 4, r.bottom() - iconRect.bottom() - 5);
    } else {
        int x = r.left() + 4;
        if (showIcon) {
            iconRect = QRect(x, r.top() + (r.height() - iconSize) / 2, iconSize, iconSize);
            // right() is the icon's last column, so adding 7 leaves a gap of 6, as sizeHint()
            // counts it.
            x = iconRect.right() + 7;
        }
        textRect = QRect(x, r.top(), r.right() - x - 2, r.height());
    }
    QString text = index.data().toString();
    int flags = iconView ? int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap) : int(Qt::AlignLeft | Qt::AlignVCenter);
    QRect textBox = textRect;
    if (iconView) {
        QRect needed = option.fontMetrics.boundingRect(textRect, flags, text);
        textBox = QRect(textRect.left(), textRect.top(), textRect.width(), std::min(needed.height(), textRect.height()));
        // Centres a box around the text as wrapped, 3 pixels wider on each side: text 40 wide in a
        // cell of 100 gets a box at 27, 46 wide.
        textBox = QRect(r.left() + (r.width() - std::min(needed.width(), textRect.width())) / 2 - 3, textBox.top() - 1,
                        std::min(needed.width(), textRect.width()) + 6, textBox.height() + 2);
    } else {
        // The box starts 4 pixels before the text and ends 4 after it, or at the text area's right
        // edge when the text is too long.
        int w = std::min(option.fontMetrics.horizontalAdvance(text) + 8, textRect.width() + 4);
        textBox = QRect(textRect.left() - 4, r.top() + 1, w, r.height() - 2);
    }
    QRect emphasisBox = iconView ? textBox : textBox.united(showIcon ? iconRect.adjusted(-2, -2, 2, 2) : textBox);
    // In-use, source, target and the cursor frame the whole record; selection marks its text.
    QRect wholeBox = iconView && showIcon ? textBox.united(iconRect.adjusted(-3, -3, 3, 3)) : emphasisBox;

    // In-use: a tinted, hatched background behind the whole record.
    if (emph & VCRA_INUSE) {
        QColor tint = pal.color(QPalette::Highlight);
        tint.setAlpha(40);
        p->fillRect(wholeBox, tint);
        QColor hatch = pal.color(QPalette::Highlight);
        hatch.setAlpha(90);
        p->fillRect(wholeBox, QBrush(hatch, Qt::BDiagPattern));
    }
    // Selected: the palette's highlight, active while the container's window is.
    bool hasFocus = view->hasFocus();
    // The text colour below uses the same group, so highlight and highlighted text stay a matching
    // pair.
    QPalette::ColorGroup group = view->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    if (emph & VCRA_SELECTED) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(pal.brush(group, QPalette::Highlight));
        p->drawRoundedRect(QRectF(iconView ? textBox : emphasisBox), 3, 3);
        p->restore();
    }

    // The owner is asked only if the icon is to be shown and owner drawing is on. It paints over
    // the emphasis background already laid down.
    if (showIcon && !iconRect.isEmpty() &&
        !((cnr_->attr & VCA_OWNERDRAW) && ownerDraws(p, view, rec, emph, iconRect, VCMA_ICON))) {
        QPixmap pm = iconPixmap(rec->hptrIcon, iconSize, p->device()->devicePixelRatioF());
        if (!pm.isNull()) {
            // In icon view the highlight covers just the text, so the icon itself is drawn in its
            // selected look; in the other views the highlight already lies behind it.
            if ((emph & VCRA_SELECTED) && iconView) {
                QIcon ic(pm);
                ic.paint(p, iconRect, Qt::AlignCenter, QIcon::Selected);
            } else {
                p->drawPixmap(iconRect.topLeft(), pm);
            }
        }
    }
    if (!((cnr_->attr & VCA_OWNERDRAW) && ownerDraws(p, view, rec, emph, textRect, VCMA_TEXT))) {
        p->setPen((emph & VCRA_SELECTED) ? pal.color(group, QPalette::HighlightedText) : view->foreground());
        // Icon view wraps the text by its flags; the other views have a single line and shorten it
        // with an ellipsis.
        QString shown = iconView ? text : option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width());
        p->drawText(textRect, flags, shown);
    }

    // Source: a dotted outline; drop target: a solid one; cursor: the focus frame.
    if (emph & VCRA_SOURCE) {
        p->setPen(QPen(view->foreground(), 1, Qt::DotLine));
        // A one pixel outline reaches one pixel past the rectangle's width and height, so both are
        // reduced to stay inside the box.
        p->drawRect(wholeBox.adjusted(0, 0, -1, -1));
    }
    if (cnr_->dropOn == rec) {
        p->setPen(QPen(pal.color(QPalette::Highlight), 2));
        // The two pixel pen straddles the edge, so the rectangle moves in by one on each side.
        p->drawRect(wholeBox.adjusted(1, 1, -1, -1));
    }
    if ((emph & VCRA_CURSORED) && hasFocus) {
        QStyleOptionFocusRect f;
        f.initFrom(view);
        f.rect = wholeBox;
        f.backgroundColor = pal.color(QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &f, p, view);
    }
}

} // namespace vell::ws::cnr

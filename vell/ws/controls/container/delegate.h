#pragma once
// Draws one record: its emphasis (selected, cursored, in-use, source, drop target), icon and text,
// asking the owner to draw the text and icon parts when the container is owner-drawn.
#include <QStyledItemDelegate>

#include "host/ws/types.h"

namespace vell::ws::cnr {

struct Cnr;

class RecordDelegate : public QStyledItemDelegate {
  public:
    RecordDelegate(Cnr* c, HWND h, QObject* parent) : QStyledItemDelegate(parent), cnr_(c), h_(h) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void detach() { cnr_ = nullptr; }

  private:
    // Asks the owner to draw a part; true when it did.
    bool ownerDraws(QPainter* p, const QWidget* w, void* record, ULONG emphasis, const QRect& r, ULONG part) const;
    Cnr* cnr_;
    HWND h_;
};

// The image of an icon handle at a size in logical pixels for a device pixel ratio (cached); null
// for none. A themed icon comes from the theme at that size; a bitmap is scaled from its image.
QPixmap iconPixmap(HPOINTER icon, int size, qreal ratio = 1.0);

} // namespace vell::ws::cnr

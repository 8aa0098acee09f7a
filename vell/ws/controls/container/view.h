#pragma once
// The container's Qt peer: a QListView over a model of the container's records, with a delegate
// that draws emphasis and asks the owner to draw parts. The view never decides anything itself:
// its mouse and keys go to the container's procedure chain, which changes the records and tells
// the model.
#include <QAbstractListModel>
#include <QListView>

#include "host/ws/types.h"

class QLabel;
class QFrame;

namespace vell::ws::cnr {

struct Cnr;

class RecordModel : public QAbstractListModel {
  public:
    RecordModel(Cnr* c, QObject* parent) : QAbstractListModel(parent), cnr_(c) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void detach(); // the container is going: the model is empty from now on

    // What the container tells the model (rows in item order).
    void aboutToInsert(int first, int last) { beginInsertRows({}, first, last); }
    void inserted() { endInsertRows(); }
    void aboutToRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void removed() { endRemoveRows(); }
    void aboutToReset() { beginResetModel(); }
    void wasReset() { endResetModel(); }
    void changed(int first, int last);
    void aboutToReorder() { emit layoutAboutToBeChanged(); }
    void reordered() { emit layoutChanged(); }

    Cnr* cnr() const { return cnr_; }

  private:
    Cnr* cnr_;
};

class CnrView : public QListView {
  public:
    CnrView(Cnr* c, HWND h, QWidget* parent);
    RecordModel* records() const { return model_; }
    Cnr* cnr() const { return cnr_; } // NULL once the container is gone
    HWND hwnd() const { return h_; }
    // The container's attributes, title and presentation parameters changed.
    void applyAttributes();
    void applyPresParams();
    void relayout() { scheduleDelayedItemsLayout(); }
    // While painting is off the records are not laid out: an owner that inserts records one by one
    // and lets the loop run between them (a Group View's fill) would pay a layout of every record
    // per turn. The layout is done once painting is back on: at the first paint or position asked
    // for, else a little later.
    void doItemsLayout() override;
    // Rectangles in container window coordinates (the peer's own coordinates).
    QRect recordRect(int row) const;
    int rowAt(QPoint containerPoint) const;
    QPoint toViewport(QPoint p) const { return p - viewport()->geometry().topLeft(); }
    QPoint fromViewport(QPoint p) const { return p + viewport()->geometry().topLeft(); }
    // How many records Page Up / Page Down move over: a screenful.
    int recordsPerPage() const;
    QColor background() const;
    QColor foreground() const;
    int iconSize() const;
    void detach();

  protected:
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void placeTitle();
    // The layout held while painting was off, now that it is on again.
    void layOutHeld();
    Cnr* cnr_;
    HWND h_;
    RecordModel* model_;
    QLabel* title_;
    QFrame* line_;
    bool layoutHeld_ = false;
};

// Makes the peer of a container window (registered as the class's peer factory).
QWidget* makeView(HWND h, QWidget* parent);

} // namespace vell::ws::cnr

// The container's peer: model, view and the forwarding of the view's input to the container.
#include "vell/ws/controls/container/view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <algorithm>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/presparam.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/container/accessible.h"
#include "vell/ws/controls/container/cnr.h"
#include "vell/ws/controls/container/delegate.h"
#include "vell/ws/dnd/qt_driver.h"
#include "vell/ws/peer_input.h"
#include "vell/ws/ps.h"

namespace vell::ws::cnr {

int RecordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !cnr_ ? 0 : int(cnr_->recs.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const {
    if (!cnr_ || index.row() < 0 || size_t(index.row()) >= cnr_->recs.size()) return {};
    const VellRecordCore* r = cnr_->recs.at(size_t(index.row()));
    if (role == Qt::DisplayRole) return QString::fromUtf8(r->pszIcon ? r->pszIcon : "");
    return {};
}

void RecordModel::detach() {
    beginResetModel();
    cnr_ = nullptr;
    endResetModel();
}

void RecordModel::changed(int first, int last) {
    emit dataChanged(index(first), index(last));
}

namespace {

QColor rgb(ULONG v) {
    return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool presColor(HWND h, ULONG id, ULONG idIndex, QColor& out) {
    ULONG found = 0, value = 0;
    if (!VellQueryPresParam(h, id, idIndex, &found, sizeof value, &value, 0)) return false;
    out = rgb(found == id ? value : VellRgbFromIndex(LONG(value)));
    return true;
}

} // namespace

CnrView::CnrView(Cnr* c, HWND h, QWidget* parent) : QListView(parent), cnr_(c), h_(h) {
    model_ = new RecordModel(c, this);
    setModel(model_);
    setItemDelegate(new RecordDelegate(c, h, this));
    setSelectionMode(QAbstractItemView::NoSelection); // emphasis is the container's, not Qt's
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false); // the background is painted in paintEvent
    viewport()->setMouseTracking(true);
    title_ = new QLabel(this);
    title_->setContentsMargins(6, 3, 6, 3);
    line_ = new QFrame(this);
    line_->setFrameShape(QFrame::HLine);
    line_->setFrameShadow(QFrame::Sunken);
    applyAttributes();
    applyPresParams();
}

void CnrView::doItemsLayout() {
    if (updatesEnabled()) {
        layoutHeld_ = false; // laid out now: nothing held is left to do
        QListView::doItemsLayout();
        return;
    }
    if (layoutHeld_) return;
    layoutHeld_ = true;
    // Qt says nothing when painting comes back on: the next paint or position asked for lays the
    // records out; failing those, look again a little later.
    QTimer::singleShot(30, this, [this] {
        if (!layoutHeld_) return;
        layoutHeld_ = false;
        scheduleDelayedItemsLayout();
    });
}

void CnrView::layOutHeld() {
    if (!layoutHeld_ || !updatesEnabled()) return;
    layoutHeld_ = false;
    QListView::doItemsLayout();
}

int CnrView::iconSize() const {
    bool mini = cnr_ && (cnr_->attr & VCV_MINI);
    int s = int(VellQuerySysValue(mini ? VSV_CXMINIICON : VSV_CXICON));
    return s > 0 ? s : (mini ? 16 : 32);
}

void CnrView::applyAttributes() {
    if (!cnr_) return;
    ULONG a = cnr_->attr;
    int icon = iconSize();
    int line = fontMetrics().height();
    if (a & VCV_ICON) {
        setViewMode(QListView::IconMode);
        setFlow(a & VCV_FLOW ? QListView::TopToBottom : QListView::LeftToRight);
        setWrapping(true);
        setWordWrap(true);
        int w = std::max(icon * 3, fontMetrics().averageCharWidth() * 14);
        setGridSize(QSize(w, icon + 2 * line + 14));
    } else {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(a & VCV_FLOW);
        setWordWrap(false);
        setGridSize(QSize());
    }
    setMovement(QListView::Static);
    viewport()->setAcceptDrops(true); // a static QListView refuses drops; ours are the container's
    setSpacing(a & VCV_ICON ? 0 : 1);
    bool showTitle = a & VCA_CONTAINERTITLE;
    title_->setVisible(showTitle);
    line_->setVisible(showTitle && (a & VCA_TITLESEPARATOR));
    title_->setText(QString::fromUtf8(cnr_->title.c_str()));
    placeTitle();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void CnrView::placeTitle() {
    int top = 0;
    // isHidden, not isVisible: the view itself may not be shown yet.
    if (!title_->isHidden()) {
        QRect r = contentsRect();
        int h = title_->sizeHint().height();
        title_->setGeometry(r.left(), r.top(), r.width(), h);
        top = h;
        if (!line_->isHidden()) {
            line_->setGeometry(r.left(), r.top() + h, r.width(), 2);
            top += 2;
        }
    }
    setViewportMargins(0, top, 0, 0);
}

void CnrView::resizeEvent(QResizeEvent* e) {
    QListView::resizeEvent(e);
    placeTitle();
}

QColor CnrView::background() const {
    QColor c;
    return presColor(h_, VPP_BACKGROUNDCOLOR, VPP_BACKGROUNDCOLORINDEX, c) ? c : palette().color(QPalette::Base);
}

QColor CnrView::foreground() const {
    QColor c;
    return presColor(h_, VPP_FOREGROUNDCOLOR, VPP_FOREGROUNDCOLORINDEX, c) ? c : palette().color(QPalette::Text);
}

void CnrView::applyPresParams() {
    QPalette p = palette();
    p.setColor(QPalette::Base, background());
    p.setColor(QPalette::Text, foreground());
    setPalette(p);
    if (cnr_) applyAttributes(); // the font may have changed the grid
}

void CnrView::detach() {
    cnr_ = nullptr;
    static_cast<RecordDelegate*>(itemDelegate())->detach();
    model_->detach();
}

QRect CnrView::recordRect(int row) const {
    const_cast<CnrView*>(this)->layOutHeld();
    QRect r = visualRect(model_->index(row));
    if (!r.isValid()) return r;
    return r.translated(viewport()->geometry().topLeft());
}

int CnrView::recordsPerPage() const {
    QRect first = visualRect(model_->index(0));
    if (!first.isValid() || first.height() <= 0) return 1;
    int rows = std::max(1, viewport()->height() / (first.height() + 2 * spacing()));
    if (viewMode() != QListView::IconMode) return rows;
    int perRow = std::max(1, viewport()->width() / std::max(1, gridSize().width()));
    return rows * perRow;
}

int CnrView::rowAt(QPoint containerPoint) const {
    const_cast<CnrView*>(this)->layOutHeld();
    QPoint vp = toViewport(containerPoint);
    if (!viewport()->rect().contains(vp)) return -1;
    QModelIndex i = indexAt(vp);
    return i.isValid() ? i.row() : -1;
}

void CnrView::paintEvent(QPaintEvent* e) {
    layOutHeld();
    {
        QPainter p(viewport());
        bool painted = false;
        if (cnr_ && (cnr_->attr & VCA_OWNERPAINTBACKGROUND)) {
            QPoint origin = viewport()->geometry().topLeft();
            p.save();
            p.translate(-origin); // the owner paints in container window coordinates
            VellPs ps{&p, viewport(), h_};
            QRect r = e->rect().translated(origin);
            VellOwnerBackground ob{h_, &ps, {r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                                   VellQueryWindowULong(h_, VWW_ID)};
            painted = VellSendMsg(h_, VCM_PAINTBACKGROUND, MPARAM(&ob), 0) != 0;
            p.restore();
        }
        if (!painted) p.fillRect(e->rect(), background());
    }
    QListView::paintEvent(e);
    if (!cnr_) return;
    // The gap of an ordered drop: a line after the record (or before the first); beside the icon
    // in the icon view, under the line in the others.
    if (cnr_->dropAfter) {
        QPainter p(viewport());
        QRect r;
        bool icons = (cnr_->attr & VCV_ICON) && !(cnr_->attr & (VCV_NAME | VCV_TEXT));
        if (cnr_->dropAfter == VCMA_FIRST) {
            r = cnr_->recs.size() ? visualRect(model_->index(0)) : QRect(0, 0, viewport()->width(), 0);
            if (icons) r.setRight(r.left() - 1);
            else r.setBottom(r.top() - 1);
        } else {
            r = visualRect(model_->index(int(cnr_->recs.indexOf(cnr_->dropAfter))));
        }
        QPen pen(palette().color(QPalette::Highlight), 2);
        p.setPen(pen);
        if (icons)
            p.drawLine(r.right() + 1, r.top() + 2, r.right() + 1, r.bottom() - 2);
        else
            p.drawLine(r.left() + 2, r.bottom() + 1, viewport()->width() - 4, r.bottom() + 1);
    }
    if (hasFocus()) {
        QPainter p(viewport());
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
    // Source emphasis on the container as a whole: a dotted outline around everything.
    if (cnr_->wholeEmphasis & VCRA_SOURCE) {
        QPainter p(viewport());
        p.setPen(QPen(foreground(), 1, Qt::DotLine));
        p.drawRect(viewport()->rect().adjusted(1, 1, -2, -2));
    }
}

// The pane with the keyboard's focus shows it: its title in the highlight colours and a frame in
// the highlight colour around its records, so a user tabbing between panes sees where the keys go.
void CnrView::focusInEvent(QFocusEvent* e) {
    QListView::focusInEvent(e);
    // The record where the keys act, after the list itself: the window system's focus notice came
    // before Qt's, when the view did not have the focus yet, so this is where it can be told.
    if (cnr_) announceFocus(*cnr_);
    title_->setAutoFillBackground(true);
    title_->setBackgroundRole(QPalette::Highlight);
    title_->setForegroundRole(QPalette::HighlightedText);
    viewport()->update();
}

void CnrView::focusOutEvent(QFocusEvent* e) {
    QListView::focusOutEvent(e);
    title_->setAutoFillBackground(false);
    title_->setBackgroundRole(QPalette::Window);
    title_->setForegroundRole(QPalette::WindowText);
    viewport()->update();
}

bool CnrView::viewportEvent(QEvent* e) {
    // The viewport's input is the container's: delivered as the view's own in its coordinates, as
    // messages through the procedure chain.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        deliverPeerMouse(this, *me, me->position() + viewport()->geometry().topLeft());
        return true;
    }
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        QContextMenuEvent mapped(ce->reason(), fromViewport(ce->pos()), ce->globalPos(), ce->modifiers());
        QCoreApplication::sendEvent(this, &mapped);
        return true;
    }
    default:
        return QListView::viewportEvent(e);
    }
}

// Input the container's procedure did not take ends here: Qt's own item-view behaviour (selection,
// editing, its drags) would compete with the container's.
void CnrView::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void CnrView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void CnrView::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}
void CnrView::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}
void CnrView::keyPressEvent(QKeyEvent* e) {
    e->accept();
}
void CnrView::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
}

void CnrView::dragEnterEvent(QDragEnterEvent* e) {
    dnd::qtDragEnter(h_, e, fromViewport(e->position().toPoint()));
}
void CnrView::dragMoveEvent(QDragMoveEvent* e) {
    dnd::qtDragMove(h_, e, fromViewport(e->position().toPoint()));
}
void CnrView::dragLeaveEvent(QDragLeaveEvent* e) {
    dnd::qtDragLeave(h_);
    e->accept();
}
void CnrView::dropEvent(QDropEvent* e) {
    dnd::qtDrop(h_, e, fromViewport(e->position().toPoint()));
}

QWidget* makeView(HWND h, QWidget* parent) {
    Cnr* c = cnrOf(h);
    if (!c) return nullptr;
    auto* v = new CnrView(c, h, parent);
    c->view = v;
    return v;
}

} // namespace vell::ws::cnr

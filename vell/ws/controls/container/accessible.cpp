// The container's peer to assistive technology: a list of its records (accessible.h).
#include "vell/ws/controls/container/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <unordered_map>
#include <unordered_set>

#include "host/ws/window.h"
#include "vell/ws/controls/container/cnr.h"
#include "vell/ws/controls/container/view.h"
#include "vell/ws/object_hook.h"

namespace vell::ws::cnr {
namespace {

// Events for more records than this at once become one event on the list: a client that listens
// reads the list again, and a fill of thousands of records does not send thousands of events.
constexpr int kEventsPerChange = 64;

// Views whose list a client has asked for. Only they announce changes: a container nobody reads
// (no screen reader running) spends nothing on events. GUI thread only.
std::unordered_set<const QWidget*>& read() {
    // Never destroyed: Qt deletes the interfaces, which leave this set, as late as its own exit.
    static auto* views = new std::unordered_set<const QWidget*>;
    return *views;
}

// Null means no observer. The pointer is read at each announcement, so a change takes effect from
// the next event on.
void (*g_observer)(QAccessibleEvent*) = nullptr;

// The observer is called first and gets the same event object as Qt. Both calls take a pointer to
// an event on the caller's stack, so an observer that wants to keep something has to copy it.
void announce(QAccessibleEvent& ev) {
    if (g_observer) g_observer(&ev);
    QAccessible::updateAccessibility(&ev);
}

// One record as a list item. It keeps the record's pointer and reads text, emphasis and position
// afresh at each query, so there is no copy here to update.
class RecordItem : public QAccessibleInterface {
  public:
    RecordItem(CnrView* view, VellRecordCore* r) : view_(view), rec_(r) {}

    VellRecordCore* record() const { return rec_; }
    const CnrView* view() const { return view_; }
    // Valid while the view exists, still has its container and that container still holds the
    // record. text(), rect() and state() test this before they use the record.
    bool isValid() const override {
        Cnr* c = view_ ? view_->cnr() : nullptr;
        return c && c->recs.contains(rec_);
    }
    // A record is not a QObject, so clients and events reach the item through the id it is
    // registered under in itemFor().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return QString::fromUtf8(rec_->pszIcon ? rec_->pszIcon : "");
        if (t == QAccessible::Description) return QString::fromStdString(describeRecord(*view_->cnr(), rec_));
        return {};
    }

    // The record's rectangle is in view coordinates. Only its corner is mapped to the screen and
    // the size is kept; a record without a valid rectangle gives an empty one.
    QRect rect() const override {
        if (!isValid()) return {};
        Cnr* c = view_->cnr();
        QRect r = view_->recordRect(int(c->recs.indexOf(rec_)));
        return r.isValid() ? QRect(view_->mapToGlobal(r.topLeft()), r.size()) : QRect();
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        ULONG emphasis = view_->cnr()->recs.emphasis(rec_);
        s.selectable = true;
        s.focusable = true;
        s.selected = (emphasis & VCRA_SELECTED) != 0;
        // The cursored record keeps its emphasis while the focus is elsewhere, so it counts as
        // focused only when the view has the focus too.
        s.focused = (emphasis & VCRA_CURSORED) && view_->hasFocus();
        s.disabled = !view_->isEnabled();
        QRect r = view_->recordRect(int(view_->cnr()->recs.indexOf(rec_)));
        s.invisible = !view_->isVisible();
        // The viewport's geometry is in the view's coordinates, as the record's rectangle is, so
        // the two can be compared directly. A record scrolled away is offscreen but not invisible.
        s.offscreen = !r.isValid() || !view_->viewport()->geometry().intersects(r);
        return s;
    }

  private:
    QPointer<CnrView> view_;
    VellRecordCore* rec_;
};

// The list interface of one view. It hands out record items on demand, and the model's signals
// tell it when to announce a change and when to drop an item.
class CnrAccessible : public QAccessibleWidget {
  public:
    explicit CnrAccessible(CnrView* view) : QAccessibleWidget(view, QAccessible::List), view_(view) {
        // From here on listOf() finds this view, so emphasis and focus changes are announced as
        // well as model changes.
        read().insert(view);
        RecordModel* m = view->records();
        // The lambdas hold this object while their context is the view, which may outlive it. The
        // connections are therefore kept so that the destructor can cut them.
        links_ = {
            QObject::connect(m, &QAbstractItemModel::rowsInserted, view,
                             [this](const QModelIndex&, int first, int last) { inserted(first, last); }),
            QObject::connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, view,
                             [this](const QModelIndex&, int first, int last) { removing(first, last); }),
            QObject::connect(m, &QAbstractItemModel::modelAboutToBeReset, view, [this] { forgetAll(); }),
            QObject::connect(m, &QAbstractItemModel::modelReset, view, [this] { announceList(QAccessible::ObjectReorder); }),
            QObject::connect(m, &QAbstractItemModel::layoutChanged, view, [this] { announceList(QAccessible::ObjectReorder); }),
            QObject::connect(m, &QAbstractItemModel::dataChanged, view,
                             [this](const QModelIndex& a, const QModelIndex& b) { changed(a.row(), b.row()); }),
        };
    }
    // The connections go before the items, so no model signal can reach a half-destroyed list. The
    // items are registered with Qt separately and would otherwise stay there without their list.
    ~CnrAccessible() override {
        read().erase(view_);
        for (auto& link : links_) QObject::disconnect(link);
        forgetAll();
    }

    CnrView* view() const { return static_cast<CnrView*>(widget()); }
    Cnr* cnr() const { return view()->cnr(); }

    int childCount() const override {
        Cnr* c = cnr();
        return c ? int(c->recs.size()) : 0;
    }
    QAccessibleInterface* child(int i) const override {
        Cnr* c = cnr();
        // The negative test comes before the conversion to size_t, which would turn -1 into a huge
        // index.
        if (!c || i < 0 || size_t(i) >= c->recs.size()) return nullptr;
        return itemFor(c->recs.at(size_t(i)));
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        auto* item = dynamic_cast<const RecordItem*>(iface);
        Cnr* c = cnr();
        // An item of another container's list is no child here, even though it is a RecordItem
        // too.
        if (!item || !c || item->view() != view()) return -1;
        size_t i = c->recs.indexOf(item->record());
        return i < c->recs.size() ? int(i) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        Cnr* c = cnr();
        if (!c) return nullptr;
        int row = view()->rowAt(view()->mapFromGlobal(QPoint(x, y)));
        // The point arrives in screen coordinates and is mapped into the view; a negative row
        // means no record lies there.
        return row < 0 ? nullptr : itemFor(c->recs.at(size_t(row)));
    }
    QAccessibleInterface* focusChild() const override {
        Cnr* c = cnr();
        if (!c || !view()->hasFocus()) return nullptr;
        return c->cursor ? itemFor(c->cursor) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        QString own = QAccessibleWidget::text(t);
        if (!own.isEmpty()) return own;
        // The container's title names the list ("Groups"); without one, its window text.
        Cnr* c = cnr();
        if (c && !c->title.empty()) return QString::fromUtf8(c->title.c_str());
        // Starts out empty, so the test of the first character below also holds if the query
        // writes nothing.
        char text[256] = "";
        VellQueryWindowText(view()->hwnd(), sizeof text, text);
        // A container that is all its window shows (the desktop's) goes by the window's title.
        return text[0] ? QString::fromUtf8(text) : view()->window()->windowTitle();
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        if (Cnr* c = cnr()) s.multiSelectable = (styleOf(*c) & (VCCS_EXTENDEDSEL | VCCS_MULTIPLESEL)) != 0;
        return s;
    }

    // The item of a record, made once and kept until the record leaves the container.
    RecordItem* itemFor(VellRecordCore* r) const {
        auto it = items_.find(r);
        if (it != items_.end())
            if (auto* known = static_cast<RecordItem*>(QAccessible::accessibleInterface(it->second.id))) return known;
        // Reached for a record without an item, and also when Qt no longer knows the stored id;
        // the map entry is then overwritten with the new one.
        auto* item = new RecordItem(view(), r);
        // Registering hands the item to Qt, and the map keeps just the id. The item is freed
        // through deleteAccessibleInterface(), not with delete. The name is stored so that
        // changed() can tell a real edit from a mere redraw.
        items_[r] = {QAccessible::registerAccessibleInterface(item),
                     QString::fromUtf8(r->pszIcon ? r->pszIcon : "")};
        return item;
    }

    // Makes and registers the item if the record has none yet, so an event can be the first thing
    // that creates it.
    void send(VellRecordCore* r, QAccessible::Event type) {
        QAccessibleEvent ev(itemFor(r), type);
        announce(ev);
    }

  private:
    struct Known {
        QAccessible::Id id;
        QString name; // as last announced
    };

    void forget(VellRecordCore* r) {
        auto it = items_.find(r);
        if (it == items_.end()) return;
        // The id is copied out because erasing the entry invalidates the iterator. The entry goes
        // first, so the map does not name an interface that is being deleted.
        QAccessible::Id id = it->second.id;
        items_.erase(it);
        QAccessible::deleteAccessibleInterface(id);
    }
    void forgetAll() {
        // The map is emptied before the first interface is deleted, so a lookup during the loop
        // finds no old id. The clear() is needed because a moved-from map is left in an
        // unspecified state.
        auto items = std::move(items_);
        items_.clear();
        for (auto& [r, known] : items) QAccessible::deleteAccessibleInterface(known.id);
    }
    void announceList(QAccessible::Event type) {
        QAccessibleEvent ev(view(), type);
        announce(ev);
    }
    void inserted(int first, int last) {
        Cnr* c = cnr();
        if (!c) return;
        // The last row is inclusive: rows 0 to 63 differ by 63 and send 64 events, while rows 0 to
        // 64 differ by 64 and send a single reorder.
        if (last - first >= kEventsPerChange) return announceList(QAccessible::ObjectReorder);
        for (int i = first; i <= last && size_t(i) < c->recs.size(); ++i) send(c->recs.at(size_t(i)), QAccessible::ObjectCreated);
    }
    // Runs before the rows go, while their indexes still lead to the records. Items are dropped
    // whatever the count: removing 200 rows forgets up to 200 items but sends one reorder.
    void removing(int first, int last) {
        Cnr* c = cnr();
        if (!c) return;
        bool tell = last - first < kEventsPerChange;
        for (int i = first; i <= last && size_t(i) < c->recs.size(); ++i) {
            VellRecordCore* r = c->recs.at(size_t(i));
            // Has to come before forget(), since the event refers to the item's interface.
            if (tell) send(r, QAccessible::ObjectDestroyed);
            forget(r);
        }
        if (!tell) announceList(QAccessible::ObjectReorder);
    }
    // A record's text may have been edited: its name changes for a client that knows the item.
    void changed(int first, int last) {
        Cnr* c = cnr();
        // An invalid model index has row -1, which the test of the first row turns away before it
        // is used as an index.
        if (!c || first < 0 || last - first >= kEventsPerChange) return;
        for (int i = first; i <= last && size_t(i) < c->recs.size(); ++i) {
            VellRecordCore* r = c->recs.at(size_t(i));
            auto it = items_.find(r);
            // No item means no client was given this record, so there is no old name to correct.
            if (it == items_.end()) continue;
            QString now = QString::fromUtf8(r->pszIcon ? r->pszIcon : "");
            if (now == it->second.name) continue;
            // Stored before the event goes out, so a further change signal with the same text
            // sends nothing.
            it->second.name = now;
            send(r, QAccessible::NameChanged);
        }
    }

    const QWidget* view_; // the key in read(), never used to reach the view
    // Mutable because const queries such as child() and focusChild() create items on first use.
    mutable std::unordered_map<VellRecordCore*, Known> items_;
    std::vector<QMetaObject::Connection> links_;
};

// Qt offers it objects of many kinds, so the cast decides. Null leaves the object to Qt's other
// factories.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<CnrView*>(object)) return new CnrAccessible(view);
    return nullptr;
}

CnrAccessible* listOf(Cnr& c) {
    // The set is tested first because queryAccessibleInterface() would create an interface for a
    // view no client has asked about, and so start announcements for it.
    if (!c.view || !read().count(c.view.data())) return nullptr;
    return dynamic_cast<CnrAccessible*>(QAccessible::queryAccessibleInterface(c.view.data()));
}

} // namespace

void observeAnnouncements(void (*observer)(QAccessibleEvent*)) {
    g_observer = observer;
}

void installAccessibility() {
    static bool done = false;
    if (done) return;
    done = true;
    QAccessible::installFactory(factory);
}

// Joins the parts that are not empty with a comma: an owner's "2 files" on a record in use begins
// "2 files, open".
std::string describeRecord(Cnr& c, VellRecordCore* r) {
    std::string out;
    auto add = [&out](const std::string& part) {
        if (part.empty()) return;
        out += (out.empty() ? "" : ", ") + part;
    };
    char own[256] = "";
    VellCnrDescription d{c.hwnd, r, own, sizeof own};
    if (notifyOwner(c, VCN_QUERYDESCRIPTION, MPARAM(&d))) {
        // The owner fills the buffer, so its last byte is forced to be the terminator; at most 255
        // characters are taken.
        own[sizeof own - 1] = '\0';
        add(own);
    }
    if (c.recs.emphasis(r) & VCRA_INUSE) add("open");
    add(vell::ws::recordShadowText(r));
    return out;
}

// The changed bits say what to announce, and the current emphasis gives the direction. Moving the
// cursor from one record to another gives one focus event, for the record that gained it.
void announceEmphasis(Cnr& c, VellRecordCore* r, ULONG changedBits) {
    CnrAccessible* list = listOf(c);
    if (!list || !c.recs.contains(r)) return;
    ULONG now = c.recs.emphasis(r);
    if (changedBits & VCRA_SELECTED) {
        // The state in this event marks which states changed, not their new values, so selected is
        // set for a deselection too. The add or remove event after it tells the two apart.
        QAccessible::State s;
        s.selected = true;
        QAccessibleStateChangeEvent ev(list->itemFor(r), s);
        announce(ev);
        list->send(r, (now & VCRA_SELECTED) ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    }
    if ((changedBits & VCRA_CURSORED) && (now & VCRA_CURSORED) && c.view->hasFocus())
        list->send(r, QAccessible::Focus);
    // In-use has no state of its own here; it shows as "open" in the text from describeRecord().
    if (changedBits & VCRA_INUSE) list->send(r, QAccessible::DescriptionChanged);
}

// Covers the cursor set while the view lacked the focus, for which announceEmphasis() sends no
// focus event.
void announceFocus(Cnr& c) {
    CnrAccessible* list = listOf(c);
    if (list && c.cursor && c.view->hasFocus()) list->send(c.cursor, QAccessible::Focus);
}

} // namespace vell::ws::cnr

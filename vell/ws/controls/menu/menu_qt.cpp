// The Qt side of menus: a QMenu for each pop-up, pull-down and submenu as it opens, and a QMenuBar
// as the peer of a menu bar, all rebuilt from the items the menu procedure keeps. Qt's signals lead
// back into the sessions, which send the notices.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QPointer>
#include <QTimer>
#include <map>

#include "host/ws/window.h"
#include "vell/ws/controls/menu/menu_data.h"
#include "vell/ws/gui.h"
#include "vell/ws/peer.h"
#include "vell/ws/peer_input.h"

namespace vell::ws::menu {
namespace {

constexpr const char* kMenuProperty = "vell.menu"; // the menu window a QMenu shows

std::map<HWND, QPointer<QMenu>> g_shown; // the QMenu showing each menu window, while it exists

bool canShow() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && gui::isGuiThread();
}

QString qtText(const std::string& text) {
    return QString::fromStdString(qtMnemonicText(text));
}

HWND menuShownBy(const QMenu* qm) {
    QVariant v = qm->property(kMenuProperty);
    return v.isValid() ? HWND(v.toUInt()) : 0;
}

void fillMenu(QMenu* qm, HWND menu);

// A submenu QMenu: filled when it opens (after the notices), closed back into the session.
QMenu* submenuOf(QWidget* parent, HWND menu, const Item& item) {
    auto* sub = new QMenu(qtText(item.text), parent);
    USHORT id = item.id;
    QObject::connect(sub, &QMenu::aboutToShow, sub, [menu, id, sub] {
        HWND s = openSubmenu(menu, id);
        sub->setProperty(kMenuProperty, uint(s));
        if (s) {
            fillMenu(sub, s);
            g_shown[s] = sub;
        } else {
            sub->clear();
        }
    });
    QObject::connect(sub, &QMenu::aboutToHide, sub, [sub] {
        if (HWND s = menuShownBy(sub)) menuClosed(s);
    });
    return sub;
}

void applyItem(QAction* a, const Item& item) {
    a->setText(qtText(item.text));
    a->setEnabled(!(item.attribute & VMIA_DISABLED));
    bool checked = item.attribute & VMIA_CHECKED;
    a->setCheckable(checked);
    a->setChecked(checked);
}

void fillMenu(QMenu* qm, HWND menu) {
    for (QMenu* old : qm->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    qm->clear();
    MenuData* d = dataOf(menu);
    if (!d) return;
    for (const Item& item : d->items) {
        if (item.style & VMIS_SEPARATOR) {
            qm->addSeparator();
            continue;
        }
        QAction* a = item.submenu ? qm->addMenu(submenuOf(qm, menu, item)) : qm->addAction(QString());
        applyItem(a, item);
        a->setCheckable(a->isCheckable() && !item.submenu);
        a->setData(uint(item.id));
        if (!item.submenu) {
            USHORT id = item.id;
            QObject::connect(a, &QAction::triggered, a, [menu, id] { itemChosen(menu, id); });
        }
    }
}

// The same items in the same kinds: the actions can be updated where they stand.
bool sameShape(const QList<QAction*>& actions, const MenuData& d) {
    if (actions.size() != qsizetype(d.items.size())) return false;
    for (size_t i = 0; i < d.items.size(); ++i) {
        const Item& item = d.items[i];
        if (actions[i]->isSeparator() != bool(item.style & VMIS_SEPARATOR)) return false;
        if (!actions[i]->isSeparator() && actions[i]->data().toUInt() != item.id) return false;
        if ((actions[i]->menu() != nullptr) != (item.submenu != 0)) return false;
    }
    return true;
}

void fillBar(QMenuBar* bar, HWND menu) {
    MenuData* d = dataOf(menu);
    if (!d) return;
    if (sameShape(bar->actions(), *d)) {
        for (size_t i = 0; i < d->items.size(); ++i)
            if (!bar->actions()[i]->isSeparator()) applyItem(bar->actions()[i], d->items[i]);
        return;
    }
    bar->clear();
    for (const Item& item : d->items) {
        if (item.style & VMIS_SEPARATOR) {
            bar->addSeparator();
            continue;
        }
        QAction* a = item.submenu ? bar->addMenu(submenuOf(bar, menu, item)) : bar->addAction(QString());
        applyItem(a, item);
        a->setCheckable(false);
        a->setData(uint(item.id));
        if (!item.submenu) {
            USHORT id = item.id;
            QObject::connect(a, &QAction::triggered, a, [menu, id] { itemChosen(menu, id); });
        }
    }
}

} // namespace

std::string qtMnemonicText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&&";
        else if (c == '~') out += '&';
        else out += c;
    }
    return out;
}

void itemsChanged(HWND menu) {
    if (!canShow()) return;
    if (auto* bar = qobject_cast<QMenuBar*>(peerOf(menu))) fillBar(bar, menu);
    auto it = g_shown.find(menu);
    if (it == g_shown.end()) return;
    QMenu* qm = it->second;
    if (!qm || !qm->isVisible() || menuShownBy(qm) != menu) {
        g_shown.erase(it);
        return;
    }
    MenuData* d = dataOf(menu);
    if (d && sameShape(qm->actions(), *d)) {
        for (size_t i = 0; i < d->items.size(); ++i)
            if (!qm->actions()[i]->isSeparator()) applyItem(qm->actions()[i], d->items[i]);
    } else {
        // Not inside a signal of the menu being rebuilt.
        QTimer::singleShot(0, qm, [qm, menu] {
            if (VellIsWindow(menu)) fillMenu(qm, menu);
        });
    }
}

bool showPopup(HWND menu, LONG x, LONG y, USHORT initialItem, ULONG flags) {
    if (!canShow()) return false;
    auto* qm = new QMenu;
    qm->setProperty(kMenuProperty, uint(menu));
    fillMenu(qm, menu);
    g_shown[menu] = qm;
    QObject::connect(qm, &QMenu::aboutToHide, qm, [qm, menu] {
        menuClosed(menu);
        qm->deleteLater();
    });
    QAction* at = nullptr;
    for (QAction* a : qm->actions())
        if (!a->isSeparator() && (!initialItem || a->data().toUInt() == initialItem)) {
            at = a;
            break;
        }
    qm->popup(QPoint(x, y), (flags & VPU_POSITIONONITEM) ? at : nullptr);
    if ((flags & VPU_SELECTITEM) && at) qm->setActiveAction(at);
    return true;
}

bool showSubmenu(HWND menu, USHORT itemId) {
    if (!canShow()) return false;
    auto it = g_shown.find(menu);
    QMenu* qm = it == g_shown.end() ? nullptr : it->second.data();
    if (!qm || !qm->isVisible() || menuShownBy(qm) != menu) return false;
    for (QAction* a : qm->actions()) {
        if (!a->menu() || a->data().toUInt() != itemId) continue;
        qm->setActiveAction(a); // Qt pops the submenu of the active item up at once
        return a->menu()->isVisible() && menuShownBy(a->menu()) != 0;
    }
    return false;
}

void hidePopup(HWND root) {
    if (!canShow()) return;
    if (auto* bar = qobject_cast<QMenuBar*>(peerOf(root))) {
        for (QAction* a : bar->actions())
            if (a->menu() && a->menu()->isVisible()) a->menu()->hide();
        return;
    }
    auto it = g_shown.find(root);
    if (it != g_shown.end() && it->second && it->second->isVisible()) it->second->hide();
}

namespace {

QMenuBar* shownBar(HWND bar) {
    auto* qbar = canShow() ? qobject_cast<QMenuBar*>(peerOf(bar)) : nullptr;
    return qbar && qbar->isVisible() ? qbar : nullptr;
}

// The title the user works on: the bar has the keyboard, or the title's pull-down is open (a title
// merely under the pointer does not count).
QAction* workedTitle(QMenuBar* qbar) {
    QAction* a = qbar->activeAction();
    if (!a) return nullptr;
    return qbar->hasFocus() || (a->menu() && a->menu()->isVisible()) ? a : nullptr;
}

// Highlighting a title without opening it is the state Qt's bar enters when Alt is pressed and
// released alone; Qt offers no other way in. The bar watches its parent for the press and the
// whole application for the release, which goes to an object of no window. Neither becomes a key
// for the host's windows: the user pressed none.
void enterKeyboardUse(QMenuBar* qbar) {
    QtOnlyKeys notTheUsers;
    QWidget* watched = qbar->parentWidget() ? qbar->parentWidget() : qbar->window();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(watched, &press);
    QObject nobody;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&nobody, &release);
}

} // namespace

bool barKeyboard(HWND bar, bool on) {
    QMenuBar* qbar = shownBar(bar);
    if (!qbar) return false;
    bool has = workedTitle(qbar) != nullptr;
    if (on == has) return true;
    if (on) {
        enterKeyboardUse(qbar);
        // A style without Alt navigation: the first pull-down opens instead.
        if (!qbar->activeAction())
            for (QAction* a : qbar->actions())
                if (!a->isSeparator() && a->isEnabled()) {
                    qbar->setActiveAction(a);
                    break;
                }
        return workedTitle(qbar) != nullptr;
    }
    // As Escape on the bar, which gives the focus back to the widget that had it.
    QtOnlyKeys notTheUsers;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(qbar, &escape);
    return true;
}

int barHighlighted(HWND bar) {
    QMenuBar* qbar = shownBar(bar);
    QAction* a = qbar ? workedTitle(qbar) : nullptr;
    return a ? int(a->data().toUInt()) : -1;
}

void naturalSize(HWND menu, LONG& cx, LONG& cy) {
    if (canShow()) {
        QMenu qm;
        fillMenu(&qm, menu);
        QSize s = qm.sizeHint();
        cx = s.width(), cy = s.height();
        return;
    }
    // Without Qt: the size of the texts in a typical menu font.
    MenuData* d = dataOf(menu);
    cx = 48, cy = 8;
    if (!d) return;
    for (const Item& item : d->items) {
        cx = std::max<LONG>(cx, LONG(item.text.size()) * 7 + 48);
        cy += (item.style & VMIS_SEPARATOR) ? 9 : 23;
    }
}

namespace {

// A menu bar whose title the keyboard is on looks as if its pull-down were open. Styles such as
// Fusion mark a title only while its pull-down is open, which left a keyboard user (F10, Alt) with
// nothing on the screen to say where the keyboard was.
class MenuBarPeer : public QMenuBar {
  public:
    using QMenuBar::QMenuBar;

  protected:
    void paintEvent(QPaintEvent* e) override {
        QMenuBar::paintEvent(e);
        QAction* a = activeAction();
        if (!a || !hasFocus() || (a->menu() && a->menu()->isVisible())) return;
        QPainter painter(this);
        QStyleOptionMenuItem opt;
        initStyleOption(&opt, a);
        opt.rect = actionGeometry(a);
        opt.state |= QStyle::State_Selected | QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_MenuBarItem, &opt, &painter, this);
    }
};

} // namespace

void registerPeers() {
    registerPeerFactory(VC_MENU, [](HWND h, QWidget* parent) -> QWidget* {
        if (!(VellQueryWindowStyle(h) & VMS_ACTIONBAR)) return nullptr;
        auto* bar = new MenuBarPeer(parent);
        bar->setNativeMenuBar(false);
        fillBar(bar, h);
        return bar;
    });
}

} // namespace vell::ws::menu

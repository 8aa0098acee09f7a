// The application as assistive technology sees it: its top-level windows, pop-up menus included.
// Qt's own application object leaves pop-ups out of its children, so a screen reader met a menu
// only through the focus on its items and could not read the menu as a whole; ours lists them.
#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QWindow>

namespace {

class ApplicationAccessible : public QAccessibleObject {
  public:
    ApplicationAccessible() : QAccessibleObject(qApp) {}
    QWindow* window() const override { return nullptr; }
    int childCount() const override { return int(tops().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(tops().indexOf(child->object())) : -1;
    }
    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int index) const override {
        QObjectList list = tops();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QWindow* w = QGuiApplication::focusWindow();
        return w ? w->accessibleRoot() : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return QGuiApplication::applicationName();
        case QAccessible::Description:
            return QGuiApplication::applicationFilePath();
        default:
            return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }

  private:
    // Every top-level window but the screen itself, in Qt's order.
    static QObjectList tops() {
        QObjectList list;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->type() == Qt::Desktop) continue;
            if (QAccessibleInterface* root = w->accessibleRoot())
                if (root->object()) list.append(root->object());
        }
        return list;
    }
};

QAccessibleInterface* applicationAccessible(const QString&, QObject* object) {
    return object && object == qApp ? new ApplicationAccessible : nullptr;
}

// Installed when the library loads: before Qt's bridge first asks for the application.
[[maybe_unused]] const bool g_installed = (QAccessible::installFactory(applicationAccessible), true);

} // namespace

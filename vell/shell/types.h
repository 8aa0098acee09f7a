#pragma once
// The structured values of the service on the bus: the class list a(ss) and the contents a(uss).
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace vell::shell {

struct ClassItem {
    QString className;
    QString module;
};
struct ContentItem {
    uint handle = 0;
    QString className;
    QString title;
};
using ClassList = QList<ClassItem>;
using ContentList = QList<ContentItem>;

QDBusArgument& operator<<(QDBusArgument& arg, const ClassItem& c);
const QDBusArgument& operator>>(const QDBusArgument& arg, ClassItem& c);
QDBusArgument& operator<<(QDBusArgument& arg, const ContentItem& c);
const QDBusArgument& operator>>(const QDBusArgument& arg, ContentItem& c);

// Registers the types with Qt's meta-type system and QtDBus (once per process; any thread).
void registerBusTypes();

} // namespace vell::shell

Q_DECLARE_METATYPE(vell::shell::ClassItem)
Q_DECLARE_METATYPE(vell::shell::ContentItem)

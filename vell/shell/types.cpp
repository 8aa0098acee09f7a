// Marshalling of the service's structured values.
#include "vell/shell/types.h"

#include <QDBusMetaType>
#include <mutex>

namespace vell::shell {

// Converts the two item structs to and from D-Bus structures field by field; registerBusTypes
// gives QtDBus these operators, which it needs before the items or their lists can travel in a
// message.
QDBusArgument& operator<<(QDBusArgument& arg, const ClassItem& c) {
    arg.beginStructure();
    arg << c.className << c.module;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ClassItem& c) {
    arg.beginStructure();
    // Reads in the order written: both fields are strings, so swapping them would still match the
    // signature and go unnoticed.
    arg >> c.className >> c.module;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const ContentItem& c) {
    arg.beginStructure();
    arg << c.handle << c.className << c.title;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ContentItem& c) {
    arg.beginStructure();
    arg >> c.handle >> c.className >> c.title;
    arg.endStructure();
    return arg;
}

void registerBusTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<ClassItem>();
        qDBusRegisterMetaType<ContentItem>();
        // The lists are meta-types of their own; QtDBus's QList operators stream each element
        // through the operators above.
        qDBusRegisterMetaType<ClassList>();
        qDBusRegisterMetaType<ContentList>();
    });
}

} // namespace vell::shell

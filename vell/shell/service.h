#pragma once
// The shell's D-Bus service: the methods of host/shell/protocol.h, in the same order. Each method
// takes the request off the bus thread at once (a delayed reply) and hands it to the request
// thread; the answer, or a D-Bus error whose message says what was wrong, goes back from there.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "vell/shell/runner.h"
#include "vell/shell/types.h"

namespace vell::shell {

class ShellService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.vell.Shell") // protocol::kInterface

public:
    ShellService(QDBusConnection connection, RequestRunner& runner);

public slots:
    void RegisterClass(const QString& className, const QString& module, const QDBusMessage& msg);
    void DeregisterClass(const QString& className, const QDBusMessage& msg);
    ClassList ListClasses(const QDBusMessage& msg);
    uint CreateObject(const QString& className, const QString& title, const QString& setup, const QString& location,
                      uint option, const QDBusMessage& msg);
    bool SetObjectData(const QString& object, const QString& setup, const QDBusMessage& msg, QStringList& refused);
    void DestroyObject(const QString& object, const QDBusMessage& msg);
    uint QueryObject(const QString& object, const QDBusMessage& msg, QString& className, QString& title,
                     uint& folder, QString& path);
    ContentList ListContents(const QString& folder, const QDBusMessage& msg);
    uint OpenView(const QString& object, const QString& view, const QDBusMessage& msg);
    uint CopyObject(const QString& object, const QString& folder, const QDBusMessage& msg);
    uint MoveObject(const QString& object, const QString& folder, const QDBusMessage& msg);
    uint CreateShadow(const QString& object, const QString& folder, const QDBusMessage& msg);
    uint CreateFromTemplate(const QString& templ, const QString& folder, const QString& title,
                            const QDBusMessage& msg);

private:
    // Runs make on the request thread (guarded against memory faults) and sends what it returns.
    void defer(const QDBusMessage& msg, std::function<QDBusMessage()> make);

    QDBusConnection connection_;
    RequestRunner& runner_;
};

} // namespace vell::shell

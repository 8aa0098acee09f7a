/*
 * Runs a Qt bus connection and its service object on a thread of their own. startService starts
 * the thread and blocks on a promise, which run fulfils once: with an empty string when the name
 * is owned, else with the failure. run then stays in its event loop until stopService ends it, and
 * withdraws the name and the object before it disconnects. The promise works only once, so an
 * object can start its service only once.
 */
#include "vell/shell/service_thread.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

#include "vell/shell/bus.h"
#include "vell/shell/service.h"

namespace vell::shell {

namespace {
const QString kConnectionName = QStringLiteral("vell-shell-service");
}

ServiceThread::ServiceThread(QString busName, RequestRunner& runner) : busName_(std::move(busName)), runner_(runner) {}

bool ServiceThread::startService(std::string* why) {
    auto result = ready_.get_future();
    start();
    std::string failure = result.get();
    if (failure.empty()) return true;
    // run has reported its failure but may still be cleaning up.
    wait();
    *why = failure;
    return false;
}

void ServiceThread::stopService() {
    quit();
    wait();
}

void ServiceThread::run() {
    QDBusConnection conn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
    if (!conn.isConnected()) {
        QString detail = conn.lastError().message();
        QDBusConnection::disconnectFromBus(kConnectionName);
        ready_.set_value("no D-Bus session bus" + (detail.isEmpty() ? std::string() : " (" + detail.toStdString() + ")") +
                         "; start the shell inside a session, e.g. dbus-run-session -- vell shell");
        return;
    }
    {
        // The inner scope destroys the service before the connection is dropped by name below.
        ShellService service(conn, runner_);
        if (!conn.registerObject(QString::fromLatin1(protocol::kObjectPath), &service, QDBusConnection::ExportAllSlots)) {
            ready_.set_value("cannot register the service object: " + conn.lastError().message().toStdString());
        } else if (!conn.registerService(busName_)) {
            conn.unregisterObject(QString::fromLatin1(protocol::kObjectPath));
            ready_.set_value("another shell already serves " + busName_.toStdString() + " on this bus");
        } else {
            ready_.set_value("");
            exec();
            conn.unregisterService(busName_);
            conn.unregisterObject(QString::fromLatin1(protocol::kObjectPath));
        }
    }
    QDBusConnection::disconnectFromBus(kConnectionName);
}

} // namespace vell::shell

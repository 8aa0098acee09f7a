/*
 * Speaks AT-SPI as hand-built D-Bus messages. AccessibilityBus starts the launcher and polls the
 * session bus until it hands out the accessibility bus's address; AtspiClient asks for that
 * address too, connects to it and keeps the connection's name, which later calls go through. A
 * failed query comes back as an empty, zero or false value, so callers can't tell it from a real
 * empty answer. The tree searches and dumps are built on children(), with several round trips per
 * object. Focus changes take another path: listen() has to run first, then waitForFocus() drains
 * the queue that the listener's slot fills.
 */
#include "support/atspi.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QObject>
#include <deque>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/xvfb.h"

namespace vtest {
namespace {

// Milliseconds for a single blocking call; a function that makes several calls can take a multiple
// of this.
constexpr int kCallMs = 5000;
const QString kAccessible = "org.a11y.atspi.Accessible";

// One counter serves all prefixes: "session" may give vtest-session-1 and the next "a11y"
// vtest-a11y-2. The names must differ because connectToBus returns the existing connection when a
// name is already in use.
QString uniqueName(const char* what) {
    static std::atomic<int> n{0};
    return QString("vtest-%1-%2").arg(what).arg(++n);
}

// The session bus of this process's environment, under a name of our own.
QDBusConnection sessionBus(QString& name) {
    // Handed back to the caller, who needs it for disconnectFromBus: Qt keeps a named connection
    // open after the last handle to it is gone.
    name = uniqueName("session");
    // Read on each call, so the variable has to be set before an AccessibilityBus or AtspiClient
    // is made.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return QDBusConnection::connectToBus(QString::fromUtf8(address ? address : ""), name);
}

std::string launcherProgram() {
    for (const char* p : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher",
                          "/usr/lib/at-spi2/at-spi-bus-launcher"})
        if (std::filesystem::exists(p)) return p;
    return {};
}

// The (service, path) pairs of an a(so) reply.
std::vector<AtspiNode> nodesOf(const QVariant& v) {
    std::vector<AtspiNode> out;
    // const selects the reading overloads: beginStructure() on a non-const QDBusArgument would
    // start writing instead.
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString service;
        QDBusObjectPath path;
        // Each element is a structure of its own; the begin and end calls must pair up for the
        // cursor to reach the next element.
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        out.push_back({service, path.path()});
    }
    arg.endArray();
    return out;
}

} // namespace

// Collects the focus changes the applications announce on the accessibility bus.
class AtspiListener : public QObject {
    Q_OBJECT
  public:
    // Oldest first; waitForFocus takes from the front.
    std::deque<AtspiNode> focused;
  public slots:
    void stateChanged(const QDBusMessage& m) {
        const QList<QVariant> args = m.arguments();
        // The first argument names the state, the second is 1 when it was gained and 0 when lost,
        // so losing the focus is not queued. The signal's sender and path identify the object
        // itself.
        if (args.size() >= 2 && args[0].toString() == "focused" && args[1].toInt() == 1)
            focused.push_back({m.service(), m.path()});
    }
};

// Blocks until the address is known, the launcher can't be started or the time is up. Failures are
// not thrown: they leave address_ empty, so ready() is false and error() tells why.
AccessibilityBus::AccessibilityBus(const std::string& display) {
    std::string launcher = launcherProgram();
    if (launcher.empty()) {
        error_ = "at-spi-bus-launcher is not installed (scripts/install-deps installs at-spi2-core)";
        return;
    }
    // mkdtemp replaces the XXXXXX in place, hence the writable string; runtimeDir_ is set only
    // when the folder was really made.
    std::string dir = (std::filesystem::temp_directory_path() / "vtest-a11y.XXXXXX").string();
    if (mkdtemp(dir.data())) runtimeDir_ = dir;
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtimeDir_};
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    pid_ = spawnProgram({launcher, "--launch-immediately"}, env);
    if (!pid_) {
        error_ = "cannot start " + launcher;
        return;
    }
    QString name;
    {
        // The handle lives in this block so that it is gone before disconnectFromBus below; Qt
        // closes a connection only once no QDBusConnection refers to it.
        QDBusConnection bus = sessionBus(name);
        // Ends as soon as an address arrives. The deadline is checked between rounds, so a call
        // begun just before 60 s may still run for its own time-out.
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             address_.empty() && std::chrono::steady_clock::now() < until;) {
            // Asked only once the launcher owns the name: an earlier call would have the session bus
            // start a launcher of its own.
            if (bus.interface() && bus.interface()->isServiceRegistered("org.a11y.Bus")) {
                QDBusMessage call =
                    QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
                // An error or an empty address is not final: the loop asks again after the pause.
                QDBusMessage reply = bus.call(call, QDBus::Block, kCallMs);
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    address_ = reply.arguments().at(0).toString().toStdString();
            }
            if (address_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    QDBusConnection::disconnectFromBus(name);
    if (address_.empty()) error_ = "the accessibility bus did not come up";
}

AccessibilityBus::~AccessibilityBus() {
    if (pid_ > 0) {
        // The wait has no time limit and also reaps the process. The folder goes only afterwards,
        // as the launcher uses it while it runs.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ec);
}

// Asks once, without polling, so the accessibility bus should be ready before a client is made.
AtspiClient::AtspiClient() {
    QString sessionName;
    QString address;
    {
        QDBusConnection bus = sessionBus(sessionName);
        QDBusMessage reply = bus.call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
            QDBus::Block, kCallMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            address = reply.arguments().at(0).toString();
        else
            error_ = "no accessibility bus: " + reply.errorMessage();
    }
    QDBusConnection::disconnectFromBus(sessionName);
    if (address.isEmpty()) return;
    // Set before the attempt, so the destructor drops the connection's entry even when connecting
    // failed.
    connection_ = uniqueName("a11y");
    connected_ = QDBusConnection::connectToBus(address, connection_).isConnected();
    if (!connected_) error_ = "cannot connect to the accessibility bus at " + address;
}

AtspiClient::~AtspiClient() {
    // Deleting the listener, a QObject, also ends its signal subscription while the connection
    // still exists.
    delete listener_;
    if (!connection_.isEmpty()) QDBusConnection::disconnectFromBus(connection_);
}

namespace {

// Looks the connection up by name. A name Qt doesn't know gives a disconnected handle whose call
// returns an error message, so a client that never connected gets empty results rather than a
// crash.
QDBusMessage call(const QString& connection, const AtspiNode& n, const QString& iface, const QString& method,
                  const QList<QVariant>& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(n.service, n.path, iface, method);
    m.setArguments(args);
    return QDBusConnection(connection).call(m, QDBus::Block, kCallMs);
}

// Get wraps the value in a D-Bus variant, which is unwrapped here. On an error the QVariant is
// invalid, and its toString() is empty.
QVariant property(const QString& connection, const AtspiNode& n, const QString& name) {
    QDBusMessage reply =
        call(connection, n, "org.freedesktop.DBus.Properties", "Get", {kAccessible, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

} // namespace

// A second call, or one without a connection, does nothing, and then waitForFocus returns at once
// if there is no listener.
void AtspiClient::listen() {
    if (listener_ || !connected_) return;
    listener_ = new AtspiListener;
    QDBusConnection bus(connection_);
    // Empty service and path match any sender and any object. The slot runs only when this thread
    // processes events.
    bus.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", listener_,
                SLOT(stateChanged(QDBusMessage)));
    AtspiNode registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/registry"};
    for (const char* event : {"object:", "focus:"})
        call(connection_, registry, "org.a11y.atspi.Registry", "RegisterEvent",
             {QString(event), QStringList(), QString()});
    // The applications hear of the new listener through a signal of the registry.
    QCoreApplication::processEvents();
    // A fixed pause for the applications to react; a focus change made before they do may never be
    // announced.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Objects that don't match are dropped for good, while those behind a match stay queued for the
// next call. Changes queued before the call count too, so an earlier focus can satisfy it.
AtspiNode AtspiClient::waitForFocus(const std::function<bool(const AtspiNode&)>& match, int ms) {
    if (!listener_) return {};
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        // Delivers pending signals to the slot, for at most about 50 ms; this comes before the
        // deadline check, so even ms = 0 makes one pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        while (!listener_->focused.empty()) {
            AtspiNode n = listener_->focused.front();
            listener_->focused.pop_front();
            if (match(n)) return n;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return {};
}

AtspiNode AtspiClient::parent(const AtspiNode& n) {
    QDBusMessage reply = call(connection_, n, "org.freedesktop.DBus.Properties", "Get", {kAccessible, "Parent"});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Parent is a (service, path) structure, not a string, so it is decoded by hand like one
    // element of nodesOf.
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    QString service;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> service >> path;
    arg.endStructure();
    return {service, path.path()};
}

// The registry's root object has the applications as its children.
std::vector<AtspiNode> AtspiClient::applications() {
    return children({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"});
}

QString AtspiClient::name(const AtspiNode& n) { return property(connection_, n, "Name").toString(); }

QString AtspiClient::description(const AtspiNode& n) { return property(connection_, n, "Description").toString(); }

// 0 stands for a failed call; no AtspiRole value is 0.
uint32_t AtspiClient::role(const AtspiNode& n) {
    QDBusMessage reply = call(connection_, n, kAccessible, "GetRole");
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().at(0).toUInt()
               : 0;
}

bool AtspiClient::hasState(const AtspiNode& n, AtspiState s) {
    QDBusMessage reply = call(connection_, n, kAccessible, "GetState");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // Two 32-bit words of state bits.
    QList<uint> words;
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg >> words;
    // State 12 (focused) is word 0, bit 12; a state 33 would be word 1, bit 1. The size check
    // makes a state beyond the words sent read as unset.
    uint word = s / 32, bit = s % 32;
    return word < uint(words.size()) && (words[word] >> bit & 1u);
}

std::vector<AtspiNode> AtspiClient::children(const AtspiNode& n) {
    QDBusMessage reply = call(connection_, n, kAccessible, "GetChildren");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return nodesOf(reply.arguments().at(0));
}

bool AtspiClient::extents(const AtspiNode& n, int& x, int& y, int& width, int& height) {
    // Sent as an unsigned value because D-Bus calls are typed: a plain int would go out with
    // another signature. On failure the caller's four variables stay untouched.
    QDBusMessage reply = call(connection_, n, "org.a11y.atspi.Component", "GetExtents", {QVariant::fromValue(uint(0))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginStructure();
    arg >> x >> y >> width >> height;
    arg.endStructure();
    return true;
}

// A child whose name can't be read adds an empty string, so the positions still match those of
// children().
std::vector<QString> AtspiClient::childNames(const AtspiNode& n) {
    std::vector<QString> out;
    for (const AtspiNode& c : children(n)) out.push_back(name(c));
    return out;
}

// Each child is tested before its own subtree. depth counts levels below n: 1 tests the direct
// children only, 0 nothing. The limit also ends the recursion should the tree loop back on itself.
AtspiNode AtspiClient::find(const AtspiNode& n, const std::function<bool(const AtspiNode&)>& match, int depth) {
    if (depth <= 0) return {};
    for (const AtspiNode& c : children(n)) {
        if (match(c)) return c;
        AtspiNode below = find(c, match, depth - 1);
        if (below.valid()) return below;
    }
    return {};
}

std::string AtspiClient::dump(const AtspiNode& n, int depth) {
    std::string out;
    std::function<void(const AtspiNode&, int)> walk = [&](const AtspiNode& at, int level) {
        // A focused button "OK" at level 1 prints as two spaces, then 43* "OK", then its service
        // and path; "!" marks an active object.
        out += std::string(size_t(level) * 2, ' ') + std::to_string(role(at)) + (hasState(at, ATSPI_STATE_FOCUSED) ? "*" : "") +
               (hasState(at, ATSPI_STATE_ACTIVE) ? "!" : "") + " \"" + name(at).toStdString() + "\" " +
               at.service.toStdString() + at.path.toStdString() + "\n";
        // With depth 0 only n itself is printed.
        if (level < depth)
            for (const AtspiNode& c : children(at)) walk(c, level + 1);
    };
    walk(n, 0);
    return out;
}

std::string AtspiClient::dumpAll(int depth) {
    std::string out;
    for (const AtspiNode& app : applications()) out += dump(app, depth);
    return out.empty() ? "(no applications)\n" : out;
}

// Each round walks the trees afresh, testing an application before what is below it, to find's
// default depth. The deadline is checked only after a full round, so ms = 0 still searches once
// and a large tree can overrun ms.
AtspiNode AtspiClient::waitFor(const std::function<bool(const AtspiNode&)>& match, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        for (const AtspiNode& app : applications()) {
            if (match(app)) return app;
            AtspiNode found = find(app, match);
            if (found.valid()) return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < until);
    return {};
}

} // namespace vtest

#include "atspi.moc"

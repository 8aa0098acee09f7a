// The host client API over QtDBus: each call is one blocking method call to the shell of this
// VELL_HOME; D-Bus errors come back as the host's codes with the shell's own text.
#include "host/client.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <cstring>

#include "host/sys/profile.h"
#include "vell/shell/bus.h"
#include "vell/shell/runner.h"
#include "vell/shell/types.h"

using namespace vell::shell;

namespace {

// Each thread has its own error state, so two threads using the client API do not overwrite each
// other's code and text. Each request ends in fail() or succeed(), so the pair describes the
// latest call on this thread.
thread_local APIRET t_code = VELL_OK;
thread_local std::string t_text;

// Returns false so that a caller can record the error and leave in one statement; as a BOOL that
// is FALSE.
bool fail(APIRET code, std::string text) {
    t_code = code;
    t_text = std::move(text);
    return false;
}

// Needed after a good reply: without it an earlier error would linger, and callers that read
// VellClientLastError() to tell a refusal from an object's FALSE would be misled.
void succeed() {
    t_code = VELL_OK;
    t_text.clear();
}

// A null pointer is sent as an empty string, so the shell cannot tell the two apart.
QString q(const char* s) { return QString::fromUtf8(s ? s : ""); }

// One connection per session bus address, read afresh on each call: a process that meets a second
// bus (a test that starts a bus per case) must reach that bus, not the first one it connected to
// (libdbus reads the address once per process, so the address is passed explicitly).
QDBusConnection busConnection() {
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // connectToBus returns the existing connection when the name is already in use, so repeated
    // calls share one connection. With no address set, the library finds the session bus itself.
    if (address.isEmpty()) return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vell-client"));
    // The address is part of the connection name. With a fixed name, a second address would get
    // the connection already open to the first bus.
    return QDBusConnection::connectToBus(address, QStringLiteral("vell-client ") + address);
}

std::string noShellText() {
    return std::string("no shell is running for ") + VellHomeDir() + "; start one with: vell shell";
}

// One method call to the shell; an error reply becomes the thread's error and an invalid reply.
QDBusMessage call(const char* method, const QVariantList& args) {
    // The bus types have to be registered with Qt before a list reply such as ClassList can be
    // read, so this comes ahead of every request made here.
    registerBusTypes();
    QDBusConnection conn = busConnection();
    if (!conn.isConnected()) {
        fail(VELLERR_NO_SHELL, "no D-Bus session bus (is DBUS_SESSION_BUS_ADDRESS set?), so no shell can be reached");
        return {};
    }
    QDBusMessage m = QDBusMessage::createMethodCall(busName(), QString::fromLatin1(kObjectPath),
                                                    QString::fromLatin1(kInterface), QString::fromLatin1(method));
    m.setArguments(args);
    // A little longer than the shell's own limit, so the shell's time-out answer arrives first.
    QDBusMessage r = conn.call(m, QDBus::Block, int(requestTimeLimit().count()) + 5000);
    // Anything but a proper reply, a time-out included, goes on to the error mapping below.
    if (r.type() == QDBusMessage::ReplyMessage) {
        succeed();
        return r;
    }
    // The order matters: a name without an owner means no shell, then the host's own error names
    // give their codes, and a name for which errorCode() gives 0 falls through to the general
    // failure with the name in brackets.
    QString name = r.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        fail(VELLERR_NO_SHELL, noShellText());
    else if (APIRET code = errorCode(name))
        fail(code, r.errorMessage().toStdString());
    else
        fail(VELLERR_SHELL_FAILED, "the shell did not carry the request out: " + r.errorMessage().toStdString() +
                                       (name.isEmpty() ? "" : " (" + name.toStdString() + ")"));
    // A default message has an invalid type, so ok() is false for it and the caller stops before
    // reading arguments.
    return {};
}

bool ok(const QDBusMessage& r) { return r.type() == QDBusMessage::ReplyMessage; }

template <class T>
T arg(const QDBusMessage& r, int i) {
    // value(i) gives an empty variant when the reply has fewer arguments, so a short reply reads
    // as 0, false or an empty text instead of indexing out of range.
    return qdbus_cast<T>(r.arguments().value(i));
}

} // namespace

APIRET VellClientLastError() { return t_code; }
// The pointer refers to this thread's text and holds only until the next client call on the thread
// changes it; copy the text to keep it.
const char* VellClientErrorText() { return t_text.c_str(); }
std::string VellClientBusName() { return busName().toStdString(); }

// Goes to the standard Peer interface and not the shell's own, with a short limit of 5 seconds.
// Every failure is reported as VELLERR_NO_SHELL, which main() tests before it starts a shell.
BOOL VellClientPing() {
    QDBusConnection conn = busConnection();
    if (!conn.isConnected()) return fail(VELLERR_NO_SHELL, "no D-Bus session bus");
    QDBusMessage m = QDBusMessage::createMethodCall(busName(), QStringLiteral("/"),
                                                    QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QDBusMessage r = conn.call(m, QDBus::Block, 5000);
    if (r.type() != QDBusMessage::ReplyMessage) return fail(VELLERR_NO_SHELL, noShellText());
    succeed();
    return TRUE;
}

BOOL VellClientRegisterClass(const char* className, const char* module) {
    return ok(call("RegisterClass", {q(className), q(module)}));
}

BOOL VellClientDeregisterClass(const char* className) { return ok(call("DeregisterClass", {q(className)})); }

BOOL VellClientListClasses(std::vector<VellClientClass>* out) {
    QDBusMessage r = call("ListClasses", {});
    if (!ok(r)) return FALSE;
    // A null out asks only whether the request succeeds. On failure the caller's list is left as
    // it was.
    if (out) {
        out->clear();
        for (auto& c : arg<ClassList>(r, 0)) out->push_back({c.className.toStdString(), c.module.toStdString()});
    }
    return TRUE;
}

BOOL VellClientEnumClasses(void* buffer, ULONG* size) {
    if (!size) return fail(VELLERR_INVALID_PARAMETER, "no size given");
    std::vector<VellClientClass> classes;
    if (!VellClientListClasses(&classes)) return FALSE;
    // The same layout as VellEnumClasses: each entry followed by its two texts, kept aligned.
    auto align = [](size_t n) { return (n + alignof(VellClassListEntry) - 1) & ~(alignof(VellClassListEntry) - 1); };
    auto entrySize = [&](const VellClientClass& c) {
        // The 2 is for the terminating zeros of the two texts.
        return align(sizeof(VellClassListEntry) + c.className.size() + c.module.size() + 2);
    };
    size_t need = 0;
    for (auto& c : classes) need += entrySize(c);
    // A null buffer is the way to ask for the size: the call fails, but *size then holds the bytes
    // needed. The list is fetched anew each time, so a second call can need more than the first
    // reported.
    if (!buffer || *size < need) {
        *size = ULONG(need);
        return fail(VELLERR_BUFFER_OVERFLOW, "the buffer needs " + std::to_string(need) + " bytes");
    }
    char* p = static_cast<char*>(buffer);
    VellClassListEntry* prev = nullptr;
    for (auto& c : classes) {
        auto* e = reinterpret_cast<VellClassListEntry*>(p);
        char* text = p + sizeof(VellClassListEntry);
        std::memcpy(text, c.className.c_str(), c.className.size() + 1);
        std::memcpy(text + c.className.size() + 1, c.module.c_str(), c.module.size() + 1);
        *e = {nullptr, text, text + c.className.size() + 1};
        // Links are set one entry late, so the last entry keeps its null next. With no classes
        // nothing is written and the size becomes 0.
        if (prev) prev->next = e;
        prev = e;
        p += entrySize(c);
    }
    *size = ULONG(need);
    return TRUE;
}

HOBJECT VellClientCreateObject(const char* className, const char* title, const char* setupString,
                               const char* location, ULONG option) {
    QDBusMessage r = call("CreateObject", {q(className), q(title), q(setupString), q(location), uint(option)});
    return ok(r) ? HOBJECT(arg<uint>(r, 0)) : 0;
}

BOOL VellClientSetObjectData(const char* object, const char* setupString) {
    QDBusMessage r = call("SetObjectData", {q(object), q(setupString)});
    // FALSE has two meanings: the request failed, or the object itself answered false. In the
    // second case VellClientLastError() is VELL_OK.
    return ok(r) && arg<bool>(r, 0) ? TRUE : FALSE;
}

BOOL VellClientSetObjectData(HOBJECT handle, const char* setupString) {
    // Handles travel as text in the form the shell takes for objects: 65537 becomes "0x10001".
    return VellClientSetObjectData(("0x" + QString::number(handle, 16)).toStdString().c_str(), setupString);
}

BOOL VellClientDestroyObject(const char* object) { return ok(call("DestroyObject", {q(object)})); }

BOOL VellClientDestroyObject(HOBJECT handle) {
    return VellClientDestroyObject(("0x" + QString::number(handle, 16)).toStdString().c_str());
}

BOOL VellClientQueryObject(const char* object, VellClientObjectInfo* out) {
    QDBusMessage r = call("QueryObject", {q(object)});
    if (!ok(r)) return FALSE;
    if (out) {
        out->handle = arg<uint>(r, 0);
        out->className = arg<QString>(r, 1).toStdString();
        out->title = arg<QString>(r, 2).toStdString();
        out->folder = arg<uint>(r, 3);
        out->path = arg<QString>(r, 4).toStdString();
    }
    return TRUE;
}

HOBJECT VellClientQueryObjectHandle(const char* object) {
    VellClientObjectInfo info;
    // 0 stands for failure, with the reason left in the thread's error.
    return VellClientQueryObject(object, &info) ? info.handle : 0;
}

BOOL VellClientListContents(const char* folder, std::vector<VellClientContent>* out) {
    QDBusMessage r = call("ListContents", {q(folder)});
    if (!ok(r)) return FALSE;
    if (out) {
        out->clear();
        for (auto& c : arg<ContentList>(r, 0))
            out->push_back({HOBJECT(c.handle), c.className.toStdString(), c.title.toStdString()});
    }
    return TRUE;
}

BOOL VellClientOpenView(const char* object, const char* view, HWND* frame) {
    QDBusMessage r = call("OpenView", {q(object), q(view)});
    if (!ok(r)) return FALSE;
    if (frame) *frame = HWND(arg<uint>(r, 0));
    return TRUE;
}

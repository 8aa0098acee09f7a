// The service's methods: each turns its arguments into a request on the object model and its
// answer into a reply or a D-Bus error.
#include "vell/shell/service.h"

#include <memory>

#include "host/client.h"
#include "vell/shell/bus.h"
#include "vell/shell/guarded.h"
#include "vell/shell/requests.h"

namespace vell::shell {

namespace {

std::string str(const QString& s) { return s.toStdString(); }
QString qstr(const std::string& s) { return QString::fromStdString(s); }

template <class T>
QDBusMessage errorReply(const QDBusMessage& msg, const Answer<T>& a) {
    return msg.createErrorReply(errorName(a.code), qstr(a.text));
}

// The reply for an answer: the error, or the values made from the answer's value.
template <class T, class F>
QDBusMessage reply(const QDBusMessage& msg, const Answer<T>& a, F values) {
    if (!a.ok()) return errorReply(msg, a);
    return msg.createReply(values(a.value));
}

} // namespace

ShellService::ShellService(QDBusConnection connection, RequestRunner& runner)
    : connection_(std::move(connection)), runner_(runner) {
    registerBusTypes();
}

void ShellService::defer(const QDBusMessage& msg, std::function<QDBusMessage()> make) {
    msg.setDelayedReply(true);
    QDBusConnection conn = connection_;
    runner_.submit(
        [conn, msg, make = std::move(make)]() mutable -> RequestRunner::Answer {
            QDBusMessage answer;
            std::string why;
            if (!runGuarded([&] { answer = make(); }, &why))
                answer = msg.createErrorReply(errorName(VELLERR_SHELL_FAILED), qstr(why));
            return [conn, answer]() mutable { conn.send(answer); };
        },
        [conn, msg]() mutable {
            conn.send(msg.createErrorReply(
                errorName(VELLERR_TIMEOUT),
                QStringLiteral("the shell gave up on the request after %1 ms; it may still complete")
                    .arg(requestTimeLimit().count())));
        });
}

void ShellService::RegisterClass(const QString& className, const QString& module, const QDBusMessage& msg) {
    defer(msg, [msg, c = str(className), m = str(module)] {
        return reply(msg, registerClass(c, m), [](bool) { return QVariantList{}; });
    });
}

void ShellService::DeregisterClass(const QString& className, const QDBusMessage& msg) {
    defer(msg, [msg, c = str(className)] {
        return reply(msg, deregisterClass(c), [](bool) { return QVariantList{}; });
    });
}

ClassList ShellService::ListClasses(const QDBusMessage& msg) {
    defer(msg, [msg] {
        return reply(msg, listClasses(), [](const std::vector<ClassEntry>& v) {
            ClassList list;
            for (auto& e : v) list.append({qstr(e.className), qstr(e.module)});
            return QVariantList{QVariant::fromValue(list)};
        });
    });
    return {};
}

uint ShellService::CreateObject(const QString& className, const QString& title, const QString& setup,
                                const QString& location, uint option, const QDBusMessage& msg) {
    defer(msg, [msg, c = str(className), t = str(title), s = str(setup), l = str(location), option] {
        return reply(msg, createObject(c, t, s, l, option), [](HOBJECT h) { return QVariantList{uint(h)}; });
    });
    return 0;
}

bool ShellService::SetObjectData(const QString& object, const QString& setup, const QDBusMessage& msg, QStringList&) {
    defer(msg, [msg, o = str(object), s = str(setup)] {
        return reply(msg, setObjectData(o, s), [](const SetupAnswer& v) {
            QStringList refused;
            for (auto& k : v.refused) refused.append(qstr(k));
            return QVariantList{bool(v.answer), refused};
        });
    });
    return false;
}

void ShellService::DestroyObject(const QString& object, const QDBusMessage& msg) {
    defer(msg, [msg, o = str(object)] {
        return reply(msg, destroyObject(o), [](bool) { return QVariantList{}; });
    });
}

uint ShellService::QueryObject(const QString& object, const QDBusMessage& msg, QString&, QString&, uint&, QString&) {
    defer(msg, [msg, o = str(object)] {
        return reply(msg, queryObject(o), [](const ObjectInfo& i) {
            return QVariantList{uint(i.handle), qstr(i.className), qstr(i.title), uint(i.folder), qstr(i.path)};
        });
    });
    return 0;
}

ContentList ShellService::ListContents(const QString& folder, const QDBusMessage& msg) {
    defer(msg, [msg, f = str(folder)] {
        return reply(msg, listContents(f), [](const std::vector<ContentEntry>& v) {
            ContentList list;
            for (auto& e : v) list.append({uint(e.handle), qstr(e.className), qstr(e.title)});
            return QVariantList{QVariant::fromValue(list)};
        });
    });
    return {};
}

uint ShellService::OpenView(const QString& object, const QString& view, const QDBusMessage& msg) {
    defer(msg, [msg, o = str(object), v = str(view)]() -> QDBusMessage {
        auto id = parseView(v);
        if (!id.ok()) return errorReply(msg, id);
        auto obj = resolveObject(o, Use::Look);
        if (!obj.ok()) return errorReply(msg, obj);
        // Views are windows of the window thread: the object opens them there.
        auto result = std::make_shared<Answer<HWND>>();
        auto why = std::make_shared<std::string>();
        VellObject* target = obj.value;
        ULONG viewId = id.value;
        long limit = long(requestTimeLimit().count()) - 500;
        bool finished = runOnWindowThread(
            [result, why, target, viewId] {
                if (!runGuarded([&] { *result = openView(target, viewId); }, why.get()))
                    *result = refuse<HWND>(VELLERR_SHELL_FAILED, *why);
            },
            limit > 0 ? limit : 1);
        if (!finished)
            return msg.createErrorReply(errorName(VELLERR_TIMEOUT),
                                        QStringLiteral("the window thread did not open the view in time"));
        return reply(msg, *result, [](HWND h) { return QVariantList{uint(h)}; });
    });
    return 0;
}

namespace {
QVariantList handleValue(HOBJECT h) { return QVariantList{uint(h)}; }
} // namespace

uint ShellService::CopyObject(const QString& object, const QString& folder, const QDBusMessage& msg) {
    defer(msg, [msg, o = str(object), f = str(folder)] { return reply(msg, copyObject(o, f), handleValue); });
    return 0;
}

uint ShellService::MoveObject(const QString& object, const QString& folder, const QDBusMessage& msg) {
    defer(msg, [msg, o = str(object), f = str(folder)] { return reply(msg, moveObject(o, f), handleValue); });
    return 0;
}

uint ShellService::CreateShadow(const QString& object, const QString& folder, const QDBusMessage& msg) {
    defer(msg, [msg, o = str(object), f = str(folder)] { return reply(msg, createShadow(o, f), handleValue); });
    return 0;
}

uint ShellService::CreateFromTemplate(const QString& templ, const QString& folder, const QString& title,
                                      const QDBusMessage& msg) {
    defer(msg, [msg, t = str(templ), f = str(folder), ti = str(title)] {
        return reply(msg, createFromTemplate(t, f, ti), handleValue);
    });
    return 0;
}

} // namespace vell::shell

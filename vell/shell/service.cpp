// The service's methods: each turns its arguments into a request on the object model
// (requests.h) and the request's answer into a reply or a D-Bus error. The table below and the
// protocol header agree method by method; introspection is written from the protocol header.
#include "vell/shell/service.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "host/shell/protocol.h"
#include "host/sys/profile.h"
#include "host/utf8.h"
#include "vell/shell/bus.h"
#include "vell/shell/guarded.h"
#include "vell/shell/requests.h"

namespace vell::shell {

namespace {

// Texts from the object model (file names above all) need not be UTF-8; the bus carries only
// UTF-8, so a byte that does not fit becomes U+FFFD.
std::string utf8(const std::string& s) {
    // Validation of c_str() stops at the first zero byte, so the separate search is what sends a
    // text with an embedded zero to the slow path below.
    if (dbus_validate_utf8(s.c_str(), nullptr) && s.find('\0') == std::string::npos) return s;
    auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::string out;
    for (size_t i = 0; i < s.size();) {
        // A zero byte is UTF-8 but no part of a bus string.
        size_t n = p[i] ? VellUtf8Length(p + i, s.size() - i) : 0;
        if (n) {
            out.append(s, i, n);
            i += n;
        } else {
            // Only one byte is skipped, so a good character right after a bad byte survives: "a",
            // 0xFF, "b" becomes "a", U+FFFD, "b".
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// A reply's values, appended in order. An inner Out appends through its container's own
// iterator (the bus library needs that very iterator back when the container closes).
class Out {
public:
    // it_ points into this very object, so an Out is handed on by reference; a copy would append
    // through the original's iterator.
    explicit Out(DBusMessage* reply) : it_(&own_) { dbus_message_iter_init_append(reply, &own_); }
    explicit Out(DBusMessageIter* inner) : it_(inner) {}
    Out& u(uint32_t v) {
        dbus_message_iter_append_basic(it_, DBUS_TYPE_UINT32, &v);
        return *this;
    }
    Out& b(bool v) {
        // The bus library reads a whole dbus_bool_t (32 bits) through the pointer, more than a C++
        // bool holds.
        dbus_bool_t x = v;
        dbus_message_iter_append_basic(it_, DBUS_TYPE_BOOLEAN, &x);
        return *this;
    }
    Out& s(const std::string& v) {
        // The converted copy must outlive the append call, which reads it through the address of
        // p.
        std::string text = utf8(v);
        const char* p = text.c_str();
        dbus_message_iter_append_basic(it_, DBUS_TYPE_STRING, &p);
        return *this;
    }
    // An array of elementSignature; each(Out&, item) appends one element's fields (a struct when
    // the element signature is one).
    template <class Items, class Each>
    Out& array(const char* elementSignature, const Items& items, Each each) {
        // The container is opened for an empty list too, so the reply still carries an array of
        // the declared type and keeps its signature.
        DBusMessageIter arr;
        dbus_message_iter_open_container(it_, DBUS_TYPE_ARRAY, elementSignature, &arr);
        bool isStruct = elementSignature[0] == '(';
        for (const auto& item : items) {
            if (isStruct) {
                DBusMessageIter st;
                // A struct takes no signature of its own here; the library knows it from the
                // array's. It must be closed before the next element opens.
                dbus_message_iter_open_container(&arr, DBUS_TYPE_STRUCT, nullptr, &st);
                Out fields(&st);
                each(fields, item);
                dbus_message_iter_close_container(&arr, &st);
            } else {
                Out element(&arr);
                each(element, item);
            }
        }
        dbus_message_iter_close_container(it_, &arr);
        return *this;
    }

private:
    DBusMessageIter own_;
    DBusMessageIter* it_;
};

DBusMessage* errorReply(DBusMessage* call, APIRET code, const std::string& text) {
    return dbus_message_new_error(call, errorName(code).c_str(), utf8(text).c_str());
}

// The reply for an answer: the error, or the values fill appends from the answer's value.
template <class T, class Fill>
DBusMessage* reply(DBusMessage* call, const Answer<T>& a, Fill fill) {
    // fill runs for a good answer only, so it need not allow for a value that was never set.
    if (!a.ok()) return errorReply(call, a.code, a.text);
    DBusMessage* r = dbus_message_new_method_return(call);
    if (!r) return nullptr;
    Out out(r);
    fill(out, a.value);
    return r;
}

// The call's string arguments (their count is the method's: the signature is checked first).
std::vector<std::string> strings(DBusMessage* call) {
    std::vector<std::string> out;
    DBusMessageIter it;
    // False means a call without arguments, which gives an empty list.
    if (!dbus_message_iter_init(call, &it)) return out;
    do {
        // Other types are passed over, so an index counts strings only: CreateObject's a[0] to
        // a[3] are its strings, and its number comes from lastUint.
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
            const char* v = nullptr;
            dbus_message_iter_get_basic(&it, &v);
            // The text belongs to the message, so it is copied.
            out.emplace_back(v ? v : "");
        }
    } while (dbus_message_iter_next(&it));
    return out;
}

// The call's last argument as UINT32 (CreateObject's option).
uint32_t lastUint(DBusMessage* call) {
    DBusMessageIter it;
    uint32_t v = 0;
    if (!dbus_message_iter_init(call, &it)) return v;
    do {
        // Each UINT32 overwrites the one before, so the last stays; without one the result is 0.
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) dbus_message_iter_get_basic(&it, &v);
    } while (dbus_message_iter_next(&it));
    return v;
}

// For methods that return nothing: the answer's bool is ignored and the reply stays empty.
auto none = [](Out&, bool) {};
auto handle = [](Out& o, HOBJECT h) { o.u(uint32_t(h)); };

// Checks the view and the object on the request thread, then has the window thread open the view
// and waits for it, for less time than the request itself may take.
DBusMessage* openViewCall(DBusMessage* call, const std::vector<std::string>& a) {
    auto id = parseView(a[1]);
    if (!id.ok()) return errorReply(call, id.code, id.text);
    auto obj = resolveObject(a[0], Use::Look);
    if (!obj.ok()) return errorReply(call, obj.code, obj.text);
    // Views are windows of the window thread: the object opens them there.
    auto result = std::make_shared<Answer<HWND>>();
    // The task holds these by shared pointer, not by reference to locals, so one that finishes
    // after the wait has ended still writes to live memory.
    auto why = std::make_shared<std::string>();
    VellObject* target = obj.value;
    ULONG viewId = id.value;
    // Giving up half a second before the request's own limit lets this function answer, not the
    // watchdog. A limit of 3000 ms waits 2500; one of 400 would give -100, so 1 is passed instead.
    long limit = long(requestTimeLimit().count()) - 500;
    bool finished = runOnWindowThread(
        [result, why, target, viewId] {
            // carryOut's guard covers the request thread; this code runs on the window thread and
            // needs its own. A failure there becomes a refusal with the guard's text.
            if (!runGuarded([&] { *result = openView(target, viewId); }, why.get()))
                *result = refuse<HWND>(VELLERR_SHELL_FAILED, *why);
        },
        limit > 0 ? limit : 1);
    // After a time-out *result must not be read: the task may still be writing it.
    if (!finished) return errorReply(call, VELLERR_TIMEOUT, "the window thread did not open the view in time");
    return reply(call, *result, [](Out& o, HWND h) { o.u(uint32_t(uintptr_t(h))); });
}

using Handler = DBusMessage* (*)(DBusMessage* call, const std::vector<std::string>& args);

// Joins a method's description to the code that runs it. The table's lambdas capture nothing,
// which is what lets them become plain function pointers.
struct Entry {
    const protocol::Method* method;
    Handler run;
};

// In the order of the protocol header.
const Entry kTable[] = {
    {&protocol::kRegisterClass, [](DBusMessage* c, const auto& a) { return reply(c, registerClass(a[0], a[1]), none); }},
    {&protocol::kDeregisterClass, [](DBusMessage* c, const auto& a) { return reply(c, deregisterClass(a[0]), none); }},
    {&protocol::kListClasses,
     [](DBusMessage* c, const auto&) {
         return reply(c, listClasses(), [](Out& o, const std::vector<ClassEntry>& v) {
             o.array("(ss)", v, [](Out& f, const ClassEntry& e) { f.s(e.className).s(e.module); });
         });
     }},
    {&protocol::kCreateObject,
     [](DBusMessage* c, const auto& a) { return reply(c, createObject(a[0], a[1], a[2], a[3], lastUint(c)), handle); }},
    {&protocol::kSetObjectData,
     [](DBusMessage* c, const auto& a) {
         // Values must be appended in the order of the method's out signature; nothing here
         // compares the finished reply with it. This one is a boolean, then an array of strings
         // that is empty when no keyword was refused.
         return reply(c, setObjectData(a[0], a[1]), [](Out& o, const SetupAnswer& v) {
             o.b(v.answer).array("s", v.refused, [](Out& e, const std::string& k) { e.s(k); });
         });
     }},
    {&protocol::kDestroyObject, [](DBusMessage* c, const auto& a) { return reply(c, destroyObject(a[0]), none); }},
    {&protocol::kFlush, [](DBusMessage* c, const auto&) { return reply(c, flushSaves(), none); }},
    {&protocol::kQueryObject,
     [](DBusMessage* c, const auto& a) {
         return reply(c, queryObject(a[0]), [](Out& o, const ObjectInfo& i) {
             o.u(uint32_t(i.handle)).s(i.className).s(i.title).u(uint32_t(i.folder)).s(i.path);
         });
     }},
    {&protocol::kListContents,
     [](DBusMessage* c, const auto& a) {
         return reply(c, listContents(a[0]), [](Out& o, const std::vector<ContentEntry>& v) {
             o.array("(uss)", v,
                     [](Out& f, const ContentEntry& e) { f.u(uint32_t(e.handle)).s(e.className).s(e.title); });
         });
     }},
    {&protocol::kOpenView, openViewCall},
    {&protocol::kCopyObject, [](DBusMessage* c, const auto& a) { return reply(c, copyObject(a[0], a[1]), handle); }},
    {&protocol::kMoveObject, [](DBusMessage* c, const auto& a) { return reply(c, moveObject(a[0], a[1]), handle); }},
    {&protocol::kCreateShadow, [](DBusMessage* c, const auto& a) { return reply(c, createShadow(a[0], a[1]), handle); }},
    {&protocol::kCreateFromTemplate,
     [](DBusMessage* c, const auto& a) { return reply(c, createFromTemplate(a[0], a[1], a[2]), handle); }},
};

// Carries one call out on the request thread.
DBusMessage* carryOut(DBusMessage* call) {
    // The search goes by member name alone: onMessage has already turned away calls that name
    // another interface.
    const char* member = dbus_message_get_member(call);
    const Entry* entry = nullptr;
    for (const Entry& e : kTable)
        if (member && !std::strcmp(member, e.method->name)) entry = &e;
    if (!entry)
        return dbus_message_new_error_printf(call, DBUS_ERROR_UNKNOWN_METHOD, "%s has no method %s",
                                             protocol::kInterface, member ? member : "");
    // The handlers index their arguments without a check of their own, so this exact match must
    // come first: it ensures that strings() finds as many as they use.
    if (!dbus_message_has_signature(call, entry->method->in))
        return dbus_message_new_error_printf(call, DBUS_ERROR_INVALID_ARGS, "%s takes (%s), not (%s)",
                                             entry->method->name, entry->method->in,
                                             dbus_message_get_signature(call));
    // A request may name, or hand out, handles whose records wait (allocateHandles, Write::Later):
    // they are written first.
    VellPrfBeforeWrite();
    // Both live outside the guarded code, so they can still be read when it fails part way.
    DBusMessage* answer = nullptr;
    std::string why;
    std::vector<std::string> args = strings(call);
    if (!runGuarded([&] { answer = entry->run(call, args); }, &why)) {
        // The handler may have built its reply before the failure; that reference is released
        // before the error takes its place.
        if (answer) dbus_message_unref(answer);
        answer = errorReply(call, VELLERR_SHELL_FAILED, why);
    }
    return answer;
}

// Built from the call and the limit alone, so it needs nothing from the request that is still
// running. That request is not cancelled, which is why the text says it may still complete.
DBusMessage* lateAnswer(DBusMessage* call) {
    return errorReply(call, VELLERR_TIMEOUT,
                      "the shell gave up on the request after " + std::to_string(requestTimeLimit().count()) +
                          " ms; it may still complete");
}

// The introspection data, from the protocol header.
std::string introspection() {
    std::string x = DBUS_INTROSPECT_1_0_XML_DOCTYPE_DECL_NODE "<node>\n <interface name=\"";
    x += protocol::kInterface;
    x += "\">\n";
    auto args = [&](const char* signature, const char* direction) {
        DBusSignatureIter it;
        // A method without arguments or results has an empty signature, which holds no type for
        // the iterator to stand on.
        if (!*signature) return;
        dbus_signature_iter_init(&it, signature);
        do {
            // Yields one complete type at a time, in memory the caller must free: "ss" gives two
            // arg elements, "a(ss)" gives one.
            char* one = dbus_signature_iter_get_signature(&it);
            x += std::string("   <arg type=\"") + one + "\" direction=\"" + direction + "\"/>\n";
            dbus_free(one);
        } while (dbus_signature_iter_next(&it));
    };
    for (const auto* m : protocol::kMethods) {
        x += std::string("  <method name=\"") + m->name + "\">\n";
        args(m->in, "in");
        args(m->out, "out");
        x += "  </method>\n";
    }
    // These two interfaces are not in the protocol header: onMessage answers Introspect, and the
    // bus library answers the Peer methods.
    x += " </interface>\n"
         " <interface name=\"" DBUS_INTERFACE_INTROSPECTABLE "\">\n"
         "  <method name=\"Introspect\">\n   <arg type=\"s\" direction=\"out\"/>\n  </method>\n"
         " </interface>\n"
         " <interface name=\"" DBUS_INTERFACE_PEER "\">\n"
         "  <method name=\"Ping\"/>\n"
         "  <method name=\"GetMachineId\">\n   <arg type=\"s\" direction=\"out\"/>\n  </method>\n"
         " </interface>\n</node>\n";
    return x;
}

// Runs inside the bus library's dispatch on a request thread: introspection is answered at once,
// calls of the interface are taken for the thread to carry out after the dispatch.
DBusHandlerResult onMessage(DBusConnection* conn, DBusMessage* m, void*) {
    // Signals and replies are left to the bus library.
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (dbus_message_is_method_call(m, DBUS_INTERFACE_INTROSPECTABLE, "Introspect")) {
        // Built at the first request and kept. Initialisation of a local static is thread-safe,
        // which matters because the request thread can change.
        static const std::string xml = introspection();
        DBusMessage* r = dbus_message_new_method_return(m);
        const char* p = xml.c_str();
        if (r) {
            dbus_message_append_args(r, DBUS_TYPE_STRING, &p, DBUS_TYPE_INVALID);
            dbus_connection_send(conn, r, nullptr);
            // The connection holds its own reference to a queued message, so this one is given
            // back.
            dbus_message_unref(r);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    // The interface is optional in a method call. Without one the call is taken as well, and
    // carryOut decides by its member name.
    const char* iface = dbus_message_get_interface(m);
    if (iface && std::strcmp(iface, protocol::kInterface) != 0) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    RequestRunner::take(m);
    // Reported as handled although the answer comes later; otherwise the bus library would answer
    // with an unknown-method error of its own.
    return DBUS_HANDLER_RESULT_HANDLED;
}

// Only the message function is set. There is no user data, so no unregister function is needed to
// free any.
const DBusObjectPathVTable kVTable = {nullptr, onMessage, nullptr, nullptr, nullptr, nullptr};

} // namespace

// Does nothing after an explicit stop(), which leaves conn_ null.
ShellService::~ShellService() { stop(); }

// The object path is registered before the name is asked for, so whoever sees the name finds the
// object behind it. The request threads start last, once the name is owned. A failure after
// connecting goes through stop(), which undoes as much as was done.
bool ShellService::start(const std::string& busName, std::string* why) {
    static std::once_flag threads;
    std::call_once(threads, [] { dbus_threads_init_default(); });
    DBusError err;
    dbus_error_init(&err);
    // A private connection is shared with no other user of the library in this process; in return
    // its owner must close it, as stop() does.
    conn_ = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    if (!conn_) {
        *why = std::string("no D-Bus session bus") + (err.message ? std::string(" (") + err.message + ")" : "") +
               "; start the shell inside a session, e.g. dbus-run-session -- vell shell";
        dbus_error_free(&err);
        return false;
    }
    // A bus connection by default ends the process when the bus goes away, which would skip the
    // saving at the shell's end.
    dbus_connection_set_exit_on_disconnect(conn_, FALSE);
    if (!dbus_connection_register_object_path(conn_, protocol::kObjectPath, &kVTable, nullptr)) {
        *why = "cannot register the service object";
        stop();
        return false;
    }
    // Without this flag a taken name would put the shell in a queue for it instead of failing at
    // once. The result is -1 when the request itself failed, and only then does err hold a
    // message.
    int owned = dbus_bus_request_name(conn_, busName.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        *why = owned < 0 ? std::string("cannot ask for ") + busName + ": " + (err.message ? err.message : "")
                         : "another shell already serves " + busName + " on this bus";
        dbus_error_free(&err);
        stop();
        return false;
    }
    // Set only once the name is owned, so that stop() never releases a name another shell holds.
    name_ = busName;
    runner_ = std::make_unique<RequestRunner>(conn_, requestTimeLimit(), carryOut, lateAnswer);
    runner_->start();
    return true;
}

// Needs a started service. The reason for a refusal is dropped; the caller learns only that the
// name is not owned.
bool ShellService::alsoOwn(const std::string& name) {
    if (!conn_) return false;
    DBusError err;
    dbus_error_init(&err);
    int owned = dbus_bus_request_name(conn_, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    dbus_error_free(&err);
    if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) return false;
    extraName_ = name;
    return true;
}

// The order matters: names first, so that clients stop finding the shell, then the request
// threads, and the connection they read last.
bool ShellService::stop() {
    if (!conn_) return true;
    bool clean = true;
    if (!extraName_.empty()) {
        DBusError err;
        dbus_error_init(&err);
        // A failed release is ignored, as closing the connection gives its names up anyway.
        dbus_bus_release_name(conn_, extraName_.c_str(), &err);
        dbus_error_free(&err);
        extraName_.clear();
    }
    if (!name_.empty()) {
        DBusError err;
        dbus_error_init(&err);
        dbus_bus_release_name(conn_, name_.c_str(), &err);
        dbus_error_free(&err);
        name_.clear();
    }
    if (runner_) clean = runner_->stop(std::chrono::seconds(5));
    // The runner was given the raw connection pointer, so it goes before the connection is closed.
    runner_.reset();
    dbus_connection_unregister_object_path(conn_, protocol::kObjectPath);
    // A private connection must be closed before its last reference is dropped.
    dbus_connection_close(conn_);
    dbus_connection_unref(conn_);
    // Makes a second stop() return true at once and alsoOwn() refuse.
    conn_ = nullptr;
    return clean;
}

} // namespace vell::shell

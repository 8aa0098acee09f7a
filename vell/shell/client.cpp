// The host client API over libdbus: each call is one blocking method call to the shell of this
// VELL_HOME; D-Bus errors come back as the host's codes with the shell's own text. Written on
// libdbus alone, so that a client (the `vell` command above all) loads no toolkit and starts fast.
#include "host/client.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "host/shell/protocol.h"
#include "host/sys/profile.h"
#include "vell/shell/bus.h"

using namespace vell::shell;
namespace protocol = vell::protocol;

namespace {

// The outcome is kept per thread, so that a call on one thread does not overwrite what another is
// about to read.
thread_local APIRET t_code = VELL_OK;
thread_local std::string t_text;

// Returns false so that a caller can record the error and leave in one statement; in a function
// that returns a handle, the same value becomes 0.
bool fail(APIRET code, std::string text) {
    t_code = code;
    t_text = std::move(text);
    return false;
}

void succeed() {
    t_code = VELL_OK;
    t_text.clear();
}

std::string noShellText() {
    return std::string("no shell is running for ") + VellHomeDir() + "; start one with: vell shell";
}

// The process's connection to the session bus, opened at first use and again when the session
// bus address changes (tests start a bus of their own) or the bus went away.
struct Bus {
    // Guards conn and address while a connection is chosen or replaced. It is not held during a
    // request, so one slow call does not block the other threads.
    std::mutex mu;
    DBusConnection* conn = nullptr;
    std::string address;
};

Bus& bus() {
    static Bus* b = new Bus; // never destroyed: other threads may still call at exit
    return *b;
}

// A counted reference to the connection, or NULL with the thread's error set.
DBusConnection* connection() {
    static std::once_flag threads;
    std::call_once(threads, [] { dbus_threads_init_default(); });
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string address = env ? env : "";
    Bus& b = bus();
    std::lock_guard lk(b.mu);
    // A changed address or a lost connection makes the cached one useless. It is closed explicitly
    // because a private connection must be closed by its owner before the last reference goes.
    // Another thread's reference keeps the object in memory, but the connection is closed for that
    // thread too.
    if (b.conn && (b.address != address || !dbus_connection_get_is_connected(b.conn))) {
        dbus_connection_close(b.conn);
        dbus_connection_unref(b.conn);
        b.conn = nullptr;
    }
    if (!b.conn) {
        if (address.empty()) {
            fail(VELLERR_NO_SHELL, "no D-Bus session bus (is DBUS_SESSION_BUS_ADDRESS set?), so no shell can be reached");
            return nullptr;
        }
        DBusError err;
        dbus_error_init(&err);
        // A private connection is this code's own to close; libdbus forbids closing a shared one.
        // Opening by address does not introduce it to the bus, so dbus_bus_register must follow
        // before requests can be sent.
        DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
        if (c && !dbus_bus_register(c, &err)) {
            // Setting c to null brings a failed registration into the same error path as a failed
            // opening; err holds the reason in both cases.
            dbus_connection_close(c);
            dbus_connection_unref(c);
            c = nullptr;
        }
        if (!c) {
            fail(VELLERR_NO_SHELL, std::string("no D-Bus session bus can be reached (") +
                                       (err.message ? err.message : "no reason given") + "), so no shell can be");
            dbus_error_free(&err);
            return nullptr;
        }
        // Losing the bus must not end the client's process. The next call finds the connection
        // closed and opens another.
        dbus_connection_set_exit_on_disconnect(c, FALSE);
        b.conn = c;
        b.address = address;
    }
    // The caller owns this extra reference and must release it on each path out; the cached
    // reference stays with Bus.
    return dbus_connection_ref(b.conn);
}

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Arguments of a call, appended in order. A text that is not UTF-8 cannot travel on the bus.
class Args {
public:
    // The iterator writes into m, so the message must outlive this object.
    explicit Args(DBusMessage* m) { dbus_message_iter_init_append(m, &it_); }
    Args& s(const char* text) {
        // D-Bus has no null string, so NULL travels as an empty text and the shell cannot tell the
        // two apart.
        const char* v = text ? text : "";
        // libdbus expects its caller to pass valid UTF-8, so the check comes before the append.
        // bad_ lets call() report a bad parameter rather than a lack of memory.
        if (!dbus_validate_utf8(v, nullptr)) {
            ok_ = false;
            bad_ = true;
        } else if (!dbus_message_iter_append_basic(&it_, DBUS_TYPE_STRING, &v)) {
            ok_ = false;
        }
        return *this;
    }
    Args& u(uint32_t value) {
        // libdbus reads exactly four bytes through the pointer, so the parameter must stay a
        // 32-bit type.
        if (!dbus_message_iter_append_basic(&it_, DBUS_TYPE_UINT32, &value)) ok_ = false;
        return *this;
    }
    bool ok() const { return ok_; }
    bool badText() const { return bad_; }

private:
    DBusMessageIter it_;
    bool ok_ = true;
    bool bad_ = false;
};

// One method call to the shell: the reply, or NULL with the thread's error set from the error
// reply (or from the bus).
template <class Fill>
Message call(const protocol::Method& method, Fill fill) {
    DBusConnection* conn = connection();
    if (!conn) return nullptr;
    std::string name = busName();
    Message m(dbus_message_new_method_call(name.c_str(), protocol::kObjectPath, protocol::kInterface, method.name));
    if (!m) {
        dbus_connection_unref(conn);
        fail(VELLERR_NO_MEMORY, "no memory for a D-Bus message");
        return nullptr;
    }
    Args args(m.get());
    fill(args);
    // One check after fill is enough, because ok_ never returns to true. A message with a failed
    // append must not be sent.
    if (!args.ok()) {
        dbus_connection_unref(conn);
        fail(args.badText() ? VELLERR_INVALID_PARAMETER : VELLERR_NO_MEMORY,
             args.badText() ? "a text argument is not valid UTF-8, so it cannot be sent to the shell"
                            : "no memory for the request's arguments");
        return nullptr;
    }
    DBusError err;
    dbus_error_init(&err);
    // A little longer than the shell's own limit, so the shell's time-out answer arrives first.
    int timeout = int(requestTimeLimit().count() + protocol::kClientMarginMs);
    // Blocks this thread until a reply, an error or the time limit. An error reply comes back as
    // NULL with err filled, so a non-null reply is a real answer.
    Message reply(dbus_connection_send_with_reply_and_block(conn, m.get(), timeout, &err));
    dbus_connection_unref(conn);
    if (reply) {
        // Clears what an earlier failed call left, so that the last error belongs to this call.
        succeed();
        return reply;
    }
    // Both texts are copied before dbus_error_free releases them. A host error keeps the shell's
    // own message, while a transport error such as NoReply ends in the last branch with its name
    // in parentheses.
    std::string errName = err.name ? err.name : "";
    std::string text = err.message ? err.message : "";
    dbus_error_free(&err);
    if (errName == DBUS_ERROR_SERVICE_UNKNOWN || errName == DBUS_ERROR_NAME_HAS_NO_OWNER)
        fail(VELLERR_NO_SHELL, noShellText());
    else if (APIRET code = errorCode(errName))
        fail(code, text);
    else
        fail(VELLERR_SHELL_FAILED, "the shell did not carry the request out: " + text +
                                       (errName.empty() ? "" : " (" + errName + ")"));
    return nullptr;
}

Message call(const protocol::Method& method) {
    return call(method, [](Args&) {});
}

// Reads a reply's values in order; a value of another type than asked marks the reply bad.
class Reader {
public:
    // A reply without values makes the init return false, so the first read already counts as a
    // bad form.
    explicit Reader(DBusMessage* m) { ok_ = dbus_message_iter_init(m, &it_); }
    // Copies the position, so reading through this Reader does not move the iterator it was made
    // from.
    explicit Reader(DBusMessageIter* inner) : it_(*inner) {}
    uint32_t u() {
        // A failed read yields 0, which can also be a real value, so callers check ok() after
        // their last read and before they use the results.
        uint32_t v = 0;
        basic(DBUS_TYPE_UINT32, &v);
        return v;
    }
    bool b() {
        // D-Bus booleans are written as a 32-bit dbus_bool_t; reading straight into a bool would
        // overrun it.
        dbus_bool_t v = FALSE;
        basic(DBUS_TYPE_BOOLEAN, &v);
        return v;
    }
    std::string s() {
        const char* v = "";
        basic(DBUS_TYPE_STRING, &v);
        // The pointer refers to memory of the message; the returned string is a copy that outlives
        // the reply.
        return v ? v : "";
    }
    // Calls each(Reader&) for every element of an array (a struct element is entered first).
    template <class Each>
    void array(Each each) {
        if (!ok_ || dbus_message_iter_get_arg_type(&it_) != DBUS_TYPE_ARRAY) {
            ok_ = false;
            return;
        }
        DBusMessageIter items;
        dbus_message_iter_recurse(&it_, &items);
        // The type becomes invalid after the last element. An empty array therefore calls nothing
        // and leaves the reader good.
        while (dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID) {
            Reader element(&items);
            // A struct's fields are read through an iterator of their own; a plain element, such
            // as a string, is read where it stands.
            if (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT) {
                DBusMessageIter fields;
                dbus_message_iter_recurse(&items, &fields);
                element = Reader(&fields);
            }
            each(element);
            // A bad element spoils the whole reply, but the loop goes on and each still runs for
            // the rest. Callers therefore collect into a local vector and hand it over only after
            // ok().
            if (!element.ok_) ok_ = false;
            // The element read from a copy of the position, so the array's own iterator has to be
            // moved here.
            dbus_message_iter_next(&items);
        }
        // Steps over the array, so that values after it can be read.
        dbus_message_iter_next(&it_);
    }
    bool ok() const { return ok_; }

private:
    void basic(int type, void* out) {
        // After the first mismatch, later reads do nothing and leave their defaults. The end of
        // the message is a mismatch too, so a short reply is caught here.
        if (!ok_ || dbus_message_iter_get_arg_type(&it_) != type) {
            ok_ = false;
            return;
        }
        dbus_message_iter_get_basic(&it_, out);
        dbus_message_iter_next(&it_);
    }
    DBusMessageIter it_;
    bool ok_ = true;
};

// Replaces the success that call() recorded when the reply arrived.
bool badReply() { return fail(VELLERR_SHELL_FAILED, "the shell's answer did not have the expected form"); }

std::string handleName(HOBJECT h) { return handleText(h); }

} // namespace

APIRET VellClientLastError() { return t_code; }
// The pointer belongs to this thread's text and may become invalid with the thread's next client
// call; copy the text to keep it.
const char* VellClientErrorText() { return t_text.c_str(); }
std::string VellClientBusName() { return busName(); }

BOOL VellClientPing() {
    DBusConnection* conn = connection();
    if (!conn) return FALSE;
    std::string name = busName();
    // Uses the standard D-Bus peer interface instead of the shell's own methods, with a fixed
    // limit of five seconds. Whatever prevents the reply, a time-out included, is reported as no
    // shell running.
    Message m(dbus_message_new_method_call(name.c_str(), "/", DBUS_INTERFACE_PEER, "Ping"));
    DBusError err;
    dbus_error_init(&err);
    Message reply(m ? dbus_connection_send_with_reply_and_block(conn, m.get(), 5000, &err) : nullptr);
    dbus_error_free(&err);
    dbus_connection_unref(conn);
    if (!reply) return fail(VELLERR_NO_SHELL, noShellText());
    succeed();
    return TRUE;
}

BOOL VellClientRegisterClass(const char* className, const char* module) {
    return call(protocol::kRegisterClass, [&](Args& a) { a.s(className).s(module); }) ? TRUE : FALSE;
}

BOOL VellClientFlush() { return call(protocol::kFlush, [](Args&) {}) ? TRUE : FALSE; }

BOOL VellClientDeregisterClass(const char* className) {
    return call(protocol::kDeregisterClass, [&](Args& a) { a.s(className); }) ? TRUE : FALSE;
}

BOOL VellClientListClasses(std::vector<VellClientClass>* out) {
    Message r = call(protocol::kListClasses);
    if (!r) return FALSE;
    std::vector<VellClientClass> classes;
    Reader in(r.get());
    in.array([&](Reader& e) {
        std::string c = e.s();
        classes.push_back({c, e.s()});
    });
    if (!in.ok()) return badReply();
    // The caller's vector changes only after the whole reply was read well; on failure it keeps
    // its old contents.
    if (out) *out = std::move(classes);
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
    // A caller may pass NULL to learn the size, allocate and call again. The classes are asked for
    // afresh each time, so the second call can overflow too if the list grew meanwhile.
    if (!buffer || *size < need) {
        *size = ULONG(need);
        return fail(VELLERR_BUFFER_OVERFLOW, "the buffer needs " + std::to_string(need) + " bytes");
    }
    char* p = static_cast<char*>(buffer);
    VellClassListEntry* prev = nullptr;
    for (auto& c : classes) {
        // The buffer must itself be aligned for an entry; the rounded sizes then keep the later
        // entries aligned. The text pointers point into this same buffer, so the entries cannot be
        // copied elsewhere without it.
        auto* e = reinterpret_cast<VellClassListEntry*>(p);
        char* text = p + sizeof(VellClassListEntry);
        std::memcpy(text, c.className.c_str(), c.className.size() + 1);
        std::memcpy(text + c.className.size() + 1, c.module.c_str(), c.module.size() + 1);
        *e = {nullptr, text, text + c.className.size() + 1};
        // Linking backwards leaves the last entry's next null. With no classes nothing is written,
        // and a returned size of 0 is the only sign of the empty list.
        if (prev) prev->next = e;
        prev = e;
        p += entrySize(c);
    }
    *size = ULONG(need);
    return TRUE;
}

namespace {
// The handle of a reply whose only value is one.
HOBJECT handleOf(const Message& r) {
    // The error is already set by call(), so it must not be replaced here.
    if (!r) return 0;
    Reader in(r.get());
    HOBJECT h = in.u();
    if (!in.ok()) return badReply();
    return h;
}
} // namespace

HOBJECT VellClientCreateObject(const char* className, const char* title, const char* setupString,
                               const char* location, ULONG option) {
    return handleOf(call(protocol::kCreateObject,
                         [&](Args& a) { a.s(className).s(title).s(setupString).s(location).u(uint32_t(option)); }));
}

BOOL VellClientSetObjectData(const char* object, const char* setupString, std::vector<std::string>* refused) {
    // Emptied before the request, so that a failed call does not leave keywords from an earlier
    // one.
    if (refused) refused->clear();
    Message r = call(protocol::kSetObjectData, [&](Args& a) { a.s(object).s(setupString); });
    if (!r) return FALSE;
    Reader in(r.get());
    bool answer = in.b();
    std::vector<std::string> keywords;
    in.array([&](Reader& e) { keywords.push_back(e.s()); });
    if (!in.ok()) return badReply();
    if (refused) *refused = std::move(keywords);
    // FALSE here can also mean that the request arrived and the shell answered no. The last error
    // is then VELL_OK, and refused holds the keywords the reply listed.
    return answer ? TRUE : FALSE;
}

BOOL VellClientSetObjectData(HOBJECT handle, const char* setupString) {
    // Objects travel as text, so a handle is sent in its printed form. The temporary string lives
    // until the call returns.
    return VellClientSetObjectData(handleName(handle).c_str(), setupString);
}

BOOL VellClientDestroyObject(const char* object) {
    return call(protocol::kDestroyObject, [&](Args& a) { a.s(object); }) ? TRUE : FALSE;
}

BOOL VellClientDestroyObject(HOBJECT handle) { return VellClientDestroyObject(handleName(handle).c_str()); }

BOOL VellClientQueryObject(const char* object, VellClientObjectInfo* out) {
    Message r = call(protocol::kQueryObject, [&](Args& a) { a.s(object); });
    if (!r) return FALSE;
    Reader in(r.get());
    VellClientObjectInfo info;
    // The reads must follow the order of the values in the reply: handle, class, title, folder,
    // path. Two swapped strings would pass the type check unnoticed.
    info.handle = in.u();
    info.className = in.s();
    info.title = in.s();
    info.folder = in.u();
    info.path = in.s();
    if (!in.ok()) return badReply();
    if (out) *out = std::move(info);
    return TRUE;
}

HOBJECT VellClientQueryObjectHandle(const char* object) {
    VellClientObjectInfo info;
    // Returns 0 on failure; VellClientLastError() then gives the reason.
    return VellClientQueryObject(object, &info) ? info.handle : 0;
}

BOOL VellClientListContents(const char* folder, std::vector<VellClientContent>* out) {
    Message r = call(protocol::kListContents, [&](Args& a) { a.s(folder); });
    if (!r) return FALSE;
    std::vector<VellClientContent> items;
    Reader in(r.get());
    in.array([&](Reader& e) {
        VellClientContent c;
        c.handle = e.u();
        c.className = e.s();
        c.title = e.s();
        items.push_back(std::move(c));
    });
    if (!in.ok()) return badReply();
    if (out) *out = std::move(items);
    return TRUE;
}

BOOL VellClientOpenView(const char* object, const char* view, HWND* frame) {
    Message r = call(protocol::kOpenView, [&](Args& a) { a.s(object).s(view); });
    if (!r) return FALSE;
    Reader in(r.get());
    HWND h = HWND(in.u());
    if (!in.ok()) return badReply();
    if (frame) *frame = h;
    return TRUE;
}

HOBJECT VellClientCopyObject(const char* object, const char* folder) {
    return handleOf(call(protocol::kCopyObject, [&](Args& a) { a.s(object).s(folder); }));
}

HOBJECT VellClientMoveObject(const char* object, const char* folder) {
    return handleOf(call(protocol::kMoveObject, [&](Args& a) { a.s(object).s(folder); }));
}

HOBJECT VellClientCreateShadow(const char* object, const char* folder) {
    return handleOf(call(protocol::kCreateShadow, [&](Args& a) { a.s(object).s(folder); }));
}

HOBJECT VellClientCreateFromTemplate(const char* templ, const char* folder, const char* title) {
    return handleOf(call(protocol::kCreateFromTemplate, [&](Args& a) { a.s(templ).s(folder).s(title); }));
}

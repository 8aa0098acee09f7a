// The class manager: the classes built in this process, and class libraries loaded on demand from
// the class registry in the profile.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/objects/model.h"
#include "host/sys/module.h"
#include "host/sys/profile.h"

namespace {

// A class library is built in a child first; one that takes longer than this is taken for hung.
constexpr int kBuildLimitSeconds = 60;

// mu guards the two maps and is held briefly; loading is held for a whole library load. Where both
// are needed, loading is taken first, and mu is released before a library runs, since its code may
// look up or register classes. Class objects are entered here but not removed.
struct ClassManager {
    std::mutex mu;
    std::map<std::string, M_VellObject*> classes;
    std::map<std::string, std::string> skipped; // class -> why: its library faulted when built
    std::recursive_mutex loading; // one class library load at a time (loads may nest)
};

// Guards the pointer g_mgr, not the manager's contents.
std::mutex g_createMu;
ClassManager* g_mgr = nullptr;

// The pointer stays usable after the lock is gone because the manager is not deleted. It is null
// until VellClassManagerEnsure has run.
ClassManager* manager() {
    std::lock_guard lk(g_createMu);
    return g_mgr;
}

// Takes mu itself, so a caller must not hold it.
M_VellObject* loaded(const char* name) {
    ClassManager* m = manager();
    if (!m) return nullptr;
    std::lock_guard lk(m->mu);
    auto it = m->classes.find(name);
    return it == m->classes.end() ? nullptr : it->second;
}

// Callers that want no text pass null or a length of 0. Text that is too long is cut and still
// terminated.
void fail(char* failText, ULONG failLen, const std::string& text) {
    if (failText && failLen) std::snprintf(failText, failLen, "%s", text.c_str());
}

// Major 0 accepts any version and ignores minor. Otherwise major must match and minor is a
// minimum: a request for 2.3 accepts 2.5 but neither 2.1 nor 3.0.
bool versionFits(const M_VellObject* c, ULONG major, ULONG minor) {
    if (major == 0) return true;
    return c->vellGetMajorVersion() == major && c->vellGetMinorVersion() >= minor;
}

std::string registeredModule(const char* name) {
    char buf[VELL_MAX_PATH * 2];
    if (!VellPrfQueryString(VELL_APP_CLASSES, name, nullptr, buf, sizeof buf)) return {};
    return buf;
}

APIRET loadFrom(const char* name, const std::string& module, M_VellObject** out, char* failText, ULONG failLen);

// Loads the class library registered for name and asks it for the class.
APIRET loadFromRegistry(const char* name, M_VellObject** out, char* failText, ULONG failLen) {
    std::string module = registeredModule(name);
    if (module.empty()) {
        fail(failText, failLen, std::string("class ") + name + " is neither built nor registered");
        return VELLERR_CLASS_NOT_FOUND;
    }
    return loadFrom(name, module, out, failText, failLen);
}

// Loads module and asks it for the class name.
APIRET loadFrom(const char* name, const std::string& module, M_VellObject** out, char* failText, ULONG failLen) {
    // Starts empty so that the message below adds a reason only when the loader wrote one.
    char why[512] = "";
    HMODULE mod = nullptr;
    APIRET rc = VellLoadModule(why, sizeof why, module.c_str(), &mod);
    if (rc != VELL_OK) {
        fail(failText, failLen,
             "class library " + module + " of class " + name + " cannot be loaded (error " +
                 std::to_string(rc) + (why[0] ? std::string(": ") + why : std::string()) + ")");
        return VELLERR_CLASS_MODULE;
    }
    // For a class Foo the library must export FooNewClass, the function that builds it, and
    // FooClassData, whose first field is the pointer to the class object.
    std::string newName = std::string(name) + "NewClass";
    std::string dataName = std::string(name) + "ClassData";
    void* newFn = nullptr;
    void* data = nullptr;
    if (VellQueryProcAddr(mod, newName.c_str(), &newFn) != VELL_OK || !newFn ||
        VellQueryProcAddr(mod, dataName.c_str(), &data) != VELL_OK || !data) {
        fail(failText, failLen, "class library " + module + " does not export " + newName + " and " + dataName);
        // The module is released only here, before any of its code for building the class was
        // called.
        VellFreeModule(mod);
        return VELLERR_CLASS_NO_EXPORT;
    }
    // The library stays loaded for the life of the process: its class objects live that long.
    auto create = reinterpret_cast<M_VellObject* (*)(ULONG, ULONG)>(newFn);
    // Version 0.0 is passed because the caller checks the version afterwards. If the function
    // returns null, the class pointer is taken from the exported data instead.
    M_VellObject* cls = create(0, 0);
    if (!cls) cls = *static_cast<M_VellObject**>(data);
    if (!cls) {
        fail(failText, failLen, newName + " of " + module + " built no class");
        return VELLERR_CLASS_NOT_FOUND;
    }
    *out = cls;
    return VELL_OK;
}

} // namespace

BOOL VellClassManagerActive() { return manager() != nullptr; }

// May be called again at no cost: the manager is made once, and the check and the creation share
// one lock, so two threads cannot make two.
BOOL VellClassManagerEnsure() {
    std::lock_guard lk(g_createMu);
    if (!g_mgr) g_mgr = new ClassManager; // lives for the process, like the class objects
    return TRUE;
}

BOOL VellClassMgrRegisterClassObject(M_VellObject* cls) {
    if (!cls) return FALSE;
    VellClassManagerEnsure();
    ClassManager* m = manager();
    std::lock_guard lk(m->mu);
    // The first object under a name stays. Registering the same object again is TRUE; a different
    // object with that name is FALSE and changes nothing.
    auto [it, fresh] = m->classes.emplace(cls->vellGetName(), cls);
    return fresh || it->second == cls;
}

// Gives the class if it is built, else loads it from the registry unless it is marked as skipped.
// out is null on every failure, and failText is written only on failure.
APIRET VellClassMgrFindClass(const char* name, ULONG major, ULONG minor, M_VellObject** out, char* failText,
                             ULONG failLen) {
    if (out) *out = nullptr;
    if (!name || !*name || !out) {
        fail(failText, failLen, "no class name");
        return VELLERR_INVALID_PARAMETER;
    }
    if (!VellClassManagerActive()) {
        fail(failText, failLen, "the object model is not active in this process");
        return VELLERR_MODEL_INACTIVE;
    }
    M_VellObject* cls = loaded(name);
    if (!cls) {
        ClassManager* m = manager();
        {
            std::lock_guard lk(m->mu);
            // Only a class that is not built yet can be skipped. mu is released at the end of this
            // block, before loading is taken, which keeps the lock order.
            auto skip = m->skipped.find(name);
            if (skip != m->skipped.end()) {
                fail(failText, failLen, skip->second);
                return VELLERR_CLASS_MODULE;
            }
        }
        std::lock_guard lk(m->loading);
        // Looked up again, since another thread may have built the class while this one waited for
        // the lock.
        cls = loaded(name);
        if (!cls) {
            APIRET rc = loadFromRegistry(name, &cls, failText, failLen);
            if (rc != VELL_OK) return rc;
            VellClassMgrRegisterClassObject(cls);
        }
    }
    // Checked after registration, so a class of the wrong version stays built and a later request
    // with other numbers can still get it.
    if (!versionFits(cls, major, minor)) {
        char text[256];
        std::snprintf(text, sizeof text, "class %s is version %lu.%lu, not %lu.%lu or a compatible one", name,
                      (unsigned long)cls->vellGetMajorVersion(), (unsigned long)cls->vellGetMinorVersion(),
                      (unsigned long)major, (unsigned long)minor);
        fail(failText, failLen, text);
        return VELLERR_CLASS_BAD_VERSION;
    }
    *out = cls;
    return VELL_OK;
}

// Like VellClassMgrFindClass, but with the module named by the caller: neither the registry nor
// the skip list is asked, and no version is checked. If the class is built already, module is not
// loaded.
APIRET VellClassMgrBuildClass(const char* name, const char* module, M_VellObject** out, char* failText, ULONG failLen) {
    if (out) *out = nullptr;
    if (!name || !*name || !module || !*module || !out) {
        fail(failText, failLen, "no class name or module");
        return VELLERR_INVALID_PARAMETER;
    }
    if (!VellClassManagerActive()) {
        fail(failText, failLen, "the object model is not active in this process");
        return VELLERR_MODEL_INACTIVE;
    }
    ClassManager* m = manager();
    std::lock_guard lk(m->loading);
    M_VellObject* cls = loaded(name);
    if (!cls) {
        APIRET rc = loadFrom(name, module, &cls, failText, failLen);
        if (rc != VELL_OK) return rc;
        VellClassMgrRegisterClassObject(cls);
    }
    {
        std::lock_guard ml(m->mu);
        // A success drops an earlier reason for skipping the class; a failed load has returned
        // above and leaves it.
        m->skipped.erase(name);
    }
    *out = cls;
    return VELL_OK;
}

// Tries the build in a forked child, so a crash or a hang there does not take this process along.
// Nothing the child built comes back: VELL_OK means only that the build returned, and the caller
// still has to build the class here.
APIRET VellClassMgrProbeClass(const char* name, const char* module, char* failText, ULONG failLen) {
    if (!name || !*name || !module || !*module) {
        fail(failText, failLen, "no class name or module");
        return VELLERR_INVALID_PARAMETER;
    }
    if (loaded(name)) return VELL_OK; // built in this process already
    std::string what = std::string("class library ") + module + " ";
    // The child tells through a pipe that the build returned (a library that calls exit(0) must
    // not pass for one that built its class).
    int report[2];
    // O_CLOEXEC keeps the write end out of programs the library may start; one left open there
    // would keep the read below waiting after the child has ended.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        fail(failText, failLen, what + "cannot be tried: " + std::strerror(errno));
        return VELLERR_CLASS_MODULE;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        fail(failText, failLen, what + "cannot be tried: no process for it (" + std::strerror(errno) + ")");
        return VELLERR_CLASS_MODULE;
    }
    if (pid == 0) {
        // Only this thread goes on here: the class is built and the process ends, whatever the
        // library does.
        ::close(report[0]);
        // A fault ends this child: the shell's fault guard would jump back into the request the
        // parent was carrying out (and answer it from here).
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
        M_VellObject* cls = nullptr;
        // No failure text is asked for, since the child writes to its own copy of memory and the
        // parent would not see it.
        APIRET rc = loadFrom(name, module, &cls, nullptr, 0);
        char built = rc == VELL_OK && cls ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(report[1], &built, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    // Long enough for a machine busy with other work; a library that hangs costs that once.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kBuildLimitSeconds);
    pid_t done = 0;
    // Polled without blocking so that the limit can apply. done is 0 while the child runs, its pid
    // once it has ended, and -1 if it cannot be waited for.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    char said = 0;
    // Read only when the child is no longer known to be running, as a read from a hung child would
    // block. The single byte fits in the pipe, so the child could write it before anyone read.
    if (done != 0) {
        ssize_t n;
        do {
            n = ::read(report[0], &said, 1);
        } while (n < 0 && errno == EINTR);
        // End of file means that the child ended before it could report.
        if (n != 1) said = 0;
    }
    ::close(report[0]);
    // The wait after the kill collects the child, which would otherwise stay as a zombie.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        fail(failText, failLen, what + "did not finish building class " + name + " within " +
                                 std::to_string(kBuildLimitSeconds) + " s");
        return VELLERR_CLASS_MODULE;
    }
    // Built, or refused in words (the build in place says which): either way it returned.
    if (said == 'y' || said == 'n') return VELL_OK;
    // status is filled in only when waitpid returned the pid, hence done > 0 in both tests.
    if (done > 0 && WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        fail(failText, failLen,
             what + "crashed while building class " + name + " (signal " + std::to_string(sig) + ", " +
                 strsignal(sig) + ")");
    } else if (done > 0) {
        // A library that calls exit(0) ends up here with exit status 0: the status looks like
        // success, but the byte is missing.
        fail(failText, failLen,
             what + "ended the process while building class " + name + " (exit status " +
                 std::to_string(WEXITSTATUS(status)) + ")");
    } else {
        fail(failText, failLen, what + "ended the process while building class " + name);
    }
    return VELLERR_CLASS_MODULE;
}

// Makes VellClassMgrFindClass refuse the class with this text, as long as it is not built. A
// second call replaces the reason, and a null reason still skips the class, with an empty text.
void VellClassMgrSkipClass(const char* name, const char* why) {
    if (!name || !*name) return;
    VellClassManagerEnsure();
    ClassManager* m = manager();
    std::lock_guard lk(m->mu);
    m->skipped[name] = why ? why : "";
}

// For callers that need no reason: each kind of failure, a version that does not fit included,
// gives null.
M_VellObject* VellFindClass(const char* name, ULONG major, ULONG minor) {
    M_VellObject* cls = nullptr;
    VellClassMgrFindClass(name, major, minor, &cls, nullptr, 0);
    return cls;
}

// --- class registry ----------------------------------------------------------------------------------

BOOL VellRegisterClass(const char* className, const char* module) {
    if (!className || !*className || !module || !*module) return FALSE;
    return VellPrfWriteString(VELL_APP_CLASSES, className, module);
}

BOOL VellDeregisterClass(const char* className) {
    if (!className || !*className) return FALSE;
    ULONG size = 0;
    // Asked first so that removing a class that is not registered is reported as FALSE. A class
    // already built in this process stays usable, since only the profile is changed.
    if (!VellPrfQuerySize(VELL_APP_CLASSES, className, &size)) return FALSE;
    return VellPrfWriteData(VELL_APP_CLASSES, className, nullptr, 0);
}

// Meant to be called twice: with a null or too small buffer it returns FALSE and puts the bytes
// needed in size, then it fills a buffer of that size. With no classes registered, a non-null
// buffer gives TRUE and size 0, with nothing written.
BOOL VellEnumClasses(void* buffer, ULONG* size) {
    if (!size) return FALSE;
    std::vector<std::pair<std::string, std::string>> entries;
    ULONG namesSize = 0;
    if (VellPrfQuerySize(VELL_APP_CLASSES, nullptr, &namesSize) && namesSize) {
        std::vector<char> names(namesSize);
        if (VellPrfQueryNames(VELL_APP_CLASSES, names.data(), &namesSize)) {
            // The names stand one after another, each with its terminator, and an empty one ends
            // the list; the bound also stops the walk if that one is missing.
            for (const char* p = names.data(); p < names.data() + namesSize && *p; p += std::strlen(p) + 1)
                entries.emplace_back(p, registeredModule(p));
        }
    }
    // Each entry is followed by its two texts, rounded up so the next entry stays aligned.
    auto align = [](ULONG n) { return (n + alignof(VellClassListEntry) - 1) & ~ULONG(alignof(VellClassListEntry) - 1); };
    ULONG need = 0;
    // The 2 is for the two terminators. With an alignment of 8, an entry of 37 bytes takes 40. The
    // step at the end of the filling loop must use the same sum, or the entries would not match
    // the size reported.
    for (auto& [c, m] : entries) need += align(sizeof(VellClassListEntry) + ULONG(c.size() + m.size() + 2));
    if (!buffer || *size < need) {
        *size = need;
        return FALSE;
    }
    // The buffer must be aligned for VellClassListEntry. The entries point to each other and to
    // their texts inside it, so a byte copy of it elsewhere would still refer to the first buffer.
    char* p = static_cast<char*>(buffer);
    VellClassListEntry* prev = nullptr;
    for (auto& [c, m] : entries) {
        auto* e = reinterpret_cast<VellClassListEntry*>(p);
        char* text = p + sizeof(VellClassListEntry);
        std::memcpy(text, c.c_str(), c.size() + 1);
        std::memcpy(text + c.size() + 1, m.c_str(), m.size() + 1);
        // Null until a following entry links itself in, so the last one ends the list.
        e->next = nullptr;
        e->className = text;
        e->module = text + c.size() + 1;
        if (prev) prev->next = e;
        prev = e;
        p += align(sizeof(VellClassListEntry) + ULONG(c.size() + m.size() + 2));
    }
    *size = need;
    return TRUE;
}

// The class manager: the classes built in this process, and class libraries loaded on demand from
// the class registry in the profile.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/objects/model.h"
#include "host/sys/module.h"
#include "host/sys/profile.h"

namespace {

struct ClassManager {
    std::mutex mu;
    std::map<std::string, M_VellObject*> classes;
    std::recursive_mutex loading; // one class library load at a time (loads may nest)
};

std::mutex g_createMu;
ClassManager* g_mgr = nullptr;

ClassManager* manager() {
    std::lock_guard lk(g_createMu);
    return g_mgr;
}

M_VellObject* loaded(const char* name) {
    ClassManager* m = manager();
    if (!m) return nullptr;
    std::lock_guard lk(m->mu);
    auto it = m->classes.find(name);
    return it == m->classes.end() ? nullptr : it->second;
}

void fail(char* failText, ULONG failLen, const std::string& text) {
    if (failText && failLen) std::snprintf(failText, failLen, "%s", text.c_str());
}

bool versionFits(const M_VellObject* c, ULONG major, ULONG minor) {
    if (major == 0) return true;
    return c->vellGetMajorVersion() == major && c->vellGetMinorVersion() >= minor;
}

std::string registeredModule(const char* name) {
    char buf[VELL_MAX_PATH * 2];
    if (!VellPrfQueryString(VELL_APP_CLASSES, name, nullptr, buf, sizeof buf)) return {};
    return buf;
}

// Loads the class library registered for name and asks it for the class.
APIRET loadFromRegistry(const char* name, M_VellObject** out, char* failText, ULONG failLen) {
    std::string module = registeredModule(name);
    if (module.empty()) {
        fail(failText, failLen, std::string("class ") + name + " is neither built nor registered");
        return VELLERR_CLASS_NOT_FOUND;
    }
    char why[512] = "";
    HMODULE mod = nullptr;
    APIRET rc = VellLoadModule(why, sizeof why, module.c_str(), &mod);
    if (rc != VELL_OK) {
        fail(failText, failLen,
             "class library " + module + " of class " + name + " cannot be loaded (error " +
                 std::to_string(rc) + (why[0] ? std::string(": ") + why : std::string()) + ")");
        return VELLERR_CLASS_MODULE;
    }
    std::string newName = std::string(name) + "NewClass";
    std::string dataName = std::string(name) + "ClassData";
    void* newFn = nullptr;
    void* data = nullptr;
    if (VellQueryProcAddr(mod, newName.c_str(), &newFn) != VELL_OK || !newFn ||
        VellQueryProcAddr(mod, dataName.c_str(), &data) != VELL_OK || !data) {
        fail(failText, failLen, "class library " + module + " does not export " + newName + " and " + dataName);
        VellFreeModule(mod);
        return VELLERR_CLASS_NO_EXPORT;
    }
    // The library stays loaded for the life of the process: its class objects live that long.
    auto create = reinterpret_cast<M_VellObject* (*)(ULONG, ULONG)>(newFn);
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
    auto [it, fresh] = m->classes.emplace(cls->vellGetName(), cls);
    return fresh || it->second == cls;
}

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
        std::lock_guard lk(m->loading);
        cls = loaded(name);
        if (!cls) {
            APIRET rc = loadFromRegistry(name, &cls, failText, failLen);
            if (rc != VELL_OK) return rc;
            VellClassMgrRegisterClassObject(cls);
        }
    }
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
    if (!VellPrfQuerySize(VELL_APP_CLASSES, className, &size)) return FALSE;
    return VellPrfWriteData(VELL_APP_CLASSES, className, nullptr, 0);
}

BOOL VellEnumClasses(void* buffer, ULONG* size) {
    if (!size) return FALSE;
    std::vector<std::pair<std::string, std::string>> entries;
    ULONG namesSize = 0;
    if (VellPrfQuerySize(VELL_APP_CLASSES, nullptr, &namesSize) && namesSize) {
        std::vector<char> names(namesSize);
        if (VellPrfQueryNames(VELL_APP_CLASSES, names.data(), &namesSize)) {
            for (const char* p = names.data(); p < names.data() + namesSize && *p; p += std::strlen(p) + 1)
                entries.emplace_back(p, registeredModule(p));
        }
    }
    // Each entry is followed by its two texts, rounded up so the next entry stays aligned.
    auto align = [](ULONG n) { return (n + alignof(VellClassListEntry) - 1) & ~ULONG(alignof(VellClassListEntry) - 1); };
    ULONG need = 0;
    for (auto& [c, m] : entries) need += align(sizeof(VellClassListEntry) + ULONG(c.size() + m.size() + 2));
    if (!buffer || *size < need) {
        *size = need;
        return FALSE;
    }
    char* p = static_cast<char*>(buffer);
    VellClassListEntry* prev = nullptr;
    for (auto& [c, m] : entries) {
        auto* e = reinterpret_cast<VellClassListEntry*>(p);
        char* text = p + sizeof(VellClassListEntry);
        std::memcpy(text, c.c_str(), c.size() + 1);
        std::memcpy(text + c.size() + 1, m.c_str(), m.size() + 1);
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

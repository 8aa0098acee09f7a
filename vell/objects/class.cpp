// Class objects: name, version, parent, factory and the table of named entry points.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "host/objects/class.h"
#include "host/objects/object.h"

// What a class object holds. Only methods and names change after construction, and mu guards those
// two; the other fields are read without a lock. mu is mutable so that the const lookup can take
// it.
struct M_VellObject::Impl {
    std::string name;
    ULONG major = 0, minor = 0;
    M_VellObject* parent = nullptr;
    M_VellObject* metaclass = nullptr;
    VellObjectFactory factory = nullptr;
    mutable std::mutex mu;
    // A deque keeps tokens (pointers to entries) stable while methods are added.
    std::deque<VellMethod> methods;
    // Owns the text that VellMethod::name points to. It is a deque too, because short strings keep
    // their characters inside the object and must not move.
    std::deque<std::string> names;
};

// A null name becomes an empty one. Parent and metaclass are borrowed: the destructor frees only
// impl_, so they must outlive this class.
M_VellObject::M_VellObject(const char* name, ULONG major, ULONG minor, M_VellObject* parent,
                           M_VellObject* metaclass, VellObjectFactory factory)
    : impl_(new Impl) {
    impl_->name = name ? name : "";
    impl_->major = major;
    impl_->minor = minor;
    impl_->parent = parent;
    impl_->metaclass = metaclass;
    impl_->factory = factory;
}

M_VellObject::~M_VellObject() { delete impl_; }

const char* M_VellObject::vellGetName() const { return impl_->name.c_str(); }
ULONG M_VellObject::vellGetMajorVersion() const { return impl_->major; }
ULONG M_VellObject::vellGetMinorVersion() const { return impl_->minor; }
M_VellObject* M_VellObject::vellGetParent() const { return impl_->parent; }
M_VellObject* M_VellObject::vellGetMetaclass() const { return impl_->metaclass; }
BOOL M_VellObject::vellIsInstantiable() const { return impl_->factory != nullptr; }

// A class descends from itself. A null ancestor gives FALSE, because the loop ends before c could
// match it.
BOOL M_VellObject::vellDescendsFrom(const M_VellObject* ancestor) const {
    for (const M_VellObject* c = this; c; c = c->impl_->parent)
        if (c == ancestor) return TRUE;
    return FALSE;
}

BOOL M_VellObject::vellDescendsFrom(const char* ancestorName) const {
    if (!ancestorName) return FALSE;
    for (const M_VellObject* c = this; c; c = c->impl_->parent)
        if (c->impl_->name == ancestorName) return TRUE;
    return FALSE;
}

// Works on this class's own table. Adding a known name replaces its entry in place, so tokens
// handed out earlier reach the new entry; a name the parent has gets an entry of its own here and
// hides the parent's.
VellMethodToken M_VellObject::vellAddMethod(const char* name, void* entry) {
    if (!name || !*name) return nullptr;
    std::lock_guard lk(impl_->mu);
    for (auto& m : impl_->methods)
        if (std::strcmp(m.name, name) == 0) {
            m.entry = entry;
            return &m;
        }
    // The name is stored first because the method entry points to its text.
    impl_->names.emplace_back(name);
    impl_->methods.push_back(VellMethod{impl_->names.back().c_str(), entry});
    return &impl_->methods.back();
}

VellMethodToken M_VellObject::vellFindMethod(const char* name) const {
    if (!name) return nullptr;
    // The nearest class wins, which is how a subclass overrides a method. Each table is locked
    // only while it is searched, so two locks are not held at once.
    for (const M_VellObject* c = this; c; c = c->impl_->parent) {
        std::lock_guard lk(c->impl_->mu);
        for (const auto& m : c->impl_->methods)
            if (std::strcmp(m.name, name) == 0) return &m;
    }
    return nullptr;
}

// The factory receives this class, so one factory can serve several classes. A class without a
// factory gives null.
VellObject* M_VellObject::vellNewInstance() {
    return impl_->factory ? impl_->factory(this) : nullptr;
}

// Defaults of the class-level hooks; the host's metaclasses refine them.
const char* M_VellObject::vellclsQueryTitle() { return impl_->name.c_str(); }

// The size is returned in either case, so a caller may pass null just to learn it.
ULONG M_VellObject::vellclsQueryIconData(VellIconInfo* info) {
    if (info) {
        info->cb = sizeof(VellIconInfo);
        info->format = VELL_ICON_THEME;
        std::snprintf(info->name, sizeof info->name, "%s", "application-x-object");
    }
    return sizeof(VellIconInfo);
}

// Either output may be null; library, if given, must have room for VELL_MAX_PATH bytes.
BOOL M_VellObject::vellHostHelp(ULONG hostPanel, ULONG* panel, char* library) {
    if (panel) *panel = hostPanel;
    if (library) std::snprintf(library, VELL_MAX_PATH, "%s", VELL_HELP_LIBRARY);
    return TRUE;
}

BOOL M_VellObject::vellclsQueryDefaultHelp(ULONG* panel, char* library) {
    return vellHostHelp(VELL_HELP_OBJECT, panel, library);
}

ULONG M_VellObject::vellclsQueryDefaultView() { return VELL_OPEN_SETTINGS; }
ULONG M_VellObject::vellclsQueryStyle() { return 0; }

void* VellResolveByName(const M_VellObject* cls, const char* name) {
    if (!cls) return nullptr;
    VellMethodToken t = cls->vellFindMethod(name);
    return t ? t->entry : nullptr;
}

// Looks the token's name up again from the object's own class. If a token came from class A and
// the object's class B, below A, added the same name, B's entry is used. The token's own entry
// serves when there is no object or the lookup finds nothing.
void* VellResolveToken(const VellObject* obj, VellMethodToken token) {
    if (!token) return nullptr;
    if (obj) {
        if (void* e = VellResolveByName(obj->vellGetClass(), token->name)) return e;
    }
    return token->entry;
}

void VellObjectModelPrintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fflush(stderr);
}

void VellFatalError(ULONG code, const char* file, int line) {
    static const char* const texts[] = {"unknown", "bad version numbers", "no object-model environment",
                                        "parent class not found", "metaclass not found", "internal error"};
    // Code 3 gives "parent class not found"; a code past the table, such as 6, gives "unknown"
    // instead of reading beyond it.
    const char* text = code < sizeof texts / sizeof texts[0] ? texts[code] : texts[0];
    VellObjectModelPrintf("Vell object model: fatal error %lu (%s) at %s:%d\n", (unsigned long)code, text,
                          file ? file : "?", line);
    // Ends the process without destructors or exit handlers, so callers need no path for a return.
    std::_Exit(70);
}

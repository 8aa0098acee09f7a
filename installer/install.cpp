// Install and Uninstall: the same steps for the dialog and the command line.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "host/client.h"
#include "host/errors.h"
#include "host/objects/model.h"
#include "host/sys/module.h"
#include "host/sys/profile.h"
#include "installer/installer.h"
#include "tools/vantrel-groups/group_query.h"

namespace vantrelinst {

namespace {

std::mutex g_loadedLock;
std::vector<HMODULE> g_loaded;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

bool confirmed(Prompter& p, HWND owner, Msg m, const std::string& text) {
    return p.show(owner, m, text) == VELL_MBID_YES;
}

// Shows a failure, with the host's reason beside it where the prompter has room for one.
void failure(Prompter& p, HWND owner, Msg m, const std::string& text, const std::string& why = {}) {
    p.show(owner, m, text);
    if (!why.empty()) p.detail(why);
}

// What the shell is told to load: a relative path is made absolute here, since the shell runs in
// another folder than the installer.
std::string moduleForShell(const std::string& library) {
    if (library.find('/') == std::string::npos || library[0] == '/') return library;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return library;
    return std::string(cwd) + "/" + library;
}

// Loads the library to check it; shows why it cannot be loaded. The library stays loaded.
bool loadLibrary(Prompter& p, HWND owner, const std::string& library) {
    char why[512];
    HMODULE module = nullptr;
    APIRET rc = VellLoadModule(why, sizeof why, library.c_str(), &module);
    switch (rc) {
    case VELL_OK: {
        std::lock_guard lk(g_loadedLock);
        g_loaded.push_back(module);
        return true;
    }
    case VELLERR_FILE_NOT_FOUND:
        failure(p, owner, Msg::DllNotFound, FormatMessage(Msg::DllNotFound, library));
        return false;
    case VELLERR_PATH_NOT_FOUND: {
        size_t slash = library.rfind('/');
        std::string folder = slash == std::string::npos ? library : library.substr(0, slash);
        failure(p, owner, Msg::PathNotValid, FormatMessage(Msg::PathNotValid, folder));
        return false;
    }
    case VELLERR_BAD_FORMAT:
        failure(p, owner, Msg::DllCorrupted, FormatMessage(Msg::DllCorrupted, library));
        return false;
    default:
        failure(p, owner, Msg::LoadFailed, FormatMessage(Msg::LoadFailed, unsigned(rc)), why);
        return false;
    }
}

// Turns the wait pointer off again on every way out.
struct Busy {
    Prompter& p;
    explicit Busy(Prompter& prompter) : p(prompter) { p.busy(true); }
    ~Busy() { p.busy(false); }
};

} // namespace

void Prompter::detail(const std::string& why) { std::fprintf(stderr, "vantrelinst: %s\n", why.c_str()); }

// The formats are the fixed texts of messages.h: "%s", or "%u" (given twice, so a text may name it
// twice).
std::string FormatMessage(Msg m, const std::string& arg) { return format(messageForm(m).format, arg.c_str()); }

std::string FormatMessage(Msg m, unsigned code) { return format(messageForm(m).format, code, code); }

std::string LibraryInFolder(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') return folder + kFileName;
    return folder + "/" + kFileName;
}

bool Install(Prompter& p, HWND owner, const std::string& library) {
    if (!confirmed(p, owner, Msg::ConfirmInstall, FormatMessage(Msg::ConfirmInstall, library))) return false;
    if (!loadLibrary(p, owner, library)) return false;
    bool fresh = false;
    HOBJECT folder = 0;
    {
        Busy wait(p);
        if (!VellClientRegisterClass(kClassName, moduleForShell(library).c_str())) {
            std::string why = VellClientErrorText();
            failure(p, owner, Msg::RegisterFailed, messageForm(Msg::RegisterFailed).format, why);
            return false;
        }
        // A folder of an earlier install is updated, not made again.
        fresh = VellClientQueryObjectHandle(kFolderId) == 0;
        folder = VellClientCreateObject(kClassName, kFolderTitle, kFolderSetup, kFolderLocation,
                                        VELL_CO_UPDATEIFEXISTS);
        if (!folder) {
            std::string why = VellClientErrorText();
            failure(p, owner, Msg::CreateFailed, messageForm(Msg::CreateFailed).format, why);
            return false;
        }
        // The standard groups are asked for when the folder has its misc group alone: a new
        // folder, or one an interrupted install left before this step. A folder with groups keeps
        // them: asking again would add a second set. The folder's answer is not needed.
        std::vector<vantrel::groups::Group> groups;
        char name[16];
        std::snprintf(name, sizeof name, "0x%X", unsigned(folder));
        bool bare = vantrel::groups::queryGroups(name, &groups, nullptr) ? groups.size() <= 1 : fresh;
        if (bare) VellClientSetObjectData(folder, kStandardGroupsSetup);
    }
    p.show(owner, Msg::Created, messageForm(Msg::Created).format);
    return true;
}

bool Uninstall(Prompter& p, HWND owner) {
    if (!confirmed(p, owner, Msg::ConfirmUninstall, messageForm(Msg::ConfirmUninstall).format)) return false;
    VellPrfWriteData(kClassName, nullptr, nullptr, 0); // the whole application: every view setting
    DestroyClassTemplates();
    if (!VellClientDeregisterClass(kClassName)) {
        std::string why = VellClientErrorText();
        failure(p, owner, Msg::DeregisterFailed, messageForm(Msg::DeregisterFailed).format, why);
        return false;
    }
    p.show(owner, Msg::Uninstalled, messageForm(Msg::Uninstalled).format);
    return true;
}

void DestroyClassTemplates() {
    ULONG size = 0;
    if (!VellPrfQuerySize(VELL_APP_TEMPLATES, nullptr, &size) || size == 0) return;
    std::unique_ptr<char[]> names(new (std::nothrow) char[size]);
    if (!names || !VellPrfQueryNames(VELL_APP_TEMPLATES, names.get(), &size)) return;
    // Names, each ended by a zero byte, the list by an empty name; never read past what was read.
    const char* end = names.get() + size;
    for (const char* key = names.get(); key < end && *key;) {
        const char* stop = static_cast<const char*>(std::memchr(key, '\0', size_t(end - key)));
        if (!stop) break;
        std::string name(key, stop);
        key = stop + 1;
        size_t colon = name.find(':');
        if (colon == std::string::npos || name.compare(0, colon, kClassName) != 0) continue;
        std::string number = name.substr(colon + 1, name.find(':', colon + 1) - colon - 1);
        // Decimal, leading blanks skipped, an optional sign; as the host writes the handle.
        HOBJECT handle = HOBJECT(std::strtol(number.c_str(), nullptr, 10));
        if (handle) VellClientDestroyObject(handle); // a template already gone is no failure
    }
}

bool IsClassRegistered() {
    // The list may grow between asking its size and reading it: ask again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ULONG size = 0;
        if (!VellClientEnumClasses(nullptr, &size) && VellClientLastError() != VELLERR_BUFFER_OVERFLOW) return false;
        if (size == 0) return false; // no class at all
        std::unique_ptr<VellClassListEntry[]> buffer(
            new (std::nothrow) VellClassListEntry[size / sizeof(VellClassListEntry) + 1]);
        if (!buffer) return false;
        ULONG got = ULONG((size / sizeof(VellClassListEntry) + 1) * sizeof(VellClassListEntry));
        if (!VellClientEnumClasses(buffer.get(), &got)) {
            if (VellClientLastError() == VELLERR_BUFFER_OVERFLOW) continue;
            return false;
        }
        if (got == 0) return false;
        for (const VellClassListEntry* e = buffer.get(); e; e = e->next)
            if (e->className && std::strcmp(e->className, kClassName) == 0) return true;
        return false;
    }
    return false;
}

void FreeLoadedLibraries() {
    std::lock_guard lk(g_loadedLock);
    for (HMODULE m : g_loaded)
        VellFreeModule(m);
    g_loaded.clear();
}

} // namespace vantrelinst

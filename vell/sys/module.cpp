// Modules: ELF shared objects opened with dlopen. A module loaded twice is the same HMODULE with a
// use count; its VellModuleEntry sees one attach at the first load and one detach at the last free.
#include "host/sys/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/errors.h"
#include "vell/sys/path_errors.h"

#ifndef VELL_INSTALL_LIBDIR
#define VELL_INSTALL_LIBDIR "/usr/local/lib/vell"
#endif

struct VellModule {
    void* handle;
    std::string path;
    ULONG uses;
    VellModuleEntryFn entry;
};

namespace {

// Recursive: a module's attach may load further modules.
std::recursive_mutex g_lock;
std::map<std::string, VellModule*>& byPath() {
    static auto* table = new std::map<std::string, VellModule*>;
    return *table;
}

APIRET fail(char* failText, ULONG failLen, APIRET rc, const std::string& text) {
    if (failText && failLen) {
        size_t n = std::min<size_t>(text.size(), failLen - 1);
        std::memcpy(failText, text.data(), n);
        failText[n] = '\0';
    }
    return rc;
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The search of a bare name: VELL_LIBPATH's folders, then the install's library folders; in each
// the name as given, then with ".DLL" when it has no extension. Empty when not found.
std::string search(const std::string& name) {
    std::vector<std::string> folders;
    if (const char* lp = std::getenv("VELL_LIBPATH")) {
        std::string all(lp);
        for (size_t start = 0, end; start <= all.size(); start = end + 1) {
            end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            if (end > start) folders.push_back(all.substr(start, end - start));
        }
    }
    // The install's module folder: lib/vell beside this libvell, wherever the install put it.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&search), &self) && self.dli_fname) {
        std::string lib = self.dli_fname;
        size_t slash = lib.rfind('/');
        if (slash != std::string::npos) folders.push_back(lib.substr(0, slash) + "/vell");
    }
    folders.push_back(VELL_INSTALL_LIBDIR);
    std::vector<std::string> names{name};
    if (name.find('.') == std::string::npos) names.push_back(name + ".DLL");
    for (const auto& folder : folders)
        for (const auto& n : names)
            if (isFile(folder + "/" + n)) return folder + "/" + n;
    return {};
}

// True for a 64-bit ELF shared object, the only thing dlopen can load here.
bool isSharedObject(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Elf64_Ehdr h;
    bool ok = read(fd, &h, sizeof h) == static_cast<ssize_t>(sizeof h);
    close(fd);
    return ok && std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == ELFCLASS64 &&
           h.e_type == ET_DYN;
}

// The module's file as the loader finds it (a bare name searched, links resolved), checked to be a
// shared object.
APIRET locate(char* failText, ULONG failLen, const char* nameOrPath, std::string* real) {
    std::string path = nameOrPath;
    if (path.find('/') == std::string::npos) {
        path = search(path);
        if (path.empty())
            return fail(failText, failLen, VELLERR_FILE_NOT_FOUND,
                        std::string(nameOrPath) + ": not found on the library path");
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        const int err = errno;
        APIRET rc = err == ENOENT    ? vell::sys::missingPathResult(path.c_str())
                    : err == ENOTDIR ? VELLERR_PATH_NOT_FOUND
                                     : VELLERR_MODULE_FAILED;
        return fail(failText, failLen, rc, path + ": " + std::strerror(err));
    }
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) return fail(failText, failLen, VELLERR_IO, path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode) || !isSharedObject(buf))
        return fail(failText, failLen, VELLERR_BAD_FORMAT, path + ": not a shared object");
    *real = buf;
    return VELL_OK;
}

// A read-only map of a whole file; every offset read from it is checked against its size, since
// the file comes from outside.
struct Mapped {
    const unsigned char* data = nullptr;
    size_t size = 0;
    explicit Mapped(const std::string& path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data = static_cast<const unsigned char*>(p);
                size = size_t(st.st_size);
            }
        }
        close(fd);
    }
    ~Mapped() {
        if (data) munmap(const_cast<unsigned char*>(data), size);
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    // The count items of type T at offset, or NULL when they do not lie wholly inside the file.
    template <class T>
    const T* at(uint64_t offset, uint64_t count = 1) const {
        if (!data || offset > size || count > (size - offset) / sizeof(T)) return nullptr;
        return reinterpret_cast<const T*>(data + offset);
    }
};

enum class Export { Defined, Missing, Unreadable };

// Looks symbol up in the file's dynamic symbol table (the section of type SHT_DYNSYM and the
// string table it links to): the symbols the dynamic loader would let dlsym find.
Export findExport(const Mapped& file, const char* symbol) {
    const auto* eh = file.at<Elf64_Ehdr>(0);
    if (!eh || eh->e_ident[EI_DATA] != ELFDATA2LSB || eh->e_shentsize != sizeof(Elf64_Shdr)) return Export::Unreadable;
    const auto* sections = file.at<Elf64_Shdr>(eh->e_shoff, eh->e_shnum);
    if (!sections) return Export::Unreadable;
    bool table = false;
    const size_t wanted = std::strlen(symbol);
    for (unsigned i = 0; i < eh->e_shnum; ++i) {
        const Elf64_Shdr& sh = sections[i];
        if (sh.sh_type != SHT_DYNSYM) continue;
        if (sh.sh_entsize != sizeof(Elf64_Sym) || sh.sh_link >= eh->e_shnum) return Export::Unreadable;
        const auto* syms = file.at<Elf64_Sym>(sh.sh_offset, sh.sh_size / sizeof(Elf64_Sym));
        const Elf64_Shdr& strSection = sections[sh.sh_link];
        const auto* strings = file.at<char>(strSection.sh_offset, strSection.sh_size);
        if (!syms || !strings) return Export::Unreadable;
        table = true;
        for (uint64_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            const Elf64_Sym& sym = syms[k];
            if (sym.st_name >= strSection.sh_size || strSection.sh_size - sym.st_name <= wanted) continue;
            if (std::memcmp(strings + sym.st_name, symbol, wanted + 1) != 0) continue;
            int bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK) &&
                ELF64_ST_VISIBILITY(sym.st_other) == STV_DEFAULT)
                return Export::Defined;
        }
    }
    return table ? Export::Missing : Export::Unreadable;
}

VellModule* lookup(HMODULE m) {
    for (auto& [path, mod] : byPath())
        if (mod == m) return mod;
    return nullptr;
}

} // namespace

APIRET VellLoadModule(char* failText, ULONG failLen, const char* nameOrPath, HMODULE* out) {
    if (failText && failLen) failText[0] = '\0';
    if (!nameOrPath || !*nameOrPath || !out) return VELLERR_INVALID_PARAMETER;
    *out = nullptr;
    std::string real;
    if (APIRET rc = locate(failText, failLen, nameOrPath, &real); rc != VELL_OK) return rc;
    const std::string path = nameOrPath;

    std::lock_guard lk(g_lock);
    if (auto it = byPath().find(real); it != byPath().end()) {
        ++it->second->uses;
        *out = it->second;
        return VELL_OK;
    }
    dlerror();
    void* handle = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return fail(failText, failLen, VELLERR_MODULE_FAILED, why ? why : path + ": cannot be loaded");
    }
    auto* mod = new VellModule{handle, real, 1,
                               reinterpret_cast<VellModuleEntryFn>(dlsym(handle, "VellModuleEntry"))};
    byPath()[real] = mod;
    if (mod->entry && mod->entry(mod, VELL_MODULE_ATTACH) == 0) {
        byPath().erase(real);
        dlclose(handle);
        delete mod;
        return fail(failText, failLen, VELLERR_MODULE_FAILED, path + ": its initialisation failed");
    }
    *out = mod;
    return VELL_OK;
}

APIRET VellQueryProcAddr(HMODULE module, const char* name, void** address) {
    if (!name || !address) return VELLERR_INVALID_PARAMETER;
    *address = nullptr;
    std::lock_guard lk(g_lock);
    VellModule* mod = lookup(module);
    if (!mod) return VELLERR_INVALID_HANDLE;
    *address = dlsym(mod->handle, name);
    return *address ? VELL_OK : VELLERR_PROC_NOT_FOUND;
}

APIRET VellQueryModuleName(HMODULE module, ULONG len, char* buffer) {
    if (!buffer) return VELLERR_INVALID_PARAMETER;
    std::lock_guard lk(g_lock);
    VellModule* mod = lookup(module);
    if (!mod) return VELLERR_INVALID_HANDLE;
    if (mod->path.size() + 1 > len) return VELLERR_BUFFER_OVERFLOW;
    std::memcpy(buffer, mod->path.c_str(), mod->path.size() + 1);
    return VELL_OK;
}

APIRET VellFreeModule(HMODULE module) {
    std::lock_guard lk(g_lock);
    VellModule* mod = lookup(module);
    if (!mod) return VELLERR_INVALID_HANDLE;
    if (--mod->uses > 0) return VELL_OK;
    if (mod->entry) mod->entry(mod, VELL_MODULE_DETACH);
    byPath().erase(mod->path);
    dlclose(mod->handle);
    delete mod;
    return VELL_OK;
}

APIRET VellCheckModuleExport(char* failText, ULONG failLen, const char* nameOrPath, const char* symbol) {
    if (failText && failLen) failText[0] = '\0';
    if (!nameOrPath || !*nameOrPath || !symbol || !*symbol) return VELLERR_INVALID_PARAMETER;
    std::string real;
    if (APIRET rc = locate(failText, failLen, nameOrPath, &real); rc != VELL_OK) return rc;
    Mapped file(real);
    switch (findExport(file, symbol)) {
    case Export::Defined:
        return VELL_OK;
    case Export::Missing:
        return fail(failText, failLen, VELLERR_PROC_NOT_FOUND, real + ": does not export " + symbol);
    case Export::Unreadable:
        break;
    }
    return fail(failText, failLen, VELLERR_BAD_FORMAT, real + ": its dynamic symbol table cannot be read");
}

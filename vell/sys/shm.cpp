// Named shared memory at the same address in every process: POSIX shared memory "/vell.<name>"
// mapped with MAP_FIXED_NOREPLACE at an address hashed from the name. Within one process a name
// is mapped once and counted, so the creator and a reader in the same process share the mapping;
// the name is removed when the creating process lets go of its last use.
#include "host/sys/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/errors.h"

namespace {

// Well above a non-PIE program and its heap, and below 0x7fff8000, where AddressSanitizer's shadow
// begins on x86-64, so the same addresses work in sanitizer builds.
constexpr uintptr_t kRangeStart = 0x20000000;
constexpr uintptr_t kRangeEnd = 0x70000000;
constexpr uintptr_t kSlot = 0x10000; // 64 KiB
constexpr uintptr_t kAddressLimit = uintptr_t{1} << 32;

struct Mapping {
    std::string name;
    size_t size;
    ULONG uses;
    bool creator;
};

std::mutex g_lock;
std::map<uintptr_t, Mapping>& mappings() {
    static auto* table = new std::map<uintptr_t, Mapping>;
    return *table;
}

bool validName(const char* name) {
    if (!name || !*name) return false;
    size_t len = strnlen(name, VELL_SHM_MAX_NAME + 1);
    return len <= VELL_SHM_MAX_NAME && !std::memchr(name, '/', len);
}

std::string objectName(const char* name) {
    return std::string("/vell.") + name;
}

uintptr_t addressOf(const char* name) {
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        h ^= *p;
        h *= 1099511628211ull;
    }
    return kRangeStart + (h % ((kRangeEnd - kRangeStart) / kSlot)) * kSlot;
}

// Maps fd at the name's address. VELL_OK, or the reason it cannot.
APIRET mapAt(int fd, uintptr_t address, size_t size, void** out) {
    if (size == 0 || size > kAddressLimit - address) return VELLERR_INVALID_PARAMETER;
    void* want = reinterpret_cast<void*>(address);
    void* got = mmap(want, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED_NOREPLACE, fd, 0);
    if (got == MAP_FAILED) return errno == EEXIST ? VELLERR_ADDRESS_IN_USE : VELLERR_NO_MEMORY;
    if (got != want) { // a kernel that takes the flag as a mere hint
        munmap(got, size);
        return VELLERR_ADDRESS_IN_USE;
    }
    *out = got;
    return VELL_OK;
}

// The mapping of name in this process, if there is one.
std::map<uintptr_t, Mapping>::iterator findMapped(const char* name) {
    auto it = mappings().find(addressOf(name));
    return it != mappings().end() && it->second.name == name ? it : mappings().end();
}

} // namespace

std::string VellSharedMemObjectName(const char* name) { return objectName(name); }

uintptr_t VellSharedMemAddress(const char* name) {
    return validName(name) ? addressOf(name) : 0;
}

APIRET VellAllocSharedMem(void** base, const char* name, ULONG size) {
    if (!base || !validName(name) || size == 0) return VELLERR_INVALID_PARAMETER;
    if (size > VELL_SHM_MAX_SIZE) return VELLERR_BLOCK_TOO_LARGE;
    std::lock_guard lk(g_lock);
    const std::string object = objectName(name);
    int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return errno == EEXIST ? VELLERR_ALREADY_EXISTS : VELLERR_IO;
    APIRET rc = ftruncate(fd, size) == 0 ? mapAt(fd, addressOf(name), size, base) : VELLERR_NO_MEMORY;
    close(fd);
    if (rc != VELL_OK) {
        shm_unlink(object.c_str());
        return rc;
    }
    mappings()[reinterpret_cast<uintptr_t>(*base)] = Mapping{name, size, 1, true};
    return VELL_OK;
}

APIRET VellGetNamedSharedMem(void** base, const char* name, ULONG* size) {
    if (!base || !validName(name)) return VELLERR_INVALID_PARAMETER;
    std::lock_guard lk(g_lock);
    if (auto it = findMapped(name); it != mappings().end()) {
        ++it->second.uses;
        *base = reinterpret_cast<void*>(it->first);
        if (size) *size = static_cast<ULONG>(it->second.size);
        return VELL_OK;
    }
    int fd = shm_open(objectName(name).c_str(), O_RDWR, 0);
    if (fd < 0) return errno == ENOENT ? VELLERR_NOT_FOUND : VELLERR_IO;
    struct stat st;
    APIRET rc = VELLERR_IO;
    if (fstat(fd, &st) == 0) {
        // Size 0: the creator has not sized it yet, so there is no block to see.
        rc = st.st_size == 0                  ? VELLERR_NOT_FOUND
             : st.st_size > VELL_SHM_MAX_SIZE ? VELLERR_BLOCK_TOO_LARGE
                                              : mapAt(fd, addressOf(name), static_cast<size_t>(st.st_size), base);
    }
    close(fd);
    if (rc != VELL_OK) return rc;
    mappings()[reinterpret_cast<uintptr_t>(*base)] = Mapping{name, static_cast<size_t>(st.st_size), 1, false};
    if (size) *size = static_cast<ULONG>(st.st_size);
    return VELL_OK;
}

APIRET VellFreeMem(void* base) {
    std::lock_guard lk(g_lock);
    auto it = mappings().find(reinterpret_cast<uintptr_t>(base));
    if (it == mappings().end()) return VELLERR_INVALID_HANDLE;
    if (--it->second.uses > 0) return VELL_OK;
    munmap(base, it->second.size);
    if (it->second.creator) shm_unlink(objectName(it->second.name.c_str()).c_str());
    mappings().erase(it);
    return VELL_OK;
}

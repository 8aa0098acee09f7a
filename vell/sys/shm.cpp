// Named shared memory at the same address in every process: POSIX shared memory "/vell.<name>"
// mapped with MAP_FIXED_NOREPLACE at an address hashed from the name. Within one process a name
// is mapped once and counted, so the creator and a reader in the same process share the mapping;
// the name is removed when the creating process lets go of its last use.
#include "host/sys/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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

// Answer blocks, for the signal handler: a slot is taken (kTaken) before its block is made, its
// object name written before its address is published, and the handler reads only published slots
// (lock-free atomics are safe in a handler).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr uintptr_t kFree = 0, kTaken = 1;
struct AnswerSlot {
    std::atomic<uintptr_t> base{kFree};
    char object[VELL_SHM_MAX_NAME + 8];
};
AnswerSlot g_answers[VELL_SHM_MAX_ANSWERS];

void removeAnswersAndEnd(int signo) {
    for (AnswerSlot& slot : g_answers)
        if (slot.base.load() > kTaken) shm_unlink(slot.object); // async-signal-safe
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}

void installEndingHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signo : kEndingSignals) {
            struct sigaction old{};
            // A handler of the program's own stays. An ignored signal is taken too: a client
            // started in the background ignores Ctrl-C, and kill must still not leave its block.
            if (sigaction(signo, nullptr, &old) == 0 && (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN))
                std::signal(signo, removeAnswersAndEnd);
        }
    });
}

// Blocks the ending signals in this thread for its lifetime, so that a block is never made or
// removed without its slot saying so.
class EndingSignalsBlocked {
  public:
    EndingSignalsBlocked() {
        sigset_t ending;
        sigemptyset(&ending);
        for (int signo : kEndingSignals) sigaddset(&ending, signo);
        pthread_sigmask(SIG_BLOCK, &ending, &old_);
    }
    ~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

  private:
    sigset_t old_;
};

// Under g_lock.
AnswerSlot* answerSlot(uintptr_t base) {
    for (AnswerSlot& slot : g_answers)
        if (slot.base.load() == base) return &slot;
    return nullptr;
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

APIRET VellAllocAnswerSharedMem(void** base, const char* name, ULONG size) {
    installEndingHandlers();
    EndingSignalsBlocked blocked;
    AnswerSlot* slot;
    {
        std::lock_guard lk(g_lock);
        if (!(slot = answerSlot(kFree))) return VELLERR_NO_MEMORY;
        slot->base = kTaken;
    }
    APIRET rc = VellAllocSharedMem(base, name, size);
    std::lock_guard lk(g_lock);
    if (rc != VELL_OK) {
        slot->base = kFree;
        return rc;
    }
    const std::string object = objectName(name);
    std::memcpy(slot->object, object.c_str(), object.size() + 1);
    slot->base = reinterpret_cast<uintptr_t>(*base);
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
    EndingSignalsBlocked blocked;
    std::lock_guard lk(g_lock);
    auto it = mappings().find(reinterpret_cast<uintptr_t>(base));
    if (it == mappings().end()) return VELLERR_INVALID_HANDLE;
    if (--it->second.uses > 0) return VELL_OK;
    munmap(base, it->second.size);
    if (it->second.creator) shm_unlink(objectName(it->second.name.c_str()).c_str());
    if (AnswerSlot* slot = it->second.creator ? answerSlot(it->first) : nullptr) slot->base = kFree;
    mappings().erase(it);
    return VELL_OK;
}

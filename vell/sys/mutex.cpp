// Recursive, thread-owned mutex with time-out. Handles are checked against the set of live mutexes,
// so a closed handle is refused instead of touching freed memory; a close while others wait wakes
// them with VELLERR_INVALID_HANDLE (they keep the object alive until they have left it).
//
// The folder lock is requested, queried and released several times by every model method, so the
// common path avoids the process-wide table: each thread remembers the last few mutexes it looked up
// (holding a reference, so the address cannot be reused while remembered), and a remembered mutex
// that was closed meanwhile is refused by its flag. A query that does not ask for the owner's process
// makes no system call.
#include "host/sys/mutex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "host/errors.h"

struct VellMutex {
    std::mutex m;
    std::condition_variable freed;
    // Written under m; atomic so that a remembered mutex's flag can be read without it.
    std::atomic<VellTid> owner{0};
    std::atomic<ULONG> count{0};
    std::atomic<bool> closed{false};
};

namespace {

std::mutex g_liveLock;
std::unordered_map<VellMutex*, std::shared_ptr<VellMutex>>& live() {
    static auto* table = new std::unordered_map<VellMutex*, std::shared_ptr<VellMutex>>;
    return *table;
}

std::shared_ptr<VellMutex> lookupLive(HMTX h) {
    std::lock_guard lk(g_liveLock);
    auto it = live().find(h);
    return it == live().end() ? nullptr : it->second;
}

// The mutexes this thread looked up last. A reference here keeps the object (and so its address)
// alive, so an entry whose handle matches is that very mutex.
struct RecentMutex {
    HMTX handle = nullptr;
    std::shared_ptr<VellMutex> mutex;
};
constexpr int RECENT = 4;
// Set once the thread's table is destroyed. At exit a thread's thread_local objects go before the
// process's exit handlers run, and a handler may still use mutexes (a program ending its object
// model at exit): from then on the live table answers and nothing is remembered.
__attribute__((tls_model("initial-exec"))) thread_local bool t_recentGone = false;
struct RecentTable {
    RecentMutex entries[RECENT];
    ~RecentTable() { t_recentGone = true; }
};
// initial-exec: libvell is loaded with the program, and this is read on every call.
__attribute__((tls_model("initial-exec"))) thread_local RecentTable t_recent;
__attribute__((tls_model("initial-exec"))) thread_local int t_nextRecent = 0;

// The live mutex behind the handle, or NULL. The pointer stays valid while the calling thread uses
// it: the thread's own table holds a reference (once that table is gone, at exit, the live table's
// reference, which only a close drops).
VellMutex* lookup(HMTX h) {
    if (!h) return nullptr;
    if (t_recentGone) return lookupLive(h).get();
    for (RecentMutex& r : t_recent.entries) {
        if (r.handle != h) continue;
        if (!r.mutex->closed.load(std::memory_order_acquire)) return r.mutex.get();
        r = RecentMutex{};
        return nullptr;
    }
    std::shared_ptr<VellMutex> mx = lookupLive(h);
    if (!mx) return nullptr;
    RecentMutex& slot = t_recent.entries[t_nextRecent];
    t_nextRecent = (t_nextRecent + 1) % RECENT;
    slot = RecentMutex{h, std::move(mx)};
    return slot.mutex.get();
}

} // namespace

APIRET VellCreateMutex(HMTX* out) {
    if (!out) return VELLERR_INVALID_PARAMETER;
    auto mx = std::make_shared<VellMutex>();
    std::lock_guard lk(g_liveLock);
    live().emplace(mx.get(), mx);
    *out = mx.get();
    return VELL_OK;
}

APIRET VellCloseMutex(HMTX h) {
    std::shared_ptr<VellMutex> mx;
    {
        std::lock_guard lk(g_liveLock);
        auto it = live().find(h);
        if (it == live().end()) return VELLERR_INVALID_HANDLE;
        mx = std::move(it->second);
        live().erase(it);
    }
    {
        std::lock_guard lk(mx->m);
        mx->closed.store(true, std::memory_order_release);
    }
    mx->freed.notify_all();
    // This thread's own entry goes at once; other threads drop theirs when they next meet it.
    if (!t_recentGone)
        for (RecentMutex& r : t_recent.entries)
            if (r.handle == h) r = RecentMutex{};
    return VELL_OK;
}

APIRET VellRequestMutex(HMTX h, ULONG timeoutMs) {
    VellMutex* mx = lookup(h);
    if (!mx) return VELLERR_INVALID_HANDLE;
    const VellTid me = VellCurrentThread();
    std::unique_lock lk(mx->m);
    if (mx->closed) return VELLERR_INVALID_HANDLE;
    if (mx->count > 0 && mx->owner == me) {
        ++mx->count;
        return VELL_OK;
    }
    auto available = [&] { return mx->closed || mx->count == 0; };
    // A free mutex is taken at once: the time-out's deadline (a clock read) only when waiting.
    if (!available()) {
        if (timeoutMs == VELL_WAIT_FOREVER)
            mx->freed.wait(lk, available);
        else if (!mx->freed.wait_for(lk, std::chrono::milliseconds(timeoutMs), available))
            return VELLERR_TIMEOUT;
    }
    if (mx->closed) return VELLERR_INVALID_HANDLE;
    mx->owner = me;
    mx->count = 1;
    return VELL_OK;
}

APIRET VellReleaseMutex(HMTX h) {
    VellMutex* mx = lookup(h);
    if (!mx) return VELLERR_INVALID_HANDLE;
    bool nowFree = false;
    {
        std::lock_guard lk(mx->m);
        if (mx->count == 0 || mx->owner != VellCurrentThread()) return VELLERR_NOT_OWNER;
        if (mx->count.fetch_sub(1) == 1) {
            mx->owner = 0;
            nowFree = true;
        }
    }
    if (nowFree) mx->freed.notify_one();
    return VELL_OK;
}

APIRET VellQueryMutex(HMTX h, VellPid* pid, VellTid* tid, ULONG* count) {
    VellMutex* mx = lookup(h);
    if (!mx) return VELLERR_INVALID_HANDLE;
    // Without the lock when the answer cannot be torn: the owner alone is one word, and a held
    // mutex's owner and count change only on the owner's thread, so the owner reads its own
    // writes. (The model asks "do I hold it, how often" several times per call.)
    const VellTid owner = mx->owner.load(std::memory_order_acquire);
    if (!pid && (!count || owner == VellCurrentThread())) {
        const ULONG held = mx->count.load(std::memory_order_acquire);
        if (tid) *tid = held ? owner : 0;
        if (count) *count = held;
        return VELL_OK;
    }
    std::lock_guard lk(mx->m);
    const bool held = mx->count > 0;
    if (pid) *pid = held ? VellCurrentProcess() : 0;
    if (tid) *tid = held ? mx->owner.load() : 0;
    if (count) *count = mx->count.load();
    return VELL_OK;
}

// Recursive, thread-owned mutex with time-out. Handles are checked against the set of live mutexes,
// so a closed handle is refused instead of touching freed memory; a close while others wait wakes
// them with VELLERR_INVALID_HANDLE (they keep the object alive until they have left it).
#include "host/sys/mutex.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "host/errors.h"

struct VellMutex {
    std::mutex m;
    std::condition_variable freed;
    VellTid owner = 0;
    ULONG count = 0;
    bool closed = false;
};

namespace {

std::mutex g_liveLock;
std::unordered_map<VellMutex*, std::shared_ptr<VellMutex>>& live() {
    static auto* table = new std::unordered_map<VellMutex*, std::shared_ptr<VellMutex>>;
    return *table;
}

std::shared_ptr<VellMutex> lookup(HMTX h) {
    std::lock_guard lk(g_liveLock);
    auto it = live().find(h);
    return it == live().end() ? nullptr : it->second;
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
        mx->closed = true;
    }
    mx->freed.notify_all();
    return VELL_OK;
}

APIRET VellRequestMutex(HMTX h, ULONG timeoutMs) {
    auto mx = lookup(h);
    if (!mx) return VELLERR_INVALID_HANDLE;
    const VellTid me = VellCurrentThread();
    std::unique_lock lk(mx->m);
    if (mx->closed) return VELLERR_INVALID_HANDLE;
    if (mx->count > 0 && mx->owner == me) {
        ++mx->count;
        return VELL_OK;
    }
    auto available = [&] { return mx->closed || mx->count == 0; };
    if (timeoutMs == VELL_WAIT_FOREVER) {
        mx->freed.wait(lk, available);
    } else if (!mx->freed.wait_for(lk, std::chrono::milliseconds(timeoutMs), available)) {
        return VELLERR_TIMEOUT;
    }
    if (mx->closed) return VELLERR_INVALID_HANDLE;
    mx->owner = me;
    mx->count = 1;
    return VELL_OK;
}

APIRET VellReleaseMutex(HMTX h) {
    auto mx = lookup(h);
    if (!mx) return VELLERR_INVALID_HANDLE;
    bool nowFree = false;
    {
        std::lock_guard lk(mx->m);
        if (mx->count == 0 || mx->owner != VellCurrentThread()) return VELLERR_NOT_OWNER;
        if (--mx->count == 0) {
            mx->owner = 0;
            nowFree = true;
        }
    }
    if (nowFree) mx->freed.notify_one();
    return VELL_OK;
}

APIRET VellQueryMutex(HMTX h, VellPid* pid, VellTid* tid, ULONG* count) {
    auto mx = lookup(h);
    if (!mx) return VELLERR_INVALID_HANDLE;
    std::lock_guard lk(mx->m);
    const bool held = mx->count > 0;
    if (pid) *pid = held ? VellCurrentProcess() : 0;
    if (tid) *tid = held ? mx->owner : 0;
    if (count) *count = mx->count;
    return VELL_OK;
}

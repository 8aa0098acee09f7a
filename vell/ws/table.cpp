#include "vell/ws/table.h"

#include "host/sys/release_scope.h"

#include <deque>

namespace vell::ws {
namespace {

constexpr size_t kSlots = 0x10000;

struct Table {
    std::vector<std::unique_ptr<Window>> slots;
    std::vector<uint16_t> gens;
    std::deque<uint32_t> freeSlots; // first in, first out: a slot rests as long as possible
    uint32_t used = 0;              // slots handed out at least once
    std::unique_ptr<Window> desktop, object;
    std::map<std::string, ClassRec> classes;
    Table() : slots(kSlots), gens(kSlots, 1) {}
};

// Never destroyed: a thread that ends as the process exits (the shell's request threads are
// detached) still frees its windows here from its thread-exit handler, after static destructors ran.
Table& table() {
    static Table* t = new Table;
    return *t;
}

thread_local APIRET t_error = 0;

} // namespace

void setWsError(APIRET err) {
    t_error = err;
}

std::mutex& tableMutex() {
    static std::mutex* m = new std::mutex; // as long as the table: never destroyed
    return *m;
}

void initRootsLocked(); // roots.cpp

Window* findLocked(HWND h) {
    Table& t = table();
    if (h == HWND_DESKTOP || h == HWND_OBJECT) {
        if (!t.desktop) initRootsLocked();
        return h == HWND_DESKTOP ? t.desktop.get() : t.object.get();
    }
    uint32_t slot = h & 0xFFFF, gen = h >> 16;
    if (gen == 0 || !t.slots[slot] || t.gens[slot] != gen) return nullptr;
    return t.slots[slot].get();
}

void setRootLocked(HWND h, std::unique_ptr<Window> w) {
    w->h = h;
    (h == HWND_DESKTOP ? table().desktop : table().object) = std::move(w);
}

HWND allocLocked(std::unique_ptr<Window> w) {
    Table& t = table();
    uint32_t slot;
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.front();
        t.freeSlots.pop_front();
    } else if (t.used < kSlots) {
        slot = t.used++;
    } else {
        return 0;
    }
    HWND h = (HWND(t.gens[slot]) << 16) | slot;
    w->h = h;
    t.slots[slot] = std::move(w);
    return h;
}

void freeLocked(HWND h) {
    Window* w = findLocked(h);
    if (!w || h == HWND_DESKTOP || h == HWND_OBJECT) return;
    // Children left behind (a subtree owned by another thread whose owner ended) go with it.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        freeLocked(c);
    if (Window* p = findLocked(w->parent)) std::erase(p->children, h);
    Table& t = table();
    uint32_t slot = h & 0xFFFF;
    t.slots[slot].reset();
    t.gens[slot] = t.gens[slot] == 0xFFFF ? 1 : t.gens[slot] + 1;
    t.freeSlots.push_back(slot);
}

std::vector<HWND> windowsOfLocked(const ThreadState* ts) {
    std::vector<HWND> out;
    for (auto& w : table().slots)
        if (w && w->thread.get() == ts) out.push_back(w->h);
    return out;
}

std::optional<ClassRec> findClass(const std::string& name) {
    std::lock_guard<std::mutex> lock(tableMutex());
    auto it = table().classes.find(name);
    if (it == table().classes.end()) return std::nullopt;
    return it->second;
}

void registerClass(const ClassRec& c) {
    std::lock_guard<std::mutex> lock(tableMutex());
    table().classes[c.name] = c;
}

bool isOwnerThread(HWND h) {
    std::lock_guard<std::mutex> lock(tableMutex());
    Window* w = findLocked(h);
    return w && (!w->thread || w->thread.get() == &current());
}

bool runOnOwner(HWND h, const std::function<void()>& f) {
    ThreadRef owner;
    if (!withWindow(h, false, [&](Window& w) { owner = w.thread; return true; })) return false;
    if (!owner || owner.get() == &current()) {
        f();
        return true;
    }
    auto req = std::make_shared<SendReq>();
    req->closure = f;
    if (!callOn(owner, req)) {
        setWsError(VWSERR_THREAD_GONE);
        return false;
    }
    return true;
}

MRESULT callChain(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellWndProc proc = withWindow(h, VellWndProc(nullptr), [](Window& w) { return w.proc; });
    // A message is a unit of work: what its procedure looked up is let go when it returns.
    VellReleaseScope scope;
    return proc ? proc(h, msg, mp1, mp2) : 0;
}

HWND topLevelOf(HWND h) {
    std::lock_guard<std::mutex> lock(tableMutex());
    for (Window* w = findLocked(h); w; w = findLocked(w->parent))
        if (w->parent == HWND_DESKTOP) return w->h;
    return 0;
}

bool screenOrigin(HWND h, LONG& x, LONG& y) {
    std::lock_guard<std::mutex> lock(tableMutex());
    x = y = 0;
    Window* w = findLocked(h);
    if (!w) return false;
    for (; w && w->h != HWND_DESKTOP && w->h != HWND_OBJECT; w = findLocked(w->parent)) {
        x += w->x;
        y += w->y;
    }
    return true;
}

} // namespace vell::ws

APIRET VellQueryWsError() {
    APIRET e = vell::ws::t_error;
    vell::ws::t_error = 0;
    return e;
}

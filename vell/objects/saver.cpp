// Deferred saves: requests are collected per object and written by one saver thread a little later,
// so a burst of changes makes one save. The same thread makes idle objects dormant now and then.
#include <condition_variable>
#include <map>

#include "vell/objects/internal.h"

namespace vellmodel {

namespace {

constexpr auto SAVE_DELAY = std::chrono::milliseconds(300);
constexpr auto DORMANCY_SWEEP = std::chrono::seconds(30);

struct Saver {
    std::mutex mu;
    std::condition_variable cv;
    std::map<VellObject*, std::chrono::steady_clock::time_point> pending;
    int saving = 0; // saves taken off the list and still running
    bool running = false;
    bool stop = false;
    std::thread thread;
};

Saver& saver() {
    static Saver* s = new Saver;
    return *s;
}

void run() {
    Saver& s = saver();
    auto nextSweep = std::chrono::steady_clock::now() + DORMANCY_SWEEP;
    std::unique_lock lk(s.mu);
    while (true) {
        auto now = std::chrono::steady_clock::now();
        std::vector<VellObject*> due;
        for (auto it = s.pending.begin(); it != s.pending.end();) {
            if (it->second <= now || s.stop) {
                due.push_back(it->first);
                pin(it->first); // lock order: saver, then model
                it = s.pending.erase(it);
            } else {
                ++it;
            }
        }
        if (!due.empty()) {
            s.saving += int(due.size());
            lk.unlock();
            {
                VellObjectScope scope; // what the saves looked up goes before the saver's lock is taken again
                for (VellObject* o : due) {
                    o->vellSaveState();
                    unpin(o);
                }
            }
            lk.lock();
            s.saving -= int(due.size());
            s.cv.notify_all();
            continue;
        }
        if (s.stop) break;
        if (now >= nextSweep) {
            lk.unlock();
            {
                VellObjectScope scope;
                VellMakeDormantObjects(VELL_DORMANT_AFTER_MS);
            }
            lk.lock();
            nextSweep = std::chrono::steady_clock::now() + DORMANCY_SWEEP;
            continue;
        }
        auto wakeAt = nextSweep;
        for (auto& [o, t] : s.pending) wakeAt = std::min(wakeAt, t);
        s.cv.wait_until(lk, wakeAt);
    }
}

} // namespace

void requestSave(VellObject* obj) {
    Saver& s = saver();
    std::lock_guard lk(s.mu);
    if (!s.running) return;
    // An object out of the model's tables (deleted, made dormant) is never saved again: its save
    // would find its data gone and ask again for ever, and its memory may go at any moment.
    if (!isRegistered(obj)) return;
    // An object already waiting keeps its time; the thread is woken only for a new one (it may have
    // to wait less now), not on every change of a busy object.
    if (s.pending.emplace(obj, std::chrono::steady_clock::now() + SAVE_DELAY).second) s.cv.notify_all();
}

void cancelSave(VellObject* obj) {
    Saver& s = saver();
    std::lock_guard lk(s.mu);
    // A flush waiting for this save may now have nothing left to wait for.
    if (s.pending.erase(obj)) s.cv.notify_all();
}

void startSaver() {
    Saver& s = saver();
    std::lock_guard lk(s.mu);
    if (s.running) return;
    s.stop = false;
    s.running = true;
    s.thread = std::thread(run);
}

void stopSaver() {
    Saver& s = saver();
    std::thread t;
    {
        std::lock_guard lk(s.mu);
        if (!s.running) return;
        s.stop = true;
        s.cv.notify_all();
        t = std::move(s.thread);
    }
    t.join(); // the thread writes everything pending before it ends
    std::lock_guard lk(s.mu);
    s.running = false;
}

} // namespace vellmodel

void VellFlushDeferredSaves() {
    using namespace vellmodel;
    Saver& s = saver();
    std::unique_lock lk(s.mu);
    if (!s.running) return;
    auto now = std::chrono::steady_clock::now();
    for (auto& [o, t] : s.pending) t = now;
    s.cv.notify_all();
    s.cv.wait(lk, [&] { return (s.pending.empty() && s.saving == 0) || !s.running; });
}

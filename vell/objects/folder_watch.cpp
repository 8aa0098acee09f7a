// The folder watcher (folder_watch.h): one inotify instance, one thread, batches of events applied
// through the populate path.
#include "vell/objects/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "host/ws/queue.h"
#include "vell/objects/internal.h"

namespace vellmodel {

namespace {

using Clock = std::chrono::steady_clock;

// A batch is applied once its folders were quiet this long, or this long after its first event:
// a burst becomes a few batches, a single file shows at once.
constexpr auto kQuiet = std::chrono::milliseconds(5);
constexpr auto kLongest = std::chrono::milliseconds(25);
// A folder the object model is changing is looked at again after this.
constexpr auto kRetry = std::chrono::milliseconds(20);
// A folder without a watch is read again this often.
constexpr auto kPollEvery = std::chrono::seconds(2);

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_EXCL_UNLINK;

struct Event {
    uint32_t mask;
    uint32_t cookie;
    std::string name;
};

struct Watcher {
    std::mutex mu; // guards everything below but the thread's own batch
    bool enabled = false;
    WatchLog log = nullptr;
    long limit = -1;  // VELL_WATCH_LIMIT: watches believed possible (-1: what the kernel allows)
    int fd = -1;      // the inotify instance
    int wake = -1;    // eventfd: stop (stopping set), or work out the wait again
    bool stopping = false;
    std::thread thread;
    std::unordered_map<int, VellFolder*> byWd;
    std::unordered_map<VellFolder*, int> wdOf;
    std::map<VellFolder*, Clock::time_point> polled; // next read
    bool limitSaid = false;
    std::map<std::string, int> changing; // ShellChangeIn
};

Watcher& watcher() {
    static Watcher* w = new Watcher;
    return *w;
}

void say(Watcher& w, const std::string& text) {
    if (w.log)
        w.log(text);
    else
        std::fprintf(stderr, "vell: %s\n", text.c_str());
}

// Wakes the thread from its wait (an eventfd never blocks a writer this far from its limit).
void nudge(int wake) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wake, &one, sizeof one);
}

bool changing(const std::string& dir) {
    Watcher& w = watcher();
    std::lock_guard lk(w.mu);
    return w.changing.count(dir) != 0;
}

// Runs fn on folder with the model held and the folder pinned; false when either cannot be had.
template <class Fn> bool withFolder(VellFolder* folder, Fn fn) {
    if (pinRegistered({folder}).empty()) return false;
    fn();
    unpin(folder);
    return true;
}

// The thread's batch: per watch, its events in order.
struct Batch {
    std::map<int, std::vector<Event>> events;
    bool overflow = false;
    bool open = false; // first is set: events came since the last apply
    Clock::time_point first{}, last{}, due = Clock::time_point::max();
    bool empty() const { return events.empty() && !overflow; }
};

// Applies one folder's events; false when the object model is changing the folder (kept for later).
bool applyFolder(VellFolder* folder, std::vector<Event>& events) {
    bool done = true;
    withFolder(folder, [&] {
        if (changing(folder->vellQueryPath())) {
            done = false;
            return;
        }
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;
        std::unordered_map<uint32_t, std::string> movedFrom;
        std::vector<std::pair<std::string, std::string>> renames;
        for (const Event& e : events) {
            if (e.mask & IN_MOVED_FROM) movedFrom[e.cookie] = e.name;
            if (e.mask & IN_MOVED_TO) {
                auto it = movedFrom.find(e.cookie);
                if (it != movedFrom.end()) renames.emplace_back(it->second, e.name);
            }
            if (seen.insert(e.name).second) names.push_back(e.name);
        }
        std::unordered_set<std::string> followed;
        for (auto& [from, to] : renames)
            if (followRename(folder, from, to)) {
                followed.insert(from);
                followed.insert(to);
            }
        if (!followed.empty()) {
            std::vector<std::string> rest;
            for (auto& n : names)
                if (!followed.count(n)) rest.push_back(n);
            names.swap(rest);
        }
        refreshNames(folder, names);
    });
    return done;
}

void apply(Batch& batch) {
    Watcher& w = watcher();
    if (!VellObjectModelHold()) {
        batch = Batch{};
        return;
    }
    VellObjectScope scope; // a batch is the thread's unit of work: what it looked up goes at its end
    std::map<int, std::vector<Event>> later;
    for (auto& [wd, events] : batch.events) {
        VellFolder* folder = nullptr;
        {
            std::lock_guard lk(w.mu);
            auto it = w.byWd.find(wd);
            if (it != w.byWd.end()) folder = it->second;
        }
        if (folder && !applyFolder(folder, events)) later[wd] = std::move(events);
    }
    if (batch.overflow) {
        // The kernel dropped events: every folder is read whole again.
        std::vector<VellFolder*> all;
        {
            std::lock_guard lk(w.mu);
            for (auto& [f, wd] : w.wdOf) all.push_back(f);
        }
        for (VellFolder* f : all) withFolder(f, [&] { f->vellPopulate(); });
    }
    VellObjectModelRelease();
    batch.events.swap(later);
    batch.overflow = false;
    batch.open = false;
    auto now = Clock::now();
    batch.due = batch.events.empty() ? Clock::time_point::max() : now + kRetry;
}

void pollDue() {
    Watcher& w = watcher();
    auto now = Clock::now();
    std::vector<VellFolder*> due;
    {
        std::lock_guard lk(w.mu);
        for (auto& [f, next] : w.polled)
            if (next <= now) {
                due.push_back(f);
                next = now + kPollEvery;
            }
    }
    if (due.empty() || !VellObjectModelHold()) return;
    // The populate tries for a watch again first: one freed since makes the folder live again.
    for (VellFolder* f : due) withFolder(f, [&] { f->vellPopulate(); });
    VellObjectModelRelease();
}

Clock::time_point nextPoll() {
    Watcher& w = watcher();
    std::lock_guard lk(w.mu);
    Clock::time_point next = Clock::time_point::max();
    for (auto& [f, t] : w.polled) next = std::min(next, t);
    return next;
}

void readEvents(int fd, Batch& batch) {
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return; // EAGAIN: all read
        auto now = Clock::now();
        for (char* p = buf; p < buf + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                batch.overflow = true;
            } else if (e->mask & IN_IGNORED) {
                // The folder itself went (or its watch was taken away): nothing more comes for it.
                Watcher& w = watcher();
                std::lock_guard lk(w.mu);
                auto it = w.byWd.find(e->wd);
                if (it != w.byWd.end()) {
                    w.wdOf.erase(it->second);
                    w.byWd.erase(it);
                }
                continue;
            } else if (e->len && (e->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) {
                batch.events[e->wd].push_back({e->mask, e->cookie, std::string(e->name)});
            } else {
                continue;
            }
            if (!batch.open) batch.first = now;
            batch.open = true;
            batch.last = now;
            batch.due = std::min(batch.first + kLongest, batch.last + kQuiet);
        }
    }
}

void run(int fd, int wake) {
    // A queue of its own: a class library's content tracking sends to its views while a batch goes in.
    HAB hab = VellInitialize(0);
    HMQ hmq = VellCreateMsgQueue(hab, 0);
    if (hmq) VellExcludeFromShutdown(hmq, TRUE);
    Batch batch;
    for (;;) {
        auto now = Clock::now();
        Clock::time_point until = std::min(batch.due, nextPoll());
        int timeout = -1;
        if (until != Clock::time_point::max())
            timeout = int(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1));
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
        if (fds[1].revents) {
            // Stop, or a folder to read periodically: the wait is worked out again.
            uint64_t n;
            [[maybe_unused]] ssize_t r = ::read(wake, &n, sizeof n);
            Watcher& w = watcher();
            std::lock_guard lk(w.mu);
            if (w.stopping) break;
        }
        if (fds[0].revents & POLLIN) readEvents(fd, batch);
        now = Clock::now();
        if (!batch.empty() && now >= batch.due) apply(batch);
        pollDue();
    }
    if (hmq) VellDestroyMsgQueue(hmq);
    if (hab) VellTerminate(hab);
}

// With w.mu held: the thread and its inotify instance, started on the first watch.
bool ensureThread(Watcher& w) {
    if (w.fd >= 0) return true;
    if (w.stopping) return false;
    w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fd < 0) {
        say(w, std::string("folders are not watched (inotify: ") + std::strerror(errno) +
                   "); they show other programs' changes when read again");
        return false;
    }
    w.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (w.wake < 0) {
        ::close(w.fd);
        w.fd = -1;
        return false;
    }
    w.thread = std::thread(run, w.fd, w.wake);
    return true;
}

} // namespace

void enableFolderWatch(WatchLog log) {
    Watcher& w = watcher();
    std::lock_guard lk(w.mu);
    w.enabled = true;
    w.log = log;
    const char* limit = std::getenv("VELL_WATCH_LIMIT");
    w.limit = limit && *limit ? std::strtol(limit, nullptr, 10) : -1;
    w.limitSaid = false;
}

void watchFolder(VellFolder* folder) {
    Watcher& w = watcher();
    std::string path = folder->vellQueryPath();
    std::lock_guard lk(w.mu);
    if (!w.enabled || w.wdOf.count(folder)) return;
    if (!ensureThread(w)) return;
    int wd = -1;
    int error = ENOSPC;
    if (w.limit < 0 || long(w.wdOf.size()) < w.limit) {
        wd = ::inotify_add_watch(w.fd, path.c_str(), kMask);
        error = errno;
    }
    if (wd >= 0) {
        // Two objects never share a directory; a watch already there (a folder that went and came
        // back under another object) now belongs to this one.
        auto old = w.byWd.find(wd);
        if (old != w.byWd.end()) w.wdOf.erase(old->second);
        w.byWd[wd] = folder;
        w.wdOf[folder] = wd;
        if (w.polled.erase(folder)) say(w, "watching " + path + " again");
        return;
    }
    if (error != ENOSPC) return; // gone, or not a folder we may read: nothing to watch
    if (w.polled.count(folder)) return;
    w.polled[folder] = Clock::now() + kPollEvery;
    nudge(w.wake); // the thread may be waiting without a time-out
    if (!w.limitSaid)
        say(w, "the limit of folder watches (fs.inotify.max_user_watches) is reached: " + path +
                   " and any further folder are read again every " + std::to_string(kPollEvery.count()) +
                   " s instead of at once");
    else
        say(w, path + " is read again every " + std::to_string(kPollEvery.count()) + " s (no watch left)");
    w.limitSaid = true;
}

void unwatchFolder(VellFolder* folder) {
    Watcher& w = watcher();
    std::lock_guard lk(w.mu);
    w.polled.erase(folder);
    auto it = w.wdOf.find(folder);
    if (it == w.wdOf.end()) return;
    ::inotify_rm_watch(w.fd, it->second);
    w.byWd.erase(it->second);
    w.wdOf.erase(it);
}

void stopFolderWatch() {
    Watcher& w = watcher();
    std::thread thread;
    {
        std::lock_guard lk(w.mu);
        w.enabled = false;
        w.byWd.clear();
        w.wdOf.clear();
        w.polled.clear();
        if (w.fd < 0) return;
        w.stopping = true;
        nudge(w.wake);
        thread.swap(w.thread);
    }
    if (thread.joinable()) {
        // The thread may be sending to a window of this thread: answer while waiting.
        if (VellQueryQueue()) {
            std::atomic<bool> ended{false};
            std::thread waiter([&] {
                thread.join();
                ended = true;
            });
            while (!ended) {
                VellQmsg none{};
                VellPeekMsg(&none, 0, 0xFFFF0000u, 0xFFFF0000u, VPM_NOREMOVE);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            waiter.join();
        } else {
            thread.join();
        }
    }
    std::lock_guard lk(w.mu);
    ::close(w.fd);
    ::close(w.wake);
    w.fd = w.wake = -1;
    w.stopping = false;
}

WatchKind folderWatchKind(VellFolder* folder) {
    Watcher& w = watcher();
    std::lock_guard lk(w.mu);
    if (w.wdOf.count(folder)) return WatchKind::Watched;
    if (w.polled.count(folder)) return WatchKind::Polled;
    return WatchKind::None;
}

size_t kernelWatchCount() {
    int fd;
    {
        Watcher& w = watcher();
        std::lock_guard lk(w.mu);
        fd = w.fd;
    }
    if (fd < 0) return 0;
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    size_t n = 0;
    for (std::string line; std::getline(info, line);)
        if (line.rfind("inotify wd:", 0) == 0) ++n;
    return n;
}

ShellChangeIn::ShellChangeIn(std::string dir) : dir_(std::move(dir)) {
    Watcher& w = watcher();
    std::lock_guard lk(w.mu);
    ++w.changing[dir_];
}

ShellChangeIn::~ShellChangeIn() {
    Watcher& w = watcher();
    std::lock_guard lk(w.mu);
    auto it = w.changing.find(dir_);
    if (it != w.changing.end() && --it->second == 0) w.changing.erase(it);
}

} // namespace vellmodel

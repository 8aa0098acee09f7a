// The handle table in the profile: every handle's record (class, kind, where it lives), the index
// from full paths to handles, and handle allocation.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "host/sys/profile.h"
#include "vell/objects/internal.h"

namespace vellmodel {

namespace {
std::mutex g_allocMu;
constexpr HOBJECT FIRST_HANDLE = 0x00010001;
} // namespace

std::string hex(HOBJECT h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", (unsigned)h);
    return buf;
}
std::string objectApp(HOBJECT h) { return "Vell:Object:" + hex(h); }
ULONG storedChoice(HOBJECT h, const char* key, ULONG most) {
    ULONG value = 0, size = sizeof value;
    if (!h || !VellPrfQueryData(objectApp(h).c_str(), key, &value, &size) || size != sizeof value || value > most)
        return 0;
    return value;
}

BOOL storeChoice(HOBJECT h, const char* key, ULONG value, ULONG most) {
    if (!h || value > most) return FALSE;
    if (value == 0) {
        VellPrfWriteData(objectApp(h).c_str(), key, nullptr, 0); // no key is the default
        return TRUE;
    }
    return VellPrfWriteData(objectApp(h).c_str(), key, &value, sizeof value);
}

std::string stateApp(HOBJECT h) { return "Vell:State:" + hex(h); }
std::string abstractApp(HOBJECT folder) { return "Vell:Abstract:" + hex(folder); }

// A record is "class\0kind\0location\0": kind 'F' with the full path, or 'A' with the folder's
// handle in hexadecimal.
bool readRecord(HOBJECT h, Record* out) {
    if (!h) return false;
    // One read into a buffer that holds the records of most paths; a longer one is read again at its
    // size.
    std::string key = hex(h);
    char small[1024];
    std::vector<char> large; // only for a record that does not fit
    char* buf = small;
    ULONG size = sizeof small - 1;
    if (!VellPrfQueryData(APP_HANDLES, key.c_str(), buf, &size)) return false;
    if (size == sizeof small - 1) {
        if (!VellPrfQuerySize(APP_HANDLES, key.c_str(), &size)) return false;
        large.assign(size + 1, '\0');
        buf = large.data();
        if (!VellPrfQueryData(APP_HANDLES, key.c_str(), buf, &size)) return false;
    }
    if (size < 5) return false;
    buf[size] = '\0'; // the last field ends in a zero of its own; this stops a damaged one
    const char* p = buf;
    const char* end = buf + size;
    std::string fields[3];
    for (auto& f : fields) {
        if (p >= end) return false;
        f = p;
        p += f.size() + 1;
    }
    out->cls = fields[0];
    if (fields[1] == "F") {
        out->kind = ObjectKind::FileSystem;
        out->path = fields[2];
        out->folder = 0;
    } else {
        out->kind = ObjectKind::Abstract;
        out->path.clear();
        out->folder = HOBJECT(std::strtoul(fields[2].c_str(), nullptr, 16));
    }
    return !out->cls.empty();
}

bool writeRecord(HOBJECT h, const Record& r) {
    std::string loc = r.kind == ObjectKind::FileSystem ? r.path : hex(r.folder);
    std::string value = r.cls + '\0' + (r.kind == ObjectKind::FileSystem ? "F" : "A") + '\0' + loc + '\0';
    // The record and its path index change together.
    return VellPrfTransact([&] {
        return VellPrfWriteData(APP_HANDLES, hex(h).c_str(), value.data(), ULONG(value.size())) &&
               (r.kind != ObjectKind::FileSystem || VellPrfWriteData(APP_PATHS, r.path.c_str(), &h, sizeof h));
    });
}

HOBJECT handleForPath(const std::string& path) {
    HOBJECT h = 0;
    ULONG size = sizeof h;
    if (!VellPrfQueryData(APP_PATHS, path.c_str(), &h, &size) || size != sizeof h) return 0;
    // The index may name a handle whose record went with a crash between two writes.
    Record r;
    if (!readRecord(h, &r) || r.kind != ObjectKind::FileSystem || r.path != path) return 0;
    return h;
}

namespace {

// Handles given out before their records are written (Write::Later): the records wait here for a
// writer thread of their own, and are written before anything that may name them is written (the
// profile's before-write work: a file's attributes, an object's saved state, a request of the
// shell's service), so that nothing kept on disk names a handle whose record is not. The counter
// is written at once: a crash loses the waiting records, never hands their numbers out twice.
struct Later {
    std::mutex mu; // guards the fields below; taken inside the profile's lock, never around it
    std::condition_variable cv;
    std::vector<std::pair<HOBJECT, Record>> records;
    std::chrono::steady_clock::time_point first, last; // of the records waiting
    std::thread writer;
    bool stopping = false;
    bool held = false; // holdLaterWriter
};
Later& later() {
    static Later* l = new Later;
    return *l;
}
std::atomic<bool> g_anyLater{false};

// The writer: once the handles stopped coming for a moment (at most a second after the first),
// so that a burst of new files shows before its records are written and the profile is not held
// from the threads showing it meanwhile.
constexpr auto kLaterQuiet = std::chrono::milliseconds(100);
constexpr auto kLaterMost = std::chrono::seconds(1);

void laterWriter() {
    Later& l = later();
    std::unique_lock lk(l.mu);
    for (;;) {
        l.cv.wait(lk, [&] { return l.stopping || (!l.records.empty() && !l.held); });
        if (l.records.empty()) return; // stopping, nothing left
        auto due = [&] { return std::min(l.last + kLaterQuiet, l.first + kLaterMost); };
        while (!l.stopping && !l.records.empty() && (l.held || std::chrono::steady_clock::now() < due())) {
            if (l.held)
                l.cv.wait(lk); // until let go
            else
                l.cv.wait_until(lk, due());
        }
        lk.unlock();
        writeLaterHandles();
        lk.lock();
    }
}

} // namespace

void writeLaterHandles() {
    if (!g_anyLater.load(std::memory_order_acquire)) return;
    Later& l = later();
    constexpr size_t kSlice = 256; // records per transaction: the profile is not held long
    for (bool more = true; more;) {
        // Taken under the profile's lock: a second caller waits here until the first committed, so
        // that its writes come after these.
        VellPrfTransact([&] {
            std::vector<std::pair<HOBJECT, Record>> slice;
            {
                std::lock_guard lk(l.mu);
                size_t n = std::min(kSlice, l.records.size());
                slice.assign(std::make_move_iterator(l.records.begin()), std::make_move_iterator(l.records.begin() + long(n)));
                l.records.erase(l.records.begin(), l.records.begin() + long(n));
                more = !l.records.empty();
            }
            for (auto& [h, r] : slice) writeRecord(h, r); // a damaged profile takes nothing: no retry
            return true;
        });
    }
    // Cleared only once committed: a caller that finds it set waits for the profile's lock, so its
    // own writes come after these.
    std::lock_guard lk(l.mu);
    if (l.records.empty()) g_anyLater.store(false, std::memory_order_release);
}

void holdLaterWriter(bool hold) {
    Later& l = later();
    {
        std::lock_guard lk(l.mu);
        l.held = hold;
    }
    l.cv.notify_all();
}

void stopLaterHandles() {
    Later& l = later();
    std::thread writer;
    {
        std::lock_guard lk(l.mu);
        l.stopping = true;
        writer.swap(l.writer);
    }
    l.cv.notify_all();
    if (writer.joinable()) writer.join();
    writeLaterHandles();
    std::lock_guard lk(l.mu);
    l.stopping = false;
}

std::vector<HOBJECT> allocateHandles(const std::vector<Record>& records, Write when) {
    std::lock_guard lk(g_allocMu);
    std::vector<HOBJECT> out;
    // One transaction: the counter, every record and its index are written together or not at all,
    // and a folder of thousands of new files costs one commit, not three per file.
    bool ok = VellPrfTransact([&] {
        out.clear();
        HOBJECT next = 0;
        ULONG size = sizeof next;
        if (!VellPrfQueryData(APP_HANDLES, "Next", &next, &size) || size != sizeof next || next < FIRST_HANDLE)
            next = FIRST_HANDLE;
        // Never hand out a handle that still has a record (a profile edited by hand, a lost counter):
        // one look at the batch's whole range, and one per handle only when something is there.
        const bool clear = uint64_t(next) + records.size() <= 0xFFFFFFFFu &&
                           !VellPrfAnyKeyBetween(APP_HANDLES, hex(next).c_str(), hex(HOBJECT(next + records.size())).c_str());
        for (const Record& r : records) {
            ULONG taken = 0;
            while (!clear && VellPrfQuerySize(APP_HANDLES, hex(next).c_str(), &taken)) ++next;
            if (when == Write::Now && !writeRecord(next, r)) return false;
            out.push_back(next++);
        }
        if (!VellPrfWriteData(APP_HANDLES, "Next", &next, sizeof next)) return false;
        if (when == Write::Later) {
            // Queued inside the counter's transaction, under the profile's lock: whoever runs the
            // before-write work after it finds them.
            Later& l = later();
            std::lock_guard ll(l.mu);
            auto now = std::chrono::steady_clock::now();
            if (l.records.empty()) l.first = now;
            l.last = now;
            for (size_t i = 0; i < records.size(); ++i) l.records.emplace_back(out[i], records[i]);
            g_anyLater.store(true, std::memory_order_release);
            if (!l.writer.joinable() && !l.stopping) l.writer = std::thread(laterWriter);
            l.cv.notify_one();
        }
        return true;
    });
    if (!ok) out.clear();
    return out;
}

HOBJECT allocateHandle(const Record& record) {
    std::vector<HOBJECT> one = allocateHandles({record});
    return one.empty() ? 0 : one[0];
}

void forgetHandle(HOBJECT h) {
    if (!h) return;
    writeLaterHandles(); // its record may be waiting: written first, then removed with the rest
    Record r;
    if (readRecord(h, &r)) {
        if (r.kind == ObjectKind::FileSystem) {
            HOBJECT indexed = 0;
            ULONG size = sizeof indexed;
            if (VellPrfQueryData(APP_PATHS, r.path.c_str(), &indexed, &size) && indexed == h)
                VellPrfWriteData(APP_PATHS, r.path.c_str(), nullptr, 0);
        } else {
            VellPrfWriteData(abstractApp(r.folder).c_str(), hex(h).c_str(), nullptr, 0);
        }
    }
    char id[VELL_MAX_PATH];
    if (VellPrfQueryString(objectApp(h).c_str(), "ObjectId", nullptr, id, sizeof id)) {
        HOBJECT owner = 0;
        ULONG size = sizeof owner;
        if (VellPrfQueryData(VELL_APP_LOCATION, id, &owner, &size) && owner == h)
            VellPrfWriteData(VELL_APP_LOCATION, id, nullptr, 0);
    }
    if (!r.cls.empty()) {
        std::string key = r.cls + ":" + std::to_string(h);
        VellPrfWriteData(VELL_APP_TEMPLATES, key.c_str(), nullptr, 0);
    }
    VellPrfWriteData(objectApp(h).c_str(), nullptr, nullptr, 0);
    VellPrfWriteData(stateApp(h).c_str(), nullptr, nullptr, 0);
    VellPrfWriteData(APP_HANDLES, hex(h).c_str(), nullptr, 0);
}

} // namespace vellmodel

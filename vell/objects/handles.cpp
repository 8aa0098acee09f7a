// The handle table in the profile: every handle's record (class, kind, where it lives), the index
// from full paths to handles, and handle allocation.
#include <cstdio>
#include <cstring>
#include <mutex>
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
    ULONG size = 0;
    std::string key = hex(h);
    if (!VellPrfQuerySize(APP_HANDLES, key.c_str(), &size) || size < 5) return false;
    std::vector<char> buf(size + 1, '\0');
    if (!VellPrfQueryData(APP_HANDLES, key.c_str(), buf.data(), &size)) return false;
    const char* p = buf.data();
    const char* end = buf.data() + size;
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

std::vector<HOBJECT> allocateHandles(const std::vector<Record>& records) {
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
        for (const Record& r : records) {
            // Never hand out a handle that still has a record (a profile edited by hand, a lost counter).
            Record taken;
            while (readRecord(next, &taken)) ++next;
            if (!writeRecord(next, r)) return false;
            out.push_back(next++);
        }
        return VellPrfWriteData(APP_HANDLES, "Next", &next, sizeof next) != FALSE;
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

// Fuzz target for the group content block, both ways across the shared memory:
//  - the class's answer builder (shell/group_content_format.h) against a block size the asker
//    chose (0, tiny, cut short, huge), in an exact-size heap block so that any write past it is a
//    heap overflow, and through a real named block whose size the asker changes after the host
//    mapped it (host/sys/shm.h);
//  - the reader (shell/group_content_format.h) and vantrel-groups' printing of what it read
//    (tools/vantrel-groups/group_block.h) against a block of any bytes.
// Whatever the builder writes whole, the reader gives back unchanged. A broken promise aborts.
//
// Input: a mode byte, then for the builder (mode even): block size (4 bytes), base (4), then groups
// as records [member count (1 byte), members (4 bytes each), title, zero byte]; for the reader
// (mode odd): base (4 bytes), then the block.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/sys/shm.h"
#include "shell/group_content_format.h"
#include "shell/little_endian.h"
#include "tools/vantrel-groups/group_block.h"

namespace {

using Group = ExReadGroup;

void check(bool ok) {
    if (!ok) std::abort();
}

// Where the host maps named blocks: the base of a real answer is always in this range.
constexpr ULONG MAP_START = 0x20000000, MAP_END = 0x70000000;

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool has(size_t n) const { return size_t(end - p) >= n; }
    ULONG u32() {
        if (!has(4)) return 0;
        ULONG v = ExGetLong(p);
        p += 4;
        return v;
    }
};

std::vector<Group> groupsOf(const std::vector<ExContentGroup>& in) {
    std::vector<Group> out;
    for (const ExContentGroup& g : in) out.push_back({g.title, g.members});
    return out;
}

bool same(const std::vector<Group>& a, const std::vector<Group>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].title != b[i].title || a[i].members != b[i].members) return false;
    return true;
}

// The answer written into an exact-size heap block, read back when whole.
void buildInto(ULONG size, ULONG base, BOOL whole, const std::vector<ExContentGroup>& groups) {
    ULONG length = ExGroupContentLength(groups);
    auto block = std::make_unique<BYTE[]>(size);
    if (size) std::memset(block.get(), 0xEE, size);
    BOOL written = ExWriteGroupContent(block.get(), size, base, whole, groups);
    check(written == (size >= 4 && (!whole || size >= length)));
    if (size >= 4) check(ExGetLong(block.get()) == length);
    if (!written || !whole) return;
    std::vector<Group> back;
    std::string why;
    check(ExReadGroupContent(block.get(), size, base, &back, &why));
    check(same(back, groupsOf(groups)));
}

// A real named block the asker made with a size of its own, then grew after the host mapped it:
// the host reports the size it mapped, never more, and refuses blocks it will not map.
void throughSharedMemory(ULONG size, const std::vector<ExContentGroup>& groups) {
    static const std::string name = "fuzz.content." + std::to_string(getpid());
    const std::string object = VellSharedMemObjectName(name.c_str());
    int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0);
    check(ftruncate(fd, off_t(size)) == 0);
    void* base = nullptr;
    ULONG mapped = 0;
    APIRET rc = VellGetNamedSharedMem(&base, name.c_str(), &mapped);
    if (size == 0) {
        check(rc == VELLERR_NOT_FOUND);
    } else if (size > VELL_SHM_MAX_SIZE) {
        check(rc == VELLERR_BLOCK_TOO_LARGE);
    } else if (rc == VELL_OK) { // (the fixed address may be taken in this process)
        check(mapped == size);
        check(ftruncate(fd, off_t(size) + 4096) == 0);
        void* again = nullptr;
        ULONG size2 = 0;
        check(VellGetNamedSharedMem(&again, name.c_str(), &size2) == VELL_OK);
        check(again == base && size2 == size);
        check(VellFreeMem(again) == VELL_OK);
        ExWriteGroupContent(static_cast<BYTE*>(base), mapped, ULONG(reinterpret_cast<uintptr_t>(base)), TRUE, groups);
        check(VellFreeMem(base) == VELL_OK);
    }
    close(fd);
    shm_unlink(object.c_str());
}

void builder(Reader in, bool shared) {
    ULONG size = in.u32();
    ULONG base = MAP_START + in.u32() % (MAP_END - MAP_START);
    BOOL whole = in.has(1) ? (*in.p++ & 1) : TRUE;
    // Titles live in the input's own copy; each record's title is zero-terminated there.
    std::vector<std::string> titles;
    std::vector<ExContentGroup> groups;
    while (in.has(1)) {
        size_t count = *in.p++;
        std::vector<HOBJECT> members;
        for (size_t i = 0; i < count && in.has(4); ++i) members.push_back(in.u32());
        const void* zero = std::memchr(in.p, 0, size_t(in.end - in.p));
        const uint8_t* stop = zero ? static_cast<const uint8_t*>(zero) : in.end;
        titles.emplace_back(reinterpret_cast<const char*>(in.p), size_t(stop - in.p));
        in.p = zero ? stop + 1 : stop;
        groups.push_back({nullptr, std::move(members)});
    }
    for (size_t i = 0; i < groups.size(); ++i) groups[i].title = titles[i].c_str();

    ULONG length = ExGroupContentLength(groups);
    // Sizes around the answer's length, and the asker's own when a heap block of it is cheap.
    for (ULONG s : {0u, 1u, 3u, 4u, 7u, length - 1, length, length + 1})
        if (s <= length + 1) buildInto(s, base, whole, groups);
    if (size <= (1u << 20)) buildInto(size, base, whole, groups);
    if (shared) throughSharedMemory(size % (VELL_SHM_MAX_SIZE + 4096), groups);
}

// A block of any bytes: the reader stays inside it; what it accepts, written again, reads the same.
void reader(Reader in) {
    ULONG base = in.u32();
    std::vector<uint8_t> block(in.p, in.end);
    std::vector<Group> groups;
    std::string why;
    bool ok = ExReadGroupContent(block.data(), block.size(), base, &groups, &why);
    check(ok || !why.empty());
    if (!ok) return;
    vantrel::groups::formatText(groups);
    vantrel::groups::formatJson(groups);

    // Titles read back end at their first zero byte, as the writer's strings do.
    std::vector<ExContentGroup> again;
    for (const Group& g : groups) again.push_back({g.title.c_str(), g.members});
    // (Longer than the block when its entries shared a title.)
    ULONG length = ExGroupContentLength(again);
    check(length != 0);
    std::vector<BYTE> rebuilt(length);
    ULONG at = MAP_START + base % (MAP_END - MAP_START);
    check(ExWriteGroupContent(rebuilt.data(), length, at, TRUE, again));
    std::vector<Group> back;
    check(ExReadGroupContent(rebuilt.data(), rebuilt.size(), at, &back, &why));
    check(same(back, groups));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Reader in{data + 1, data + size};
    if (data[0] & 1)
        reader(in);
    else
        builder(in, data[0] & 2);
    return 0;
}

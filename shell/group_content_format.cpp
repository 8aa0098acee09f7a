// The group content block, its writer and its reader (shell/group_content_format.h).
#include "shell/group_content_format.h"

#include <cstdint>
#include <cstring>

#include "shell/little_endian.h"

namespace {

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

} // namespace

ULONG ExGroupContentLength(const std::vector<ExContentGroup>& groups) {
    // The header takes 8 bytes, so one group "Mail" with two members needs 8 + 12 + 8 + 5 = 33.
    // The sum runs in 64 bits so that the check below sees an overflow instead of a wrapped
    // length.
    uint64_t length = 8;
    for (const ExContentGroup& g : groups) length += 12 + 4 * uint64_t(g.members.size()) + std::strlen(g.title) + 1;
    return length > UINT32_MAX ? 0 : ULONG(length);
}

BOOL ExWriteGroupContent(BYTE* block, ULONG size, ULONG base, BOOL whole, const std::vector<ExContentGroup>& groups) {
    ULONG length = ExGroupContentLength(groups);
    // A real length is at least 8, so 0 can only mean too large; nothing is written then, not even
    // the length.
    if (size < 4 || length == 0) return FALSE;
    ExPutLong(block, length);
    if (!whole) return TRUE;
    if (size < length) return FALSE;
    // Cannot wrap: the length, which includes 4 bytes per member, has already been found to fit 32
    // bits.
    ULONG members = 0;
    for (const ExContentGroup& g : groups) members += ULONG(g.members.size());
    ExPutLong(block + 4, ULONG(groups.size()));
    BYTE* entry = block + 8;
    // Three cursors run through the three areas: with two groups and three members the entries
    // start at 8, the handles at 32 and the titles at 44.
    BYTE* handle = entry + 12 * groups.size();
    BYTE* title = handle + 4 * size_t(members);
    for (const ExContentGroup& g : groups) {
        ULONG count = ULONG(g.members.size());
        ExPutLong(entry + 4, count);
        // Must come before the loop that moves handle on, while it still points at this group's
        // first member.
        ExPutLong(entry + 8, count ? base + ULONG(handle - block) : 0);
        for (HOBJECT h : g.members) handle = ExPutLong(handle, h);
        size_t n = std::strlen(g.title) + 1;
        std::memcpy(title, g.title, n);
        ExPutLong(entry, base + ULONG(title - block));
        title += n;
        entry += 12;
    }
    return TRUE;
}

ULONG ExGroupContentBlockLength(const BYTE* block, size_t size) {
    return size >= 4 ? ExGetLong(block) : 0;
}

bool ExReadGroupContent(const BYTE* block, size_t size, ULONG base, std::vector<ExReadGroup>* out,
                        std::string* why) {
    // A refusal partway leaves the groups read so far in out, so callers must go by the result.
    out->clear();
    if (size < 8)
        return fail(why, "the block is shorter than its header (" + std::to_string(size) + " bytes)");
    uint64_t length = ExGetLong(block);
    if (length < 8)
        return fail(why, "the block's length " + std::to_string(length) + " is shorter than its header");
    if (length > size)
        return fail(why, "the block's length " + std::to_string(length) + " is beyond its " +
                             std::to_string(size) + " bytes");
    uint64_t count = ExGetLong(block + 4);
    uint64_t dataStart = 8 + 12 * count;
    if (dataStart > length) return fail(why, std::to_string(count) + " group entries do not fit the block");
    for (uint64_t g = 0; g < count; ++g) {
        const BYTE* entry = block + 8 + 12 * g;
        uint64_t titleAt = ExGetLong(entry), members = ExGetLong(entry + 4), membersAt = ExGetLong(entry + 8);
        std::string which = "group " + std::to_string(g + 1);
        // The comparison with base comes first because the unsigned subtraction would wrap for a
        // lower address. An offset below dataStart would point into the header or the entries.
        if (titleAt < base || titleAt - base < dataStart || titleAt - base >= length)
            return fail(why, which + ": its title address is outside the block");
        uint64_t t = titleAt - base;
        const void* end = std::memchr(block + t, 0, length - t);
        if (!end) return fail(why, which + ": its title runs past the end of the block");
        ExReadGroup group;
        group.title.assign(reinterpret_cast<const char*>(block + t),
                           static_cast<const unsigned char*>(end) - (block + t));
        if (members) {
            // With a length of 33 and handles at offset 20, a count of 4 would end at 36 and is
            // refused. Passing this check also keeps the reserve below within what the block can
            // hold.
            if (membersAt < base || membersAt - base < dataStart || membersAt - base + 4 * members > length)
                return fail(why,
                            which + ": its " + std::to_string(members) + " members lie outside the block");
            const BYTE* m = block + (membersAt - base);
            group.members.reserve(members);
            for (uint64_t i = 0; i < members; ++i)
                group.members.push_back(ExGetLong(m + 4 * i));
        }
        out->push_back(std::move(group));
    }
    return true;
}

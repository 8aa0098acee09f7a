// Reading and printing a group content block. All arithmetic on offsets is done in 64 bits, so
// counts and addresses near 2^32 cannot wrap around into the block.
#include "tools/vantrel-groups/group_block.h"

#include <cstdio>
#include <cstring>

#include "shell/little_endian.h"

namespace vantrel::groups {

namespace {

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

std::string handle(uint32_t h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}

// The length of a valid UTF-8 sequence at s (at most n bytes), or 0 when it is not one.
size_t utf8Length(const unsigned char* s, size_t n) {
    unsigned char c = s[0];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || len > n) return 0;
    for (size_t i = 1; i < len; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t i = 1; i < len; ++i)
        cp = cp << 6 | (s[i] & 0x3F);
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0; // overlong, surrogate
    return len;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = s[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        } else if (size_t len = utf8Length(s + i, text.size() - i)) {
            out.append(text, i, len);
            i += len;
            continue;
        } else {
            out += "\\uFFFD";
        }
        ++i;
    }
    return out + "\"";
}

} // namespace

uint32_t blockLength(const unsigned char* block, size_t size) {
    return size >= 4 ? ExGetLong(block) : 0;
}

bool readGroupBlock(const unsigned char* block, size_t size, uint32_t base, std::vector<Group>* out,
                    std::string* why) {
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
        const unsigned char* entry = block + 8 + 12 * g;
        uint64_t titleAt = ExGetLong(entry), members = ExGetLong(entry + 4), membersAt = ExGetLong(entry + 8);
        std::string which = "group " + std::to_string(g + 1);
        if (titleAt < base || titleAt - base < dataStart || titleAt - base >= length)
            return fail(why, which + ": its title address is outside the block");
        uint64_t t = titleAt - base;
        const void* end = std::memchr(block + t, 0, length - t);
        if (!end) return fail(why, which + ": its title runs past the end of the block");
        Group group;
        group.title.assign(reinterpret_cast<const char*>(block + t),
                           static_cast<const unsigned char*>(end) - (block + t));
        if (members) {
            if (membersAt < base || membersAt - base < dataStart || membersAt - base + 4 * members > length)
                return fail(why,
                            which + ": its " + std::to_string(members) + " members lie outside the block");
            const unsigned char* m = block + (membersAt - base);
            group.members.reserve(members);
            for (uint64_t i = 0; i < members; ++i)
                group.members.push_back(ExGetLong(m + 4 * i));
        }
        out->push_back(std::move(group));
    }
    return true;
}

std::string formatText(const std::vector<Group>& groups) {
    std::string out;
    for (const Group& g : groups) {
        for (char c : g.title) {
            if (c == '\t')
                out += "\\t";
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\\')
                out += "\\\\";
            else
                out += c;
        }
        out += '\t' + std::to_string(g.members.size()) + '\t';
        for (size_t i = 0; i < g.members.size(); ++i)
            out += (i ? " " : "") + handle(g.members[i]);
        out += '\n';
    }
    return out;
}

std::string formatJson(const std::vector<Group>& groups) {
    std::string out = "[";
    for (size_t g = 0; g < groups.size(); ++g) {
        out += g ? ",\n " : "";
        out += "{\"title\": " + jsonString(groups[g].title) + ", \"members\": [";
        for (size_t i = 0; i < groups[g].members.size(); ++i)
            out += (i ? ", \"" : "\"") + handle(groups[g].members[i]) + "\"";
        out += "]}";
    }
    return out + "]\n";
}

} // namespace vantrel::groups

#pragma once
// The group content block a Vantrel folder writes for "QUERYGROUPCONTENT": length, group count,
// one 12-byte entry per group (title address, member count, first member address), the member
// handles, the titles. Addresses are absolute 32-bit addresses of the block as mapped at `base`.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::groups {

struct Group {
    std::string title;
    std::vector<uint32_t> members;
};

// The length at offset 0 (0 when the block is shorter than 4 bytes).
uint32_t blockLength(const unsigned char* block, size_t size);

// Reads the block's groups. Every address is checked against the block before it is followed, so
// a damaged block gives false and a reason, never a read outside it.
bool readGroupBlock(const unsigned char* block, size_t size, uint32_t base, std::vector<Group>* out,
                    std::string* why);

// One line per group: title, tab, member count, tab, handles as 0x... separated by blanks. A tab,
// line break or backslash in a title is written \t, \n, \r or \\ so every group stays one line.
std::string formatText(const std::vector<Group>& groups);
// [{"title": "...", "members": ["0x1A", ...]}, ...] with JSON string escapes; bytes that are not
// UTF-8 become U+FFFD.
std::string formatJson(const std::vector<Group>& groups);

} // namespace vantrel::groups

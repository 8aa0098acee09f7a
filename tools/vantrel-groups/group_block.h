#pragma once
// Printing the groups of a group content block, which shell/group_content_format.h reads.
#include <string>
#include <vector>

#include "shell/group_content_format.h"

namespace vantrel::groups {

using Group = ExReadGroup;

// One line per group: title, tab, member count, tab, handles as 0x... separated by blanks. A tab,
// line break or backslash in a title is written \t, \n, \r or \\ so every group stays one line.
std::string formatText(const std::vector<Group>& groups);
// [{"title": "...", "members": ["0x1A", ...]}, ...] with JSON string escapes; bytes that are not
// UTF-8 become U+FFFD.
std::string formatJson(const std::vector<Group>& groups);

} // namespace vantrel::groups

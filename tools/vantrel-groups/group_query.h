#pragma once
// Reading a Vantrel folder's group list through the running shell: ask the length, make a shared
// block that large, ask the content, follow the addresses in it (the block sits at the same
// address in the shell). vantrel-groups prints it; the installer looks at it.
#include <string>
#include <vector>

#include "tools/vantrel-groups/group_block.h"

namespace vantrel::groups {

// The groups of the folder object (a handle, an object id or a path), in order. False, with the
// reason in why, when the shell or the folder did not answer with a readable list.
bool queryGroups(const std::string& object, std::vector<Group>* out, std::string* why);

} // namespace vantrel::groups

#pragma once
// SHA-1 of a byte string, as lower-case hexadecimal (40 digits). Used for the shell's bus name,
// which the shell and its clients must compute alike without a library that has it.
#include <string>

namespace vell::shell {

std::string sha1Hex(const std::string& bytes);

} // namespace vell::shell

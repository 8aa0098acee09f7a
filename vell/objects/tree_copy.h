#pragma once
// Copying and moving files and whole folders as `cp -a` and `mv` do, extended attributes included.
#include <string>

#include "host/types.h"

namespace vellfs {

// Why a copy or move failed: a result code (VELLERR_ATTR_TOO_LARGE or VELLERR_NOT_SUPPORTED when
// the target refuses an extended attribute, VELLERR_ALREADY_EXISTS, VELLERR_IO) and a sentence
// naming the path.
struct TreeError {
    APIRET code = 0;
    std::string text;
};

// Copies a file, a symbolic link or a whole folder to dest, which must not exist: contents, every
// extended attribute of the user ("user." names) of every file and folder, modes, access and
// modification times, symbolic links as links, hard links within the tree as links, ownership
// where the process may set it. When anything cannot be copied (an attribute the target's file
// system refuses included), nothing of the copy is left and why says what; the source is never
// changed.
bool copyTree(const std::string& from, const std::string& dest, TreeError* why);
// Moves from to dest: a rename on one file system; across file systems a complete copyTree first,
// then the source is removed. A failed copy leaves the source whole.
bool moveTree(const std::string& from, const std::string& dest, TreeError* why);

} // namespace vellfs

#pragma once
// Copying and moving files and whole folders as `cp -a` and `mv` do, extended attributes included.
#include <functional>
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
// The paths a message names when from and dest are given through open folders (/proc/self/fd/N/..).
struct TreeShown {
    std::string from, to;
};
bool copyTree(const std::string& from, const std::string& dest, TreeError* why, const TreeShown* shown = nullptr);
// What a move that must survive a crash does between its steps (see vell/objects/moves.h).
struct MoveSteps {
    std::string staging;               // across file systems the copy is built here, then renamed
    std::function<bool()> beforeCopy;  // false gives up before anything changed
    std::function<bool()> beforePlace; // false gives up; the staging copy goes
    std::function<void()> placed;      // the data lives at dest now (the source may still be there)
};
// Moves from to dest: a rename on one file system; across file systems a complete copyTree first,
// then the source is removed. A failed copy leaves the source whole. With steps, the copy is
// built in steps->staging and renamed to dest whole, so dest never holds a half copy.
bool moveTree(const std::string& from, const std::string& dest, TreeError* why, const MoveSteps* steps = nullptr,
              const TreeShown* shown = nullptr);
// rename that never replaces: -1 with EEXIST when to exists.
int renameNoReplace(const std::string& from, const std::string& to);

} // namespace vellfs

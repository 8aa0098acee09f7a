#pragma once
// File names from titles, renaming and the trash (copies and moves: tree_copy.h).
#include <string>

#include "host/types.h"

class VellObject;

namespace vellfs {

// The file name for a title: '/' becomes '_', NUL ends it, it is cut to 255 bytes (at a character
// boundary). "" , "." and ".." (before or after that) give "", which callers refuse.
std::string safeName(const char* title);
// name itself when dir has no entry of that name, otherwise "name (2)", "name (3)", ...
std::string freeName(const std::string& dir, const std::string& name);
// Renames a file-system object inside its folder. False for a refused or taken name.
bool renameObject(VellObject* obj, const char* title);
// Moves path to the freedesktop trash ($XDG_DATA_HOME/Trash: files/ and info/<name>.trashinfo).
bool moveToTrash(const std::string& path);

} // namespace vellfs

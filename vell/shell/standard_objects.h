#pragma once
// The shell's standard objects (host/objects/standard_ids.h): the editor, the terminal, the games,
// the trash as the shredder, the templates and drives folders and the rest, each found by its
// object id in "DREX_Vell:Location". Which Linux program or folder stands behind each id is listed
// in STANDARD_OBJECTS.md.
#include <string>
#include <vector>

namespace vell::shell {

// Creates every standard object whose id names no object yet (the first run, or a program
// installed since). An id whose program is not installed stays unset, so whoever walks the ids
// skips it. Needs the object model; returns the ids created.
std::vector<std::string> createStandardObjects();
// The first start of a profile puts shadows of the standard folders (System, Games, Information,
// Templates, the trash, the drives) on the desktop, so a new user finds something to open; later
// starts leave the desktop as the user arranged it. Whether it did so now.
bool furnishDesktop();

} // namespace vell::shell

#pragma once
// Renames and moves of file-system objects that a crash cannot tear. The disk and the profile are
// two stores without a common transaction, so a move goes in this order:
//   1. its intent {from, to, staging, phase} is recorded in the profile ("Vell:Moves", key from);
//   2. the disk changes: one rename on one file system; across file systems a copy into a hidden
//      staging folder beside the target (the intent names it first), the phase "placing" recorded,
//      one rename of the staging folder to the target, then the source removed;
//   3. the records of the whole subtree (every handle at or below from) move in one transaction;
//   4. the intent goes.
// The next start finishes or undoes every intent left (recoverMoves): a staging folder still there
// is an unfinished copy and goes, the source staying whole; a target placed by the move gets the
// records; anything else leaves the records where they were. So after any crash every handle names
// its file at the old place or at the new one, and no half copy lies anywhere under a real name.
#include <string>

namespace vellmodel {

constexpr const char* APP_MOVES = "Vell:Moves"; // from -> to \0 staging \0 phase \0

struct MoveIntent {
    std::string from, to;
    std::string staging; // across file systems: the hidden folder the copy is built in
    std::string phase;   // "" or "placing" (the staging folder is about to become to)
};

// False when the profile refused it: then nothing may change on disk.
bool recordMoveIntent(const MoveIntent& intent);
void dropMoveIntent(const std::string& from);
// Every handle at or below from gets its record at the same place below to, in one transaction.
bool moveSubtreeRecords(const std::string& from, const std::string& to);
// At the model's start, before any object wakes: finishes or undoes the moves a crash left.
void recoverMoves();

} // namespace vellmodel

namespace vellfs {
// Staging folders begin with this; a populate never lists them.
constexpr const char* STAGING_PREFIX = ".vell-moving-";
// A fresh staging path in dir.
std::string stagingPath(const std::string& dir);
} // namespace vellfs

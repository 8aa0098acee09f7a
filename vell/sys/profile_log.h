#pragma once
// The profile's write-ahead log, read as SQLite writes it, for the one thing SQLite does not say:
// when a frame in the middle of the log is damaged, SQLite keeps the frames before it and drops
// every later one without a word, committed changes included.
//
// The log (SQLite's file format, all header fields big-endian):
//   header, 32 bytes: magic 0x377f0682 (checksums of little-endian words) or 0x377f0683 (big-endian
//     words), format 3007000, page size, checkpoint count, salt 1, salt 2, checksum 1, checksum 2
//     (of the first 24 bytes);
//   frames, each 24 bytes then one page: page number, the database's size in pages after a commit
//     (0 in every frame but a transaction's last), salt 1, salt 2 (the header's, or the frame is
//     left over from an earlier use of the file), checksum 1, checksum 2 (over the frame's first 8
//     bytes and its page, carried on from the frame before, or from the header for the first).
//
// Decisions:
// - A break followed by frames of the same log that still check against the checksums stored in
//   the frames before them, a commit among them, is damage: those commits were written and would be
//   lost. A break at the end (a torn last write, what a power cut leaves) is not.
// - Frames with other salts after a break are an earlier use of the file, never damage.
// - The header itself damaged (SQLite then ignores the whole log): damage when the frames after it
//   still check against each other and one of them commits.
#include <string>

namespace vell::sys {
// Empty when the log at path is missing, sound or only torn at its end; otherwise what is damaged
// and what SQLite would drop, in words.
std::string profileLogDamage(const std::string& path);
} // namespace vell::sys

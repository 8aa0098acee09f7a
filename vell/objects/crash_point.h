#pragma once
// Named moments inside operations that change the disk and the profile together. A test, or the
// kill stress, sets VELL_CRASH_AT to one of them to end the process there with _exit, as a kill at
// that moment would; unset, a moment costs one getenv. The names:
//   move:intent    the intent of a rename or move is recorded, nothing on disk changed yet
//   move:on-disk   renamed on one file system, the records not yet changed
//   move:copying   a copy, or a move across file systems: the first file of the staging copy written
//   move:placed    across file systems, the staging copy renamed to its final name
//   move:records   halfway through the records of the moved subtree
//   move:removing  across file systems, the records changed, the source half removed
namespace vellmodel {
void crashPoint(const char* step);
} // namespace vellmodel

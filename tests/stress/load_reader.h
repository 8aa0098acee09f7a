#pragma once
// The fifth process of the load program: reads the folder's groups back with vantrel-groups, over
// and over while the clients work, and checks that every answer is well formed.
#include <string>

namespace vload {

// Whether vantrel-groups' text form is well formed: one line per group, a title of 1 to 47 bytes
// without control characters, a tab, the member count, a tab, exactly that many handles (0x and
// 1 to 8 upper-case hexadecimal digits) separated by blanks; no title twice and no handle twice
// in one group. why says what was wrong.
bool wellFormedGroups(const std::string& text, std::string* why);

struct ReaderCounts {
    int reads = 0;     // well-formed answers
    int refused = 0;   // vantrel-groups refused (exit status 1: the folder changed between length and content)
    int malformed = 0; // answers that are not well formed, and any other exit status
    std::string firstFault;
};

// Reads until the file stopFile exists; writes "reads N refused N malformed N" (and the first
// fault on a second line) to countsFile. The exit status: 0 when nothing was malformed.
int runReader(const std::string& folder, const std::string& stopFile, const std::string& countsFile,
              const std::string& scratch);
bool readCounts(const std::string& countsFile, ReaderCounts* out);

} // namespace vload

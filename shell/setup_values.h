#pragma once
// How vellSetup reads its keywords' values out of a setup string: pure text handling, apart from
// the folder, so that it can be tested and fuzzed on its own.
#include "host/types.h"

namespace exsetup {

enum class ValueRead {
    Absent,  // the keyword is not in the string (or has no '=')
    TooLong, // present, but its value does not fit: refused rather than cut, since a cut title
             // could name another group
    Read,    // present; value holds it whole, unescaped (possibly empty)
};

// Reads key's value into value (size bytes with the terminating zero; value is "" unless Read).
ValueRead readValue(const char* setup, const char* key, char* value, ULONG size);

// "handle,group title": the object handle in hex before the first comma (not 0, at most 32 bits)
// and the title after it. false when there is no comma or no such handle.
bool splitHandleAndTitle(const char* value, HOBJECT* handle, const char** title);

// CREATEOBJECT's option from IFEXISTS ("REPLACE", "UPDATE", without regard to case); anything
// else, or no IFEXISTS, fails when the object exists.
ULONG existsOption(const char* setup);

} // namespace exsetup

#pragma once
// Pieces of vellSetup that live in their own files.
#include "shell/ex_vantrel.h"

namespace exsetup {

// Writes the length of the group content block (whole FALSE) or the whole block into the named
// shared memory; false (nothing written) when the name cannot be opened or the folder is busy.
bool answerGroupQuery(ExVantrel* folder, const char* name, bool whole);

} // namespace exsetup

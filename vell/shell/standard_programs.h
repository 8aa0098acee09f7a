#pragma once
// Which installed program stands behind each standard program id: looked up on PATH (and the
// user's VISUAL / EDITOR for the editor), so the choice follows the machine and a test can steer
// it with a PATH of its own.
#include <optional>
#include <string>

namespace vell::shell {

struct ProgramChoice {
    std::string exe;    // full path of the executable
    std::string params; // its parameters as a program object keeps them (blanks split, quotes group)
};

// The full path of an executable named name (a bare name is looked up on PATH; a name with a '/'
// is taken as it stands), or "" when there is none.
std::string findExecutable(const std::string& name);

// The program for a standard program id (VELL_ID_EDITOR, VELL_ID_TERMINAL, ...), or none when
// nothing fitting is installed. Ids that are not programs answer none.
std::optional<ProgramChoice> findStandardProgram(const std::string& id);

} // namespace vell::shell

#pragma once
// The command line, for scripts and packagers: the dialog's Install and Uninstall without a display.
//
//   vantrelinst                        the dialog
//   vantrelinst --install [DIR] [--yes]
//                                      install DIR/VANTREL.DLL (without DIR: VANTREL from the
//                                      library path)
//   vantrelinst --uninstall [--yes]
//   vantrelinst --help
//
// Every message the dialog would show goes to standard error as its text alone. A question is
// answered Yes with --yes; without it the answer is No, so nothing is done and the exit status is 1.
// Exit status: 0 done, 1 not done (refused, failed or not confirmed), 2 wrong arguments.
#include <string>
#include <vector>

#include "installer/installer.h"

namespace vantrelinst {

// Writes each message to standard error and answers questions with yes.
class StreamPrompter : public Prompter {
public:
    explicit StreamPrompter(bool yes) : yes_(yes) {}
    ULONG show(HWND owner, Msg m, const std::string& text) override;

private:
    bool yes_;
};

// The arguments after the program's name; an exit status. dialog is set (and 0 returned) when
// there are none: the caller runs the dialog then.
int RunCommandLine(const std::vector<std::string>& args, bool* dialog);

extern const char* const kUsage;

} // namespace vantrelinst

/*
 * Runs install and uninstall from command-line arguments, with standard error in place of message
 * boxes. The arguments are checked in full before a prompter is handed to Install or Uninstall, so
 * a wrong command line changes nothing. Those routines ask their question through the prompter,
 * and their result becomes exit status 0 or 1.
 */
#include "installer/headless.h"

#include <cstdio>

#include "host/ws/msgbox.h"

namespace vantrelinst {

const char* const kUsage =
    "usage: vantrelinst                          the installation dialog\n"
    "       vantrelinst --install [DIR] [--yes]  register the Vantrel class library DIR/VANTREL.DLL\n"
    "                                            (without DIR: VANTREL found on VELL_LIBPATH or in\n"
    "                                            the install's library folder) with the running shell\n"
    "                                            and create the folder Vantrel on its desktop\n"
    "       vantrelinst --uninstall [--yes]      remove the class's settings and templates and\n"
    "                                            deregister it\n"
    "       vantrelinst --help                   this text\n"
    "The messages go to standard error. Without --yes the question is answered No and nothing is\n"
    "done. Exit status: 0 done, 1 not done, 2 wrong arguments.\n";

ULONG StreamPrompter::show(HWND, Msg m, const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    // Only a Yes/No message decides whether the work goes on; the rest just need an
    // acknowledgement.
    if (messageForm(m).buttons != VELL_MB_YES_NO) return VELL_MBID_ENTER;
    if (yes_) return VELL_MBID_YES;
    std::fprintf(stderr, "vantrelinst: not confirmed (--yes answers Yes)\n");
    return VELL_MBID_NO;
}



namespace {

int usageError(const std::string& what) {
    std::fprintf(stderr, "vantrelinst: %s\n%s", what.c_str(), kUsage);
    return 2;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, bool* dialog) {
    *dialog = args.empty();
    if (args.empty()) return 0;
    const std::string& mode = args[0];
    if (mode == "--help" || mode == "-h") {
        if (args.size() > 1) return usageError("--help takes no arguments");
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (mode != "--install" && mode != "--uninstall") return usageError("unknown argument '" + mode + "'");
    bool yes = false;
    std::vector<std::string> operands;
    for (size_t i = 1; i < args.size(); ++i) {
        // Options may stand before or after the folder. Only a leading double dash marks one, so
        // -y counts as a folder.
        if (args[i] == "--yes")
            yes = true;
        else if (args[i].rfind("--", 0) == 0)
            return usageError("unknown option '" + args[i] + "'");
        else
            operands.push_back(args[i]);
    }
    StreamPrompter prompter(yes);
    if (mode == "--uninstall") {
        if (!operands.empty()) return usageError("--uninstall takes no folder");
        // Status 1 covers a No and also a failed deregistration, which comes after the settings
        // and templates were dealt with.
        return Uninstall(prompter, 0) ? 0 : 1;
    }
    if (operands.size() > 1) return usageError("--install takes one folder");
    // The bare module name has no slash, so the shell gets it unchanged; lib becomes
    // lib/VANTREL.DLL, which Install makes absolute for the shell.
    std::string library = operands.empty() ? kModuleName : LibraryInFolder(operands[0]);
    return Install(prompter, 0, library) ? 0 : 1;
}

} // namespace vantrelinst

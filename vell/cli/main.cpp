// `vell`: runs the shell (`vell shell`) or asks a running shell for something.
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/client.h"
#include "host/errors.h"
#include "vell/cli/commands.h"
#include "vell/cli/start_shell.h"

namespace {

// Printed whole for every help request. It is kept by hand, so a new command needs its lines here
// as well as a row in kCommands.
const char kUsageText[] =
    "usage: vell [--no-start] COMMAND [ARGUMENTS]\n"
    "\n"
    "  shell [--headless]             run the desktop shell of VELL_HOME (until SIGTERM or Ctrl-C)\n"
    "        [--restore-profile]      first put back the newest sound backup of a damaged profile\n"
    "  classes                        list the registered classes: name, a tab, module\n"
    "  register CLASS MODULE          register a class with the module (name or path) that builds it\n"
    "  deregister CLASS               remove a class from the registry\n"
    "  create CLASS TITLE SETUP LOCATION [--update|--replace]\n"
    "                                 create an object in the folder LOCATION; prints its handle\n"
    "  setup OBJECT SETUP [--shm NAME:SIZE] [--sync]\n"
    "                                 apply a setup string; prints TRUE or FALSE (the object's answer;\n"
    "                                 FALSE exits with 1) and, on standard error, each keyword the\n"
    "                                 object refused.\n"
    "                                 --shm creates the named shared memory block first (at most\n"
    "                                 16 MiB) and prints its bytes in hexadecimal afterwards; the\n"
    "                                 block is removed when the command ends, however it ends;\n"
    "                                 --sync answers only once the change is saved (a kill of the\n"
    "                                 shell after that loses nothing of it)\n"
    "  destroy OBJECT                 destroy an object\n"
    "  open OBJECT [VIEW]             open a view (DEFAULT, CONTENTS, SETTINGS, ... or a view id)\n"
    "  query OBJECT [--json]          print handle, class, title, folder and path\n"
    "  contents FOLDER [--json]       populate a folder and list it: handle, class, title (tab-separated)\n"
    "  copy OBJECT FOLDER             copy an object into a folder; prints the copy's handle\n"
    "  move OBJECT FOLDER             move an object into a folder; prints its handle\n"
    "  shadow OBJECT FOLDER           make a shadow of an object in a folder; prints the shadow's handle\n"
    "  from-template TEMPLATE FOLDER [TITLE]\n"
    "                                 create an object from a template in a folder; prints its handle\n"
    "  mount DIR                      show the desktop's Vantrel folders at DIR, one folder per group\n"
    "                                 (members as links to their files), and serve it in the\n"
    "                                 background; mkdir, rmdir, mv, ln -s and rm there change the groups\n"
    "  unmount DIR                    unmount it again (as fusermount3 -u DIR does)\n"
    "\n"
    "OBJECT is a handle (0x10001), an object id (\"<VELL_DESKTOP>\") or a path inside the desktop:\n"
    "absolute, or relative to the desktop folder (Projects, Projects/notes.txt; ./CAFE for a name\n"
    "that reads as a handle).\n"
    "Every command but shell needs a shell for the same VELL_HOME on the session bus; when none is\n"
    "running, vell starts it (by bus activation for the default home, else vell-shell itself) unless\n"
    "--no-start is given, which refuses instead.\n"
    "--json prints the answer as JSON for scripts (handles as \"0x...\" texts).\n"
    "Exit status: 0 done, 1 refused (reason on standard error), 2 usage error.\n";

// Ties a command's name to its function, which gets the arguments after the name and returns the
// exit status of the program.
struct Command {
    const char* name;
    int (*run)(const vell::cli::Args&);
};

// Commands listed here get a running shell first, unless --no-start is given. shell and unmount
// are absent because main() handles them before that step.
const Command kCommands[] = {
    {"classes", vell::cli::cmdClasses}, {"register", vell::cli::cmdRegister}, {"deregister", vell::cli::cmdDeregister},
    {"create", vell::cli::cmdCreate},   {"setup", vell::cli::cmdSetup},       {"destroy", vell::cli::cmdDestroy},
    {"open", vell::cli::cmdOpen},       {"query", vell::cli::cmdQuery},       {"contents", vell::cli::cmdContents},
    {"copy", vell::cli::cmdCopy},       {"move", vell::cli::cmdMove},         {"shadow", vell::cli::cmdShadow},
    {"from-template", vell::cli::cmdFromTemplate}, {"mount", vell::cli::cmdMount},
};

// `vell shell ...` becomes vell-shell beside this program, with the same process (so signals and
// the exit status are the shell's own).
int runShell(char** argv) {
    char self[4096];
    // readlink writes no final zero, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return vell::cli::usageError("shell: cannot find where this program lives");
    std::string dir(self, size_t(n));
    // Keeps the path up to and including the last slash: "/usr/bin/vell" gives
    // "/usr/bin/vell-shell". PATH plays no part.
    std::string shell = dir.substr(0, dir.rfind('/') + 1) + "vell-shell";
    // Moves the program name over the word "shell", so that the new list starts one place later:
    // vell shell --headless is passed on as vell --headless, still ending in the null execv needs.
    argv[1] = argv[0];
    execv(shell.c_str(), argv + 1);
    // Reached only when execv failed, since on success this program no longer exists.
    std::fprintf(stderr, "vell: shell: cannot start %s: %s\n", shell.c_str(), std::strerror(errno));
    return 1;
}

bool isHelp(const char* a) { return !std::strcmp(a, "--help") || !std::strcmp(a, "-h") || !std::strcmp(a, "help"); }

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return vell::cli::usageError("no command given");
    if (isHelp(argv[1])) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    // Built before the command is known, so that help can be recognised in the next step;
    // --no-start shifts everything and needs it built again.
    vell::cli::Args args(argv + 2, argv + argc);
    // Help is recognised only directly after the command, so vell create --help prints the text.
    // This comes before the shell branch, so vell shell --help is answered here too.
    if (!args.empty() && isHelp(args[0].c_str())) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    bool noStart = false;
    if (!std::strcmp(argv[1], "--no-start")) {
        noStart = true;
        // After the shift argv[1] is the command again, as the code below expects: with vell
        // --no-start classes, argc goes from 3 to 2 and args becomes empty. The option works only
        // in front of the command.
        ++argv;
        if (--argc < 2) return vell::cli::usageError("no command given");
        args = vell::cli::Args(argv + 2, argv + argc);
    }
    // Taken ahead of the table, because the loop below would ping for a shell and start one before
    // this command could run it.
    if (!std::strcmp(argv[1], "shell")) return runShell(argv);
    // Unmounting needs no shell (and must work when it is gone).
    if (!std::strcmp(argv[1], "unmount")) return vell::cli::cmdUnmount(args);
    for (auto& c : kCommands)
        if (!std::strcmp(argv[1], c.name)) {
            // Filled by startShell when it fails. The command runs even then and sets the exit
            // status, so the user sees both reasons.
            std::string why;
            // The ping goes over the connection the command then uses, so a running shell costs one
            // round trip more and no second connection.
            if (!noStart && !VellClientPing() && VellClientLastError() == VELLERR_NO_SHELL && !vell::cli::startShell(&why))
                std::fprintf(stderr, "vell: %s\n", why.c_str()); // the command says what it finds
            // With --no-start and no shell, the command's own request fails and it reports the
            // refusal.
            return c.run(args);
        }
    // Reached without a ping, so a mistyped command never starts a shell.
    return vell::cli::usageError(std::string("unknown command '") + argv[1] + "'");
}

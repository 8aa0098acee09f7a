// vell-shell: the desktop shell of VELL_HOME. `vell shell [--headless] [--restore-profile]` hands over to it, so the
// `vell` command itself loads nothing of the toolkit.
#include <cstdio>
#include <cstring>

#include "vell/shell/shell.h"

int main(int argc, char** argv) {
    vell::shell::ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless")) {
            options.headless = true;
        } else if (!std::strcmp(argv[i], "--restore-profile")) {
            options.restoreProfile = true;
        } else {
            std::fprintf(stderr, "vell: shell: unknown argument '%s'\n(vell --help lists the commands)\n", argv[i]);
            return 2;
        }
    }
    return vell::shell::runShell(argc, argv, options);
}

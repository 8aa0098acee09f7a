// `vell mount DIR` and `vell unmount DIR`: the groups of the desktop's Vantrel folders as a file
// system. The file system is served by vell-mount beside this program (tools/vell-mount), a client
// of the shell like this one; the host itself knows only its name.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "vell/cli/commands.h"
#include "vell/cli/start_shell.h"

namespace vell::cli {

namespace {

} // namespace

int cmdMount(const Args& a) {
    if (a.size() != 1 || a[0].empty() || a[0][0] == '-') return usageError("usage: vell mount DIR");
    // vell-mount answers once the folder is mounted and serves it in the background.
    std::string program = besideSelf("vell-mount");
    execl(program.c_str(), program.c_str(), a[0].c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "vell: mount: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return kRefused;
}

int cmdUnmount(const Args& a) {
    if (a.size() != 1 || a[0].empty() || a[0][0] == '-') return usageError("usage: vell unmount DIR");
    // fusermount3 unmounts for the user who mounted (and for root); vell-mount then ends.
    execlp("fusermount3", "fusermount3", "-u", "--", a[0].c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "vell: unmount: cannot start fusermount3: %s\n", std::strerror(errno));
    return kRefused;
}

} // namespace vell::cli

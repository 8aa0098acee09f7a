// vantrel-groups OBJECT [--json]: prints a Vantrel folder's groups (read as group_query.h says).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/client.h"
#include "host/sys/shm.h"
#include "tools/vantrel-groups/group_query.h"

namespace {

// Checks the arguments, has the group list queried, formats it completely and only then writes it
// to standard output. Usage errors end the run before the shell is asked, and a failed query
// leaves standard output empty, so a script can rely on the exit status.
constexpr int kDone = 0, kRefused = 1, kUsage = 2;

const char kUsageText[] =
    "usage: vantrel-groups OBJECT [--json]\n"
    "\n"
    "Prints the groups of the Vantrel folder OBJECT (a handle, an object id such as \"<VANTREL>\",\n"
    "or a path inside the desktop), one line per group: the title, a tab, the member count, a tab,\n"
    "the members' handles (0x...) separated by blanks. --json prints a JSON array of\n"
    "{\"title\", \"members\"} instead. Needs the running shell of VELL_HOME.\n"
    "Exit status: 0 done, 1 refused (reason on standard error), 2 usage error.\n";

int usage(const std::string& text) {
    std::fprintf(stderr, "vantrel-groups: %s\n%s", text.c_str(), kUsageText);
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
    std::string object;
    bool json = false, haveObject = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Answered as soon as it is reached, even after an OBJECT; a wrong argument before it ends
        // the run first.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            return kDone;
        }
        if (a == "--json") {
            // Options may stand before or after OBJECT. A single dash does not make an option:
            // "-x" is taken as OBJECT.
            json = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return usage("unknown option '" + a + "'");
        } else if (haveObject) {
            return usage("one OBJECT only");
        } else {
            object = a;
            haveObject = true;
        }
    }
    // An empty argument counts as given in the loop, so its emptiness is tested separately.
    if (!haveObject || object.empty()) return usage("no OBJECT given");
    std::vector<vantrel::groups::Group> groups;
    std::string why;
    if (!vantrel::groups::queryGroups(object, &groups, &why)) {
        std::fprintf(stderr, "vantrel-groups: %s\n", why.c_str());
        return kRefused;
    }
    std::string out = json ? vantrel::groups::formatJson(groups) : vantrel::groups::formatText(groups);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Output may still be buffered; flushing here lets a write error found at this point change
    // the exit status.
    return std::fflush(stdout) == 0 ? kDone : kRefused;
}

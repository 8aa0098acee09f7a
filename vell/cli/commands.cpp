// The client subcommands: arguments in, one request to the shell, its answer printed.
#include "vell/cli/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "host/client.h"
#include "host/objects/model.h"
#include "host/sys/shm.h"
#include "vell/cli/shm_block.h"

namespace vell::cli {

namespace {

// Prints the error of the latest client call, so it must run before another call replaces that
// text.
int refused() {
    std::fprintf(stderr, "vell: %s\n", VellClientErrorText());
    return kRefused;
}

// Writes *status only when the count is wrong, so callers may leave it uninitialised and read it
// just on false. For open, with 1 to 2 arguments, an empty list yields kUsage.
bool count(const Args& a, size_t min, size_t max, const char* usage, int* status) {
    if (a.size() >= min && a.size() <= max) return true;
    *status = usageError(std::string("usage: vell ") + usage);
    return false;
}

std::string hex(ULONG v) {
    // The longest result is "0x" with eight digits and the final zero, 11 bytes, since the value
    // is narrowed to unsigned first.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(v));
    return buf;
}

// "NAME:SIZE" with a size of 1 byte to the largest block the shell maps.
bool parseShm(const std::string& arg, std::string* name, ULONG* size) {
    // Splits at the last colon, so the name may contain colons itself: "a:b:64" gives the name
    // "a:b" and the size 64. An empty name or an empty size is refused.
    auto colon = arg.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size()) return false;
    *name = arg.substr(0, colon);
    std::string digits = arg.substr(colon + 1);
    // strtoul would accept a sign or leading blanks, so only digits pass. At most nine digits keep
    // the value below 1000000000, which cannot overflow; the limit counts leading zeros too.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return false;
    unsigned long n = std::strtoul(digits.c_str(), nullptr, 10);
    if (n == 0 || n > VELL_SHM_MAX_SIZE) return false;
    *size = ULONG(n);
    return true;
}

// a without flag; true when flag was there.
bool takeFlag(const Args& args, const char* flag, Args* a) {
    // The flag may stand anywhere and may be repeated; every occurrence is dropped, and the rest
    // keep their order. The result is appended, so callers pass an empty list.
    bool found = false;
    for (auto& x : args) {
        if (x == flag)
            found = true;
        else
            a->push_back(x);
    }
    return found;
}

// A JSON string: quotes, backslashes and control characters escaped; other bytes (UTF-8) as they are.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    // The bytes are taken as unsigned: as signed chars, UTF-8 bytes from 0x80 up would be negative
    // and fall under the 0x20 test below.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

// The four commands that place an object in a folder: OBJECT FOLDER in, the new handle out.
int placed(HOBJECT h) {
    if (!h) return refused();
    std::printf("%s\n", hex(h).c_str());
    return kDone;
}

void printHex(const unsigned char* bytes, ULONG size) {
    // Sixteen bytes to a line, and a line end after the last byte: 20 bytes give one line of 16
    // and one of 4, with no trailing blank.
    for (ULONG i = 0; i < size; ++i) std::printf("%02x%c", bytes[i], (i % 16 == 15 || i + 1 == size) ? '\n' : ' ');
}

// Standard output written out, or the reason it could not be (a reader that went away).
bool flushed() {
    // printf mostly fills a buffer, so a failed write may show only at the flush; ferror also
    // catches one that failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "vell: the answer could not be written: %s\n", std::strerror(errno));
    return false;
}

} // namespace

// Returns the status so that callers can report and leave in one statement.
int usageError(const std::string& text) {
    std::fprintf(stderr, "vell: %s\n(vell --help lists the commands)\n", text.c_str());
    return kUsage;
}

int cmdClasses(const Args& a) {
    int st;
    if (!count(a, 0, 0, "classes", &st)) return st;
    std::vector<VellClientClass> classes;
    if (!VellClientListClasses(&classes)) return refused();
    for (auto& c : classes) std::printf("%s\t%s\n", c.className.c_str(), c.module.c_str());
    return kDone;
}

int cmdRegister(const Args& a) {
    int st;
    if (!count(a, 2, 2, "register CLASS MODULE", &st)) return st;
    return VellClientRegisterClass(a[0].c_str(), a[1].c_str()) ? kDone : refused();
}

int cmdDeregister(const Args& a) {
    int st;
    if (!count(a, 1, 1, "deregister CLASS", &st)) return st;
    return VellClientDeregisterClass(a[0].c_str()) ? kDone : refused();
}

int cmdCreate(const Args& a) {
    const char* usage = "create CLASS TITLE SETUP LOCATION [--update|--replace]";
    int st;
    if (!count(a, 4, 5, usage, &st)) return st;
    // Without an option an existing object makes the request fail; replacing or updating has to be
    // asked for.
    ULONG option = VELL_CO_FAILIFEXISTS;
    // The option counts only as the fifth argument, after the four texts, which are passed on
    // unread.
    if (a.size() == 5) {
        if (a[4] == "--update")
            option = VELL_CO_UPDATEIFEXISTS;
        else if (a[4] == "--replace")
            option = VELL_CO_REPLACEIFEXISTS;
        else
            return usageError("create: unknown option '" + a[4] + "'; usage: vell " + usage);
    }
    HOBJECT h = VellClientCreateObject(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), option);
    if (!h) return refused();
    std::printf("%s\n", hex(h).c_str());
    return kDone;
}

int cmdSetup(const Args& args) {
    const char* usage = "setup OBJECT SETUP [--shm NAME:SIZE] [--sync]";
    Args a;
    std::string shmName;
    ULONG shmSize = 0;
    bool sync = false;
    // Options are taken out first, wherever they stand, so the count below sees only OBJECT and
    // SETUP. When --shm is given twice, the last one holds.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--sync") {
            sync = true;
            continue;
        }
        if (args[i] != "--shm") {
            a.push_back(args[i]);
            continue;
        }
        if (i + 1 == args.size() || !parseShm(args[i + 1], &shmName, &shmSize))
            return usageError("setup: --shm wants NAME:SIZE (SIZE in bytes, 1 to " +
                              std::to_string(VELL_SHM_MAX_SIZE) + ", the largest block the shell maps)");
        // Skips the NAME:SIZE just read, which would otherwise be counted as an object or a setup
        // string.
        ++i;
    }
    int st;
    if (!count(a, 2, 2, usage, &st)) return st;
    // Gone again on every way out of the command, signals included.
    SetupBlock block;
    if (!shmName.empty()) {
        // The block must exist before the request goes out, because the setup string may name it
        // for the object to write into.
        APIRET rc = block.create(shmName, shmSize);
        if (rc != VELL_OK) {
            std::fprintf(stderr, "vell: cannot create shared memory '%s' of %lu bytes (error %lu%s)\n",
                         shmName.c_str(), (unsigned long)shmSize, (unsigned long)rc,
                         rc == VELLERR_ALREADY_EXISTS ? ": the name is taken" : "");
            return kRefused;
        }
    }
    std::vector<std::string> refusedKeywords;
    BOOL answer = VellClientSetObjectData(a[0].c_str(), a[1].c_str(), &refusedKeywords);
    // The error code is tested and not the answer, because FALSE with VELL_OK is the object's own
    // reply and still has to be printed.
    if (VellClientLastError() != VELL_OK) return refused();
    for (auto& k : refusedKeywords) std::fprintf(stderr, "vell: the object refused %s\n", k.c_str());
    // The answer is printed only once it is on disk, so a script that read it may count on it.
    if (sync && !VellClientFlush()) return refused();
    std::printf("%s\n", answer ? "TRUE" : "FALSE");
    // Read after the request has returned, so the dump shows what the object left in the block.
    // Without --shm there are no bytes and nothing is printed.
    if (block.bytes()) printHex(block.bytes(), shmSize);
    // An answer that did not reach its reader must not exit with 0, even when the object said
    // TRUE.
    if (!flushed()) return kRefused;
    // The object's FALSE is a failed request, as every other refusal is: scripts test the status.
    if (!answer && refusedKeywords.empty()) std::fprintf(stderr, "vell: the object answered FALSE\n");
    return answer ? kDone : kRefused;
}

int cmdDestroy(const Args& a) {
    int st;
    if (!count(a, 1, 1, "destroy OBJECT", &st)) return st;
    return VellClientDestroyObject(a[0].c_str()) ? kDone : refused();
}

int cmdOpen(const Args& a) {
    int st;
    if (!count(a, 1, 2, "open OBJECT [VIEW]", &st)) return st;
    HWND frame = 0;
    if (!VellClientOpenView(a[0].c_str(), a.size() == 2 ? a[1].c_str() : "", &frame)) return refused();
    // A view can open without a frame handle; then nothing is printed and the status is still
    // kDone.
    if (frame) std::printf("%s\n", hex(frame).c_str());
    return kDone;
}

int cmdQuery(const Args& args) {
    Args a;
    // The flag is removed before the arguments are counted, so --json may come before or after
    // OBJECT.
    bool json = takeFlag(args, "--json", &a);
    int st;
    if (!count(a, 1, 1, "query OBJECT [--json]", &st)) return st;
    VellClientObjectInfo info;
    if (!VellClientQueryObject(a[0].c_str(), &info)) return refused();
    if (json) {
        std::printf("{\"handle\": %s, \"class\": %s, \"title\": %s, \"folder\": %s, \"path\": %s}\n",
                    jsonText(hex(info.handle)).c_str(), jsonText(info.className).c_str(),
                    jsonText(info.title).c_str(), jsonText(hex(info.folder)).c_str(), jsonText(info.path).c_str());
        return kDone;
    }
    std::printf("handle: %s\nclass: %s\ntitle: %s\nfolder: %s\npath: %s\n", hex(info.handle).c_str(),
                info.className.c_str(), info.title.c_str(), hex(info.folder).c_str(), info.path.c_str());
    return kDone;
}

int cmdContents(const Args& args) {
    Args a;
    bool json = takeFlag(args, "--json", &a);
    int st;
    if (!count(a, 1, 1, "contents FOLDER [--json]", &st)) return st;
    std::vector<VellClientContent> items;
    if (!VellClientListContents(a[0].c_str(), &items)) return refused();
    if (json) {
        // The separators go in front of the items: two items give "[", an item, a comma, an item
        // and "]" on a line of its own, while an empty folder gives just "[]".
        std::printf("[");
        for (size_t i = 0; i < items.size(); ++i)
            std::printf("%s\n  {\"handle\": %s, \"class\": %s, \"title\": %s}", i ? "," : "",
                        jsonText(hex(items[i].handle)).c_str(), jsonText(items[i].className).c_str(),
                        jsonText(items[i].title).c_str());
        std::printf("%s]\n", items.empty() ? "" : "\n");
        return kDone;
    }
    for (auto& c : items) std::printf("%s\t%s\t%s\n", hex(c.handle).c_str(), c.className.c_str(), c.title.c_str());
    return kDone;
}

int cmdCopy(const Args& a) {
    int st;
    if (!count(a, 2, 2, "copy OBJECT FOLDER", &st)) return st;
    return placed(VellClientCopyObject(a[0].c_str(), a[1].c_str()));
}

int cmdMove(const Args& a) {
    int st;
    if (!count(a, 2, 2, "move OBJECT FOLDER", &st)) return st;
    return placed(VellClientMoveObject(a[0].c_str(), a[1].c_str()));
}

int cmdShadow(const Args& a) {
    int st;
    if (!count(a, 2, 2, "shadow OBJECT FOLDER", &st)) return st;
    return placed(VellClientCreateShadow(a[0].c_str(), a[1].c_str()));
}

int cmdFromTemplate(const Args& a) {
    int st;
    if (!count(a, 2, 3, "from-template TEMPLATE FOLDER [TITLE]", &st)) return st;
    // A title left out is sent as an empty text.
    return placed(VellClientCreateFromTemplate(a[0].c_str(), a[1].c_str(), a.size() == 3 ? a[2].c_str() : ""));
}

} // namespace vell::cli

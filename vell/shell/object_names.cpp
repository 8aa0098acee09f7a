// Naming objects from outside: handle text, object ids and paths. A path must lie inside the
// desktop (after symbolic links are resolved): a client names the shell's objects, never an
// arbitrary file of the user's that the shell would then rename, move or put in the trash.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "vell/shell/requests.h"

namespace vell::shell {

namespace {

// Compares whole path components, not characters: with the root /home/u/Desktop, /home/u/Desktop/a
// passes while /home/u/Desktop2/a fails, since "Desktop2" differs from "Desktop". The desktop
// itself passes too. Without a desktop, or when either path can't be resolved, the answer is
// false.
bool insideDesktop(const std::string& path) {
    VellDesktop* desktop = VellQueryDesktop();
    if (!desktop) return false;
    std::error_code ec;
    auto root = std::filesystem::weakly_canonical(desktop->vellQueryPath(), ec);
    if (ec) return false;
    // The weak form resolves the part of the path that exists and keeps the rest, so a missing
    // file is no error here; the look-up in resolveObject reports it.
    auto p = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return r == root.end();
}

// "0x1A2B", "0X1a2b" or "1A2B": one to eight hexadecimal digits and nothing else.
bool parseHandle(const std::string& text, HOBJECT* out) {
    // A bare "0x" is too short to count as a prefix, so its 'x' fails the digit test below.
    size_t i = (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 2 : 0;
    size_t digits = text.size() - i;
    if (digits == 0 || digits > 8) return false;
    HOBJECT h = 0;
    for (; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) return false;
        // "0x1A" gives 1, then 1 * 16 + 10 = 26. The limit of eight digits keeps the value within
        // 32 bits; out is written only on success.
        h = h * 16 + HOBJECT(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    *out = h;
    return true;
}

} // namespace

std::string handleText(HOBJECT h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}

// The first character picks the form: '<' an object id, '/' a path, anything else a handle. A name
// that fails in its form is refused there and not tried as another.
Answer<VellObject*> resolveObject(const std::string& name) {
    using A = Answer<VellObject*>;
    if (name.empty()) return refuse<VellObject*>(VELLERR_INVALID_PARAMETER, "no object named");
    // Checked before the branches below, whose messages repeat the name in full.
    if (name.size() > kMaxObject)
        return refuse<VellObject*>(VELLERR_INVALID_PARAMETER, "object name of " + std::to_string(name.size()) +
                                                                  " bytes is longer than " +
                                                                  std::to_string(kMaxObject));
    A a;
    if (name[0] == '<') {
        if (name.size() < 3 || name.back() != '>')
            return refuse<VellObject*>(VELLERR_INVALID_PARAMETER,
                                       "object id " + name + " is malformed (it is written <NAME>)");
        a.value = VellQueryObjectById(name.c_str());
        if (!a.value) return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND, "no object has the id " + name);
        return a;
    }
    if (name[0] == '/') {
        // Tested before the look-up, so a path outside the desktop never reaches
        // VellQueryObjectById.
        if (!insideDesktop(name))
            return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND,
                                       "path " + name + " is not inside the desktop, so it names no object of the shell");
        a.value = VellQueryObjectById(name.c_str());
        if (!a.value) return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND, "no object at path " + name);
        return a;
    }
    HOBJECT h = 0;
    if (!parseHandle(name, &h))
        return refuse<VellObject*>(VELLERR_INVALID_PARAMETER,
                                   "'" + name +
                                       "' is not an object name: give a handle in hexadecimal (0x10001), an "
                                       "object id (<VELL_DESKTOP>) or a path inside the desktop");
    // Handle 0 is well formed but never looked up: it is answered as not found, not as a bad
    // parameter.
    a.value = h ? VellQueryObject(h) : nullptr;
    if (!a.value) return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND, "no object has the handle " + handleText(h));
    return a;
}

// Names match in any letter case, and ICON is a second name for the contents view. An empty view
// is no error: the answer goes back as constructed.
Answer<ULONG> parseView(const std::string& view) {
    static const struct {
        const char* name;
        ULONG view;
    } views[] = {{"DEFAULT", VELL_OPEN_DEFAULT},   {"CONTENTS", VELL_OPEN_CONTENTS}, {"ICON", VELL_OPEN_CONTENTS},
                 {"SETTINGS", VELL_OPEN_SETTINGS}, {"HELP", VELL_OPEN_HELP},         {"RUNNING", VELL_OPEN_RUNNING},
                 {"TREE", VELL_OPEN_TREE},         {"DETAILS", VELL_OPEN_DETAILS},   {"PROMPT", VELL_OPEN_PROMPT}};
    Answer<ULONG> a;
    if (view.empty()) return a;
    if (view.size() > kMaxName) return refuse<ULONG>(VELLERR_INVALID_PARAMETER, "view name is too long");
    for (auto& v : views)
        if (!strcasecmp(view.c_str(), v.name)) {
            a.value = v.view;
            return a;
        }
    char* end = nullptr;
    errno = 0;
    // Base 0 reads "0x10" as 16 and "010" as 8. The first character must be a digit because
    // strtoul would also take leading blanks and signs, turning "-1" into a huge number. The end
    // test refuses trailing text such as "12a", and the range test matters where unsigned long has
    // 64 bits.
    unsigned long n = std::strtoul(view.c_str(), &end, 0);
    if (std::isdigit(static_cast<unsigned char>(view[0])) && end && !*end && errno == 0 && n <= 0xFFFFFFFFul) {
        a.value = ULONG(n);
        return a;
    }
    return refuse<ULONG>(VELLERR_INVALID_PARAMETER,
                         "unknown view '" + view +
                             "' (DEFAULT, CONTENTS, SETTINGS, HELP, RUNNING, TREE, DETAILS, PROMPT or a view id)");
}

} // namespace vell::shell

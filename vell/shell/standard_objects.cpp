// The shell's standard objects: real folders and installed programs where the machine has them,
// program objects without an executable for the roles Linux has no counterpart for. Each gets its
// object id through its setup string, so it lands in "DREX_Vell:Location".
#include "vell/shell/standard_objects.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/objects/objects.h"
#include "host/objects/setup.h"
#include "host/objects/standard_ids.h"
#include "host/sys/profile.h"
#include "vell/shell/standard_programs.h"

namespace vell::shell {

namespace {

namespace fs = std::filesystem;

// Set once the first start has put the standard folders on the desktop.
constexpr const char* kFurnishedKey = "DesktopFurnished";

enum class Kind {
    Folder,      // a directory, found or made
    Program,     // an installed program; left out when none is installed
    ProgramOr,   // an installed program, or a placeholder when none is
    Placeholder, // a program object without an executable: the role has no Linux counterpart
};

struct Standard {
    const char* id;
    const char* title; // programs and placeholders; a folder's title is its directory's name
    Kind kind;
    const char* folder; // the id of the folder that holds a program or placeholder
};

// Folders come first, so the programs find their folder. The desktop has its id already.
const Standard kStandard[] = {
    {VELL_ID_SYSTEM, nullptr, Kind::Folder, nullptr},
    {VELL_ID_STARTUP, nullptr, Kind::Folder, nullptr},
    {VELL_ID_GAMES, nullptr, Kind::Folder, nullptr},
    {VELL_ID_INFORMATION, nullptr, Kind::Folder, nullptr},
    {VELL_ID_TEMPLATES, nullptr, Kind::Folder, nullptr},
    {VELL_ID_SHREDDER, nullptr, Kind::Folder, nullptr},
    {VELL_ID_DRIVES, nullptr, Kind::Folder, nullptr},
    {VELL_ID_EDITOR, "Text Editor", Kind::Program, VELL_ID_SYSTEM},
    {VELL_ID_FIND_FILES, "Find Files", Kind::Program, VELL_ID_SYSTEM},
    {VELL_ID_TERMINAL, "Terminal", Kind::Program, VELL_ID_SYSTEM},
    {VELL_ID_CONSOLE, "Full-Screen Terminal", Kind::Program, VELL_ID_SYSTEM},
    {VELL_ID_ICON_EDITOR, "Icon Editor", Kind::Program, VELL_ID_SYSTEM},
    {VELL_ID_SYSTEM_SETTINGS, "System Settings", Kind::ProgramOr, VELL_ID_SYSTEM},
    {VELL_ID_COLOR_PALETTE, "Colour Palette", Kind::Placeholder, VELL_ID_SYSTEM},
    {VELL_ID_FONT_PALETTE, "Font Palette", Kind::Placeholder, VELL_ID_SYSTEM},
    {VELL_ID_SCHEME_PALETTE, "Scheme Palette", Kind::Placeholder, VELL_ID_SYSTEM},
    {VELL_ID_MINIMIZED_VIEWER, "Minimized Window Viewer", Kind::Placeholder, VELL_ID_SYSTEM},
    {VELL_ID_SOLITAIRE, "Solitaire", Kind::Program, VELL_ID_GAMES},
    {VELL_ID_REVERSI, "Reversi", Kind::Program, VELL_ID_GAMES},
    {VELL_ID_CHESS, "Chess", Kind::Program, VELL_ID_GAMES},
    {VELL_ID_COMMAND_REFERENCE, "Command Reference", Kind::Program, VELL_ID_INFORMATION},
    {VELL_ID_HELP_INDEX, "Help Index", Kind::ProgramOr, VELL_ID_INFORMATION},
    {VELL_ID_START_HERE, "Start Here", Kind::Placeholder, VELL_ID_INFORMATION},
    {VELL_ID_GLOSSARY, "Glossary", Kind::Placeholder, VELL_ID_INFORMATION},
};

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string userHome() {
    std::string h = env("HOME");
    if (!h.empty()) return h;
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "/tmp";
}

bool isDir(const std::string& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The user's templates directory from user-dirs.dirs; a folder of the shell's own when it is unset,
// missing, or the home itself (how that file says "disabled").
std::string templatesDir() {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = userHome() + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_TEMPLATES_DIR=\"";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
        std::string v = line.substr(key.size(), line.size() - key.size() - 1);
        if (v.compare(0, 5, "$HOME") == 0) v = userHome() + v.substr(5);
        if (!v.empty() && v[0] == '/' &&
            fs::path(v).lexically_normal() != fs::path(userHome()).lexically_normal() && isDir(v))
            return v;
    }
    return std::string(VellHomeDir()) + "/Templates";
}

// The same trash the host's deletions go to.
std::string trashDir() {
    std::string data = env("XDG_DATA_HOME");
    if (data.empty() || data[0] != '/') data = userHome() + "/.local/share";
    return data + "/Trash";
}

// Where removable drives are mounted; the root, where every drive hangs, when none of these is.
std::string drivesDir() {
    std::string user = env("USER");
    if (user.empty())
        if (const passwd* pw = ::getpwuid(::getuid())) user = pw->pw_name;
    for (std::string d : {"/run/media/" + user, "/media/" + user, std::string("/media"), std::string("/mnt")})
        if (isDir(d)) return d;
    return "/";
}

// A folder's directory, and whether it belongs to the user or the system rather than to the shell.
std::string folderPath(const std::string& id, bool* foreign) {
    std::string home = VellHomeDir();
    *foreign = false;
    if (id == VELL_ID_SYSTEM) return home + "/System";
    if (id == VELL_ID_STARTUP) return home + "/System/Start-up";
    if (id == VELL_ID_GAMES) return home + "/Games";
    if (id == VELL_ID_INFORMATION) return home + "/Information";
    *foreign = true;
    if (id == VELL_ID_SHREDDER) return trashDir();
    if (id == VELL_ID_DRIVES) return drivesDir();
    std::string t = templatesDir();
    *foreign = t != home + "/Templates";
    return t;
}

bool present(const char* id) {
    HOBJECT h = VellQueryObjectHandle(id);
    return h && VellQueryObject(h);
}

std::string setupValue(const std::string& text) {
    std::string out(VellEscapeSetupValue(text.c_str(), nullptr, 0) + 1, '\0');
    VellEscapeSetupValue(text.c_str(), out.data(), ULONG(out.size()));
    out.resize(out.size() - 1);
    return out;
}

// Adds style bits to the object's stored style (the host keeps it under "Vell:Object:<handle>").
void addStyle(HOBJECT h, ULONG bits) {
    char app[32];
    std::snprintf(app, sizeof app, "Vell:Object:%08X", unsigned(h));
    ULONG style = 0, size = sizeof style;
    if (!VellPrfQueryData(app, "Style", &style, &size) || size != sizeof style) style = 0;
    style |= bits;
    VellPrfWriteData(app, "Style", &style, sizeof style);
}

bool makeFolder(const Standard& s) {
    bool foreign = false;
    std::string path = folderPath(s.id, &foreign);
    std::error_code ec;
    fs::create_directories(path, ec);
    if (s.id == std::string(VELL_ID_SHREDDER)) { // the trash keeps its two halves (freedesktop layout)
        fs::create_directories(path + "/files", ec);
        fs::create_directories(path + "/info", ec);
    }
    auto* folder = dynamic_cast<VellFolder*>(VellQueryObjectById(path.c_str()));
    if (!folder) return false;
    std::string setup = "OBJECTID=" + setupValue(s.id) + ";";
    if (!folder->vellSetup(setup.c_str())) return false;
    // Destroying the trash or the drives would throw away what they hold: they stay where they are.
    if (foreign)
        addStyle(folder->vellQueryHandle(), VELL_STYLE_NODELETE | VELL_STYLE_NOMOVE | VELL_STYLE_NORENAME);
    return true;
}

bool makeProgram(const Standard& s) {
    std::optional<ProgramChoice> program = findStandardProgram(s.id);
    if (!program && s.kind == Kind::Program) return false;
    VellObject* folder = VellQueryObjectById(s.folder);
    auto* fs = dynamic_cast<VellFileSystem*>(folder);
    if (!fs) return false;
    std::string setup = "OBJECTID=" + setupValue(s.id) + ";";
    if (program)
        setup += "EXENAME=" + setupValue(program->exe) + ";PARAMETERS=" + setupValue(program->params) + ";";
    HOBJECT h = VellCreateObject("VellProgram", s.title, setup.c_str(), fs->vellQueryPath().c_str(),
                                 VELL_CO_FAILIFEXISTS);
    if (!h) return false;
    // A stand-in is one of a kind: other folders get shadows of it, never copies.
    if (!program) addStyle(h, VELL_STYLE_NOCOPY);
    return true;
}

} // namespace

std::vector<std::string> createStandardObjects() {
    std::vector<std::string> made;
    for (const Standard& s : kStandard) {
        if (present(s.id)) continue;
        bool ok = s.kind == Kind::Folder ? makeFolder(s) : makeProgram(s);
        if (ok) made.emplace_back(s.id);
    }
    return made;
}

bool furnishDesktop() {
    // Once per profile: a desktop the user has arranged (shadows deleted included) stays so.
    char done[8] = "";
    VellPrfQueryString(VELL_APP_SETTINGS, kFurnishedKey, "", done, sizeof done);
    VellDesktop* desktop = VellQueryDesktop();
    if (*done || !desktop) return false;
    for (const char* id : {VELL_ID_SYSTEM, VELL_ID_GAMES, VELL_ID_INFORMATION, VELL_ID_TEMPLATES, VELL_ID_SHREDDER,
                           VELL_ID_DRIVES})
        if (VellObject* o = VellQueryObjectById(id)) o->vellCreateShadow(desktop, FALSE);
    return VellPrfWriteString(VELL_APP_SETTINGS, kFurnishedKey, "YES");
}

} // namespace vell::shell

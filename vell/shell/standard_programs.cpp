// Finding the installed programs behind the standard program ids. Everything is looked up on PATH
// at the moment of the call; nothing is started.
#include "vell/shell/standard_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/objects/standard_ids.h"

namespace vell::shell {

namespace {

bool isExecutableFile(const std::string& path) {
    // stat follows links, so a link to an executable counts. The S_ISREG test keeps out
    // directories, whose execute bit only means that they may be searched.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The order of names is the order of preference: an earlier name wins wherever on PATH it sits,
// even when a later name is in an earlier directory.
std::string firstFound(std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::string p = findExecutable(n); !p.empty()) return p;
    return {};
}

std::string baseName(const std::string& path) {
    // Without a '/' find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes back
    // whole.
    return path.substr(path.find_last_of('/') + 1);
}

// The terminal's own name: x-terminal-emulator is Debian's alternatives link to the real one.
std::string terminalName(const std::string& path) {
    std::string name = baseName(path);
    if (name == "x-terminal-emulator") {
        char real[PATH_MAX];
        // The link is followed to its end. If that fails, the name stays x-terminal-emulator and
        // matches none of the names the callers compare with.
        if (::realpath(path.c_str(), real)) name = baseName(real);
    }
    // "gnome-terminal.wrapper" becomes "gnome-terminal", the spelling that runInTerminal and
    // fullScreenFlag compare with.
    if (auto dot = name.find(".wrapper"); dot != std::string::npos) name.resize(dot);
    return name;
}

std::string findTerminal() {
    return firstFound({"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal",
                       "lxterminal", "xterm", "uxterm", "urxvt", "alacritty", "kitty"});
}

// The parameters that make the terminal run a command (Debian's x-terminal-emulator always takes -e).
std::string runInTerminal(const std::string& terminal, const std::string& command) {
    // The link is deliberately not resolved here: called by that name the terminal takes -e, even
    // where it leads to one that has its own syntax below.
    std::string name = baseName(terminal) == "x-terminal-emulator" ? "xterm" : terminalName(terminal);
    if (name == "gnome-terminal") return "-- " + command;
    if (name == "kitty") return command;
    return "-e " + command;
}

std::string fullScreenFlag(const std::string& terminal) {
    static const struct {
        const char* name;
        const char* flag;
    } flags[] = {
        {"xterm", "-fullscreen"},           {"uxterm", "-fullscreen"},   {"gnome-terminal", "--full-screen"},
        {"mate-terminal", "--full-screen"}, {"konsole", "--fullscreen"}, {"xfce4-terminal", "--fullscreen"},
        {"kitty", "--start-as=fullscreen"}};
    // Unlike runInTerminal, this looks through the x-terminal-emulator link, because the flag
    // depends on the real terminal. One that is not in the table, such as alacritty, gets an empty
    // string and opens without a flag.
    std::string name = terminalName(terminal);
    for (auto& f : flags)
        if (name == f.name) return f.flag;
    return {};
}

// Editors with windows of their own; any other editor runs inside a terminal.
bool isWindowedEditor(const std::string& path) {
    static const char* windowed[] = {"gnome-text-editor", "gedit", "kate",  "kwrite",
                                     "mousepad",          "xed",   "pluma", "featherpad",
                                     "leafpad",           "geany", "code",  "gvim"};
    // The whole file name must match: /usr/bin/gvim counts as windowed, while /usr/bin/vim goes to
    // a terminal.
    std::string name = baseName(path);
    for (const char* w : windowed)
        if (name == w) return true;
    return false;
}

// Tries VISUAL, then EDITOR, then the windowed editors, then those that need a terminal. The
// terminal is looked up once, up front, since each of these steps may need it.
std::optional<ProgramChoice> editor() {
    std::string terminal = findTerminal();
    auto choose = [&](const std::string& path) -> std::optional<ProgramChoice> {
        if (path.empty()) return std::nullopt;
        if (isWindowedEditor(path)) return ProgramChoice{path, ""};
        // An editor that needs a terminal is no choice without one, so the search goes on to the
        // next candidate.
        if (terminal.empty()) return std::nullopt;
        // The terminal becomes the program and the editor its parameter: with /usr/bin/xterm and
        // /usr/bin/nano, params is "-e /usr/bin/nano".
        return ProgramChoice{terminal, runInTerminal(terminal, path)};
    };
    for (const char* var : {"VISUAL", "EDITOR"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string word(v, std::strcspn(v, " \t")); // "emacs -nw": the program is the first word
        // The other words of the variable are dropped. A value that starts with a blank gives an
        // empty word, for which findExecutable returns "", and the loop moves on.
        if (auto c = choose(findExecutable(word))) return c;
    }
    if (auto c = choose(firstFound({"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "xed",
                                    "pluma", "featherpad", "leafpad", "geany"})))
        return c;
    return choose(firstFound({"nano", "vim", "vi", "emacs"}));
}

std::optional<ProgramChoice> single(std::initializer_list<const char*> names) {
    std::string p = firstFound(names);
    if (p.empty()) return std::nullopt;
    return ProgramChoice{p, ""};
}

} // namespace

std::string findExecutable(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    // The fallback list serves only an unset PATH. A PATH that is set but empty yields one empty
    // entry, which is skipped, so nothing is found.
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // After the last entry start is one past the size, which ends the loop. For "/a:/b" (size 5)
    // start takes the values 0, 3 and 6. The <= also lets through the empty entry after a trailing
    // colon, which the test for '/' then drops.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') // relative PATH entries depend on the shell's working folder
            if (std::string p = dir + "/" + name; isExecutableFile(p)) return p;
        start = end + 1;
    }
    return {};
}

// None also tells makeProgram what to do: it skips an id of Kind::Program, which a later
// createStandardObjects call tries again, and makes a placeholder for the other kinds.
std::optional<ProgramChoice> findStandardProgram(const std::string& id) {
    if (id == VELL_ID_EDITOR) return editor();
    if (id == VELL_ID_FIND_FILES)
        return single({"catfish", "fsearch", "kfind", "gnome-search-tool", "searchmonkey"});
    if (id == VELL_ID_TERMINAL) {
        std::string t = findTerminal();
        if (t.empty()) return std::nullopt;
        return ProgramChoice{t, ""};
    }
    if (id == VELL_ID_CONSOLE) {
        std::string t = findTerminal();
        if (t.empty()) return std::nullopt;
        return ProgramChoice{t, fullScreenFlag(t)};
    }
    if (id == VELL_ID_COMMAND_REFERENCE) {
        // Yelp shows the manual page in a window of its own, so this choice needs neither a
        // terminal nor man.
        if (std::string yelp = findExecutable("yelp"); !yelp.empty()) return ProgramChoice{yelp, "man:intro"};
        std::string t = findTerminal(), man = findExecutable("man");
        if (t.empty() || man.empty()) return std::nullopt;
        // With xterm and /usr/bin/man the parameters are "-e /usr/bin/man intro".
        return ProgramChoice{t, runInTerminal(t, man + " intro")};
    }
    if (id == VELL_ID_ICON_EDITOR)
        return single({"gimp", "kolourpaint", "pinta", "mtpaint", "grafx2", "krita"});
    if (id == VELL_ID_SOLITAIRE) return single({"sol", "kpat", "pysolfc", "gnome-mines"});
    if (id == VELL_ID_REVERSI) return single({"iagno", "kreversi"});
    if (id == VELL_ID_CHESS) return single({"gnome-chess", "xboard", "knights", "pychess"});
    if (id == VELL_ID_SYSTEM_SETTINGS)
        return single({"gnome-control-center", "systemsettings", "xfce4-settings-manager", "lxqt-config",
                       "mate-control-center"});
    if (id == VELL_ID_HELP_INDEX) return single({"yelp", "khelpcenter"});
    return std::nullopt;
}

} // namespace vell::shell

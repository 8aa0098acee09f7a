// Abstract objects: programs and shadows. Their own settings are saved state under their class key.
#include <cstring>
#include <sstream>
#include <vector>

#include "vell/objects/internal.h"
#include "vell/objects/views.h"
#include "vell/objects/start.h"

using namespace vellmodel;

namespace {
// Saved settings are found by class key plus number, so KEY_EXE and KEY_LINK may both be 1. Save
// and restore must use the same pair, and changing one cuts off settings stored before.
constexpr const char* PROGRAM_KEY = "VellProgram";
constexpr ULONG KEY_EXE = 1, KEY_PARAMS = 2;
constexpr const char* SHADOW_KEY = "VellShadow";
constexpr ULONG KEY_LINK = 1;

// Asks for the size with a null buffer, then reads into a zero-filled buffer one byte larger, so
// the text is ended even if the stored bytes are not. A missing or empty value gives an empty
// string.
std::string restoreString(VellObject* o, const char* classKey, ULONG key) {
    ULONG size = 0;
    if (!o->vellRestoreString(classKey, key, nullptr, &size) || !size) return {};
    std::vector<char> buf(size + 1);
    size = ULONG(buf.size());
    if (!o->vellRestoreString(classKey, key, buf.data(), &size)) return {};
    return buf.data();
}

// Splits parameters at blanks; double quotes group, as a command line would, but nothing else of a
// shell applies: no variables, no globbing, no command substitution.
std::vector<std::string> splitArgs(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    // any records that an argument has begun even if it has no characters: a "" b gives three
    // arguments, the middle one empty, while a run of blanks adds none.
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    // The last argument has no blank after it to push it. An unclosed quote also ends here, with
    // the rest of the text as one argument.
    if (any) out.push_back(cur);
    return out;
}
} // namespace

VellAbstract::VellAbstract(M_VellObject* classObject) : VellObject(classObject) {
    I(this).kind = ObjectKind::Abstract;
}

// mu guards both strings. The query methods return copies made under it, so callers hold no
// reference into this state.
struct VellProgram::Program {
    std::mutex mu;
    std::string exe, params;
};

VellProgram::VellProgram(M_VellObject* classObject) : VellAbstract(classObject), program_(new Program) {}
VellProgram::~VellProgram() { delete program_; }

std::string VellProgram::vellQueryExecutable() const {
    std::lock_guard lk(program_->mu);
    return program_->exe;
}
std::string VellProgram::vellQueryParameters() const {
    std::lock_guard lk(program_->mu);
    return program_->params;
}

// Changes only the keys present in the string. An empty EXENAME keeps the current program, but an
// empty PARAMETERS clears the parameters, hence the test of hasParams instead of the text.
BOOL VellProgram::vellSetup(const char* setupString) {
    std::vector<char> buf(4096);
    bool changed = false;
    std::string exe, params;
    if (VellScanSetupString(setupString, "EXENAME", buf.data(), ULONG(buf.size()))) {
        exe = buf.data();
        changed = true;
    }
    bool hasParams = VellScanSetupString(setupString, "PARAMETERS", buf.data(), ULONG(buf.size()));
    if (hasParams) {
        params = buf.data();
        changed = true;
    }
    if (changed) {
        // The lock ends with this block, before the base class and the save are called:
        // vellSaveState takes the same non-recursive mutex through the query methods.
        std::lock_guard lk(program_->mu);
        if (!exe.empty()) program_->exe = exe;
        if (hasParams) program_->params = params;
    }
    BOOL rc = VellAbstract::vellSetup(setupString);
    if (changed) vellSaveDeferred();
    return rc || changed;
}

BOOL VellProgram::vellSaveState() {
    std::string exe = vellQueryExecutable(), params = vellQueryParameters();
    vellSaveString(PROGRAM_KEY, KEY_EXE, exe.c_str());
    vellSaveString(PROGRAM_KEY, KEY_PARAMS, params.c_str());
    return VellAbstract::vellSaveState();
}

BOOL VellProgram::vellRestoreState(ULONG reserved) {
    BOOL rc = VellAbstract::vellRestoreState(reserved);
    std::lock_guard lk(program_->mu);
    // A value that was not saved comes back empty and replaces what the object held.
    program_->exe = restoreString(this, PROGRAM_KEY, KEY_EXE);
    program_->params = restoreString(this, PROGRAM_KEY, KEY_PARAMS);
    return rc;
}

HWND VellProgram::vellOpen(HWND container, ULONG view, MPARAM param) {
    // The default is resolved first, so an object whose default view is VELL_OPEN_RUNNING starts
    // its program below.
    if (view == VELL_OPEN_DEFAULT) view = vellQueryDefaultView();
    if (view != VELL_OPEN_RUNNING) return VellAbstract::vellOpen(container, view, param);
    std::string exe = vellQueryExecutable();
    if (exe.empty()) return 0;
    std::vector<std::string> args;
    // A .desktop file is started by the desktop's launcher; anything else directly, without a shell.
    if (exe.size() > 8 && exe.compare(exe.size() - 8, 8, ".desktop") == 0) {
        args = {"gio", "launch", exe};
    } else {
        args = {exe};
    }
    // Only the parameters are split; exe stays one argument, so a path with blanks works. For
    // x.desktop and parameters a b the list is gio, launch, x.desktop, a, b.
    for (auto& a : splitArgs(vellQueryParameters())) args.push_back(a);
    vellproc::startDetached(args);
    return 0; // the program has windows of its own, none of ours
}

ULONG VellProgram::vellQueryDefaultView() { return VellAbstract::vellQueryDefaultView(); }

VellShadow::VellShadow(M_VellObject* classObject) : VellAbstract(classObject) {}
VellShadow::~VellShadow() = default;

BOOL VellShadow::vellSaveState() {
    // The link is stored as a handle, not a pointer, so it can be resolved again after a restart;
    // 0 means no original.
    vellSaveLong(SHADOW_KEY, KEY_LINK, original_);
    return VellAbstract::vellSaveState();
}

BOOL VellShadow::vellRestoreState(ULONG reserved) {
    BOOL rc = VellAbstract::vellRestoreState(reserved);
    ULONG h = 0;
    if (vellRestoreLong(SHADOW_KEY, KEY_LINK, &h)) original_ = h;
    return rc;
}

// Opens the original with the same container, view and parameter, so the window returned is the
// original's. Without an original the result is 0.
HWND VellShadow::vellOpen(HWND container, ULONG view, MPARAM param) {
    VellObject* o = vellQueryShadowedObject();
    return o ? o->vellOpen(container, view, param) : 0;
}

ULONG VellShadow::vellQueryStyle() { return VellAbstract::vellQueryStyle() | VELL_STYLE_NOSHADOW; }

// The handle is resolved at each call and no pointer is kept, so callers must be ready for null.
VellObject* VellShadow::vellQueryShadowedObject() { return original_ ? wake(original_) : nullptr; }
HOBJECT VellShadow::vellQueryShadowedHandle() const { return original_; }

BOOL VellShadow::vellSetLinkToObject(VellObject* original) {
    // A shadow of itself would make vellOpen call itself without end.
    if (!original || original == this) return FALSE;
    original_ = original->vellQueryHandle();
    if (!original_) return FALSE;
    // Saved at once, not deferred, and the outcome is what the caller gets. The folder's views are
    // told either way, since the link in memory has changed.
    BOOL saved = vellSaveImmediate();
    // Views leave a shadow out until it has its original (its icon is the original's).
    if (VellFolder* f = vellQueryFolder()) folderChanged(f, FOLDER_CONTENTS);
    return saved;
}

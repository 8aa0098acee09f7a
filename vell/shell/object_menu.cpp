// The object pop-up menu. The menu is built from what applies to every object it is for (items
// that do not apply are left out), the classes trim it (vellFilterPopupMenu) and add to it
// (vellModifyPopupMenu); the choice comes back to the frame as a command, and what the menu was
// built for is kept with the frame until the next menu.
#include "vell/shell/object_menu.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "host/objects/model.h"
#include "host/shell/views.h"
#include "host/sys/profile.h"
#include "host/ws/frame.h"
#include "host/ws/help.h"
#include "host/ws/menu.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/shell/folder_view.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {

// Copy and Move offer the open folder views as targets (the desktop first): items from here on.
constexpr USHORT kCopyTo = 0x7300, kMoveTo = 0x7400, kTargetsMax = 0xFF;
// View settings of the background menu.
enum : USHORT {
    kViewMenu = 0x7500,
    kViewIcon = 0x7501,
    kViewName = 0x7502,
    kViewText = 0x7503,
    kViewFlowed = 0x7504,
    kViewMini = 0x7505,
};
// Window submenu: one item per open view of the object.
constexpr USHORT kWindowItem = 0x7600;
// Create new submenu: one item per kind of object the background's folder can make.
constexpr USHORT kCreateNew = 0x7700, kCreatableMax = 0xFF;

// Something the background's Create new makes: an object of a class under a name, or a copy of a
// template (an object of template style, or a file of the templates folder).
struct Creatable {
    std::string text;      // the menu item
    std::string className; // a new object of this class, named name
    std::string name;
    HOBJECT templ = 0;     // else a new object from this template
    std::string file;      // else a copy of this file of the templates folder
};

struct MenuState {
    HWND menu = 0;
    HWND client = 0;
    std::vector<HOBJECT> objects; // what the menu is for; empty: the view's object (background)
    HOBJECT owner = 0;            // the view's object
    std::vector<HOBJECT> targets; // Copy/Move targets in item order
    std::vector<HWND> windows;    // Window submenu in item order
    std::vector<Creatable> creatable; // Create new submenu in item order
};

std::mutex g_mu;
std::map<HWND, MenuState> g_menus; // by frame

void add(HWND menu, USHORT id, const char* text, HWND submenu = 0, USHORT attr = 0) {
    VellMenuItem it{};
    it.position = VMIT_END;
    it.style = submenu ? USHORT(VMIS_TEXT | VMIS_SUBMENU) : USHORT(VMIS_TEXT);
    it.attribute = attr;
    it.id = id;
    it.submenu = submenu;
    VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&it), MPARAM(text));
}
void separator(HWND menu) {
    VellMenuItem it{};
    it.position = VMIT_END;
    it.style = VMIS_SEPARATOR;
    it.id = 0xFFFF;
    VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&it), 0);
}
HWND submenu(HWND parent, USHORT id) {
    return VellCreateWindow(HWND_OBJECT, VC_MENU, nullptr, 0, 0, 0, 0, 0, parent, id, nullptr);
}

struct ViewName {
    ULONG view;
    const char* text;
};
// The views an object offers in its Open submenu (the default first).
std::vector<ViewName> viewsOf(VellObject* o) {
    std::vector<ViewName> v;
    if (dynamic_cast<VellFolder*>(o)) v.push_back({VELL_OPEN_CONTENTS, "~Icon view"});
    else if (dynamic_cast<VellDataFile*>(o) || dynamic_cast<VellProgram*>(o)) v.push_back({VELL_OPEN_RUNNING, "~Program"});
    if (auto* s = dynamic_cast<VellShadow*>(o))
        if (VellObject* t = s->vellQueryShadowedObject()) return viewsOf(t);
    v.push_back({VELL_OPEN_SETTINGS, "~Settings"});
    return v;
}

std::string titleOf(HOBJECT h) {
    VellObject* o = VellQueryObject(h);
    return o ? o->vellQueryTitle() : std::string();
}

// Folders the selection can be copied or moved to: the desktop and every folder with an open view.
std::vector<HOBJECT> targetFolders() {
    std::vector<HOBJECT> out;
    if (VellDesktop* d = VellQueryDesktop()) out.push_back(d->vellQueryHandle());
    for (VellFolder* f : openFolderViews()) {
        HOBJECT h = f->vellQueryHandle();
        if (h && std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
    }
    if (out.size() > kTargetsMax) out.resize(kTargetsMax);
    return out;
}

void buildForObjects(HWND menu, const std::vector<VellObject*>& objs, ULONG flags, MenuState& st) {
    VellObject* first = objs.front();
    if (flags & VELL_MENU_OPEN) {
        HWND open = submenu(menu, VELL_MI_OPEN);
        for (auto& v : viewsOf(first)) add(open, VellOpenItemId(v.view), v.text);
        add(menu, VELL_MI_OPEN, "~Open", open);
    }
    if (flags & VELL_MENU_CREATEANOTHER) add(menu, VELL_MI_CREATEANOTHER, "Create ~another");
    if (flags & (VELL_MENU_COPY | VELL_MENU_MOVE)) st.targets = targetFolders();
    if (flags & VELL_MENU_COPY) {
        HWND to = submenu(menu, VELL_MI_COPY);
        for (size_t i = 0; i < st.targets.size(); ++i) add(to, USHORT(kCopyTo + i), titleOf(st.targets[i]).c_str());
        add(menu, VELL_MI_COPY, "~Copy to", to);
    }
    if (flags & VELL_MENU_MOVE) {
        HWND to = submenu(menu, VELL_MI_MOVE);
        for (size_t i = 0; i < st.targets.size(); ++i) add(to, USHORT(kMoveTo + i), titleOf(st.targets[i]).c_str());
        add(menu, VELL_MI_MOVE, "~Move to", to);
    }
    if (flags & VELL_MENU_SHADOW) add(menu, VELL_MI_CREATESHADOW, "Create ~shadow");
    if (flags & VELL_MENU_DELETE) add(menu, VELL_MI_DELETE, "~Delete");
}

// What a folder's Create new offers: a folder and a text file, an object of every registered
// class whose objects are folders on disk (a class library's folder, once installed), then the
// templates: objects of template style and the files of the user's templates folder.
std::vector<Creatable> creatables() {
    std::vector<Creatable> out{{"Folder", "VellFolder", "New folder"}, {"Text file", "VellDataFile", "New text file.txt"}};
    ULONG size = 0;
    VellEnumClasses(nullptr, &size);
    std::vector<char> buffer(size);
    if (size && VellEnumClasses(buffer.data(), &size))
        for (auto* e = reinterpret_cast<VellClassListEntry*>(buffer.data()); e; e = e->next) {
            M_VellObject* cls = VellFindClass(e->className);
            if (!cls || !dynamic_cast<M_VellFolder*>(cls)) continue;
            ULONG style = cls->vellclsQueryStyle();
            if (style & VELL_CLSSTYLE_ABSTRACT) continue;
            const char* title = cls->vellclsQueryTitle();
            std::string text = title && *title ? title : e->className;
            out.push_back({text, e->className, text});
        }
    ULONG namesSize = 0;
    if (VellPrfQuerySize(VELL_APP_TEMPLATES, nullptr, &namesSize) && namesSize) {
        std::vector<char> names(namesSize);
        if (VellPrfQueryNames(VELL_APP_TEMPLATES, names.data(), &namesSize))
            for (const char* key = names.data(); key < names.data() + namesSize && *key; key += std::strlen(key) + 1) {
                HOBJECT h = 0;
                ULONG hs = sizeof h;
                VellObject* t = VellPrfQueryData(VELL_APP_TEMPLATES, key, &h, &hs) ? VellQueryObject(h) : nullptr;
                if (t && (t->vellQueryStyle() & VELL_STYLE_TEMPLATE)) out.push_back({t->vellQueryTitle(), "", "", h});
            }
    }
    if (auto* templates = dynamic_cast<VellFileSystem*>(VellQueryObjectById("<VELL_TEMPLATES>"))) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(templates->vellQueryPath(), ec))
            if (entry.is_regular_file(ec) && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) out.push_back({f.stem().string(), "", "", 0, f.string()});
    }
    if (out.size() > kCreatableMax) out.resize(kCreatableMax);
    return out;
}

// A free name in dir for name, the number before the extension ("New text file (2).txt").
std::string freshName(const std::string& dir, const std::string& name) {
    size_t dot = name.find_last_of('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    std::string candidate = name;
    for (int i = 2; i < 10000 && std::filesystem::symlink_status(dir + "/" + candidate).type() !=
                                     std::filesystem::file_type::not_found; ++i)
        candidate = stem + " (" + std::to_string(i) + ")" + ext;
    return candidate;
}

// Makes what the item offers in the folder; the new object, or NULL.
VellObject* createNew(const Creatable& c, VellFolder* in) {
    if (c.templ) {
        VellObject* t = VellQueryObject(c.templ);
        return t ? t->vellCreateFromTemplate(in, FALSE) : nullptr;
    }
    if (!c.file.empty()) {
        VellObject* f = VellQueryObjectById(c.file.c_str());
        return f ? f->vellCopy(in, FALSE) : nullptr;
    }
    std::string dir = in->vellQueryPath();
    HOBJECT h = VellCreateObject(c.className.c_str(), freshName(dir, c.name).c_str(), "", dir.c_str(),
                                 VELL_CO_FAILIFEXISTS);
    return h ? VellQueryObject(h) : nullptr;
}

void buildForBackground(HWND frame, HWND menu, VellObject* owner, ULONG flags, MenuState& st) {
    if ((flags & VELL_MENU_CREATENEW) && dynamic_cast<VellFolder*>(owner)) {
        st.creatable = creatables();
        HWND create = submenu(menu, VELL_MI_CREATENEW);
        for (size_t i = 0; i < st.creatable.size(); ++i)
            add(create, USHORT(kCreateNew + i), st.creatable[i].text.c_str());
        add(menu, VELL_MI_CREATENEW, "Create ~new", create);
    }
    if (flags & VELL_MENU_OPEN) {
        HWND open = submenu(menu, VELL_MI_OPEN);
        for (auto& v : viewsOf(owner)) add(open, VellOpenItemId(v.view), v.text);
        add(menu, VELL_MI_OPEN, "~Open", open);
    }
    if (flags & VELL_MENU_VIEWITEMS) {
        add(menu, VELL_MI_REFRESH, "~Refresh now");
        HWND sel = submenu(menu, VELL_MI_SELECT);
        add(sel, VELL_MI_SELECTALL, "Select ~all");
        add(sel, VELL_MI_DESELECTALL, "Dese~lect all");
        add(menu, VELL_MI_SELECT, "~Select", sel);
        HWND sort = submenu(menu, VELL_MI_SORT);
        add(sort, VELL_MI_SORTNAME, "By ~name");
        add(sort, VELL_MI_SORTTYPE, "By ~type");
        add(menu, VELL_MI_SORT, "S~ort", sort);
        add(menu, VELL_MI_ARRANGE, "~Arrange");
        if (auto* f = dynamic_cast<VellFolder*>(owner)) {
            ULONG a = f->vellQueryFldrAttr(VELL_OPEN_CONTENTS);
            if (!(a & (VCV_ICON | VCV_NAME | VCV_TEXT))) a |= VCV_ICON;
            HWND view = submenu(menu, kViewMenu);
            add(view, kViewIcon, "~Icons", 0, (a & VCV_ICON) ? VMIA_CHECKED : 0);
            add(view, kViewName, "~Names", 0, (a & VCV_NAME) ? VMIA_CHECKED : 0);
            add(view, kViewText, "~Text", 0, (a & VCV_TEXT) ? VMIA_CHECKED : 0);
            separator(view);
            add(view, kViewFlowed, "~Flowed", 0, (a & VCV_FLOW) ? VMIA_CHECKED : 0);
            add(view, kViewMini, "~Mini icons", 0, (a & VCV_MINI) ? VMIA_CHECKED : 0);
            add(menu, kViewMenu, "~View", view);
        }
    }
    if (flags & VELL_MENU_WINDOW) {
        HWND win = submenu(menu, VELL_MI_WINDOW);
        for (HWND w : viewsOfObject(owner)) {
            char text[256] = "";
            VellQueryWindowText(w, sizeof text, text);
            add(win, USHORT(kWindowItem + st.windows.size()), text);
            st.windows.push_back(w);
        }
        // Views hidden by their minimise button are found again here.
        if (!st.windows.empty()) separator(win);
        add(win, VELL_MI_WINDOWLIST, "Window ~list");
        add(menu, VELL_MI_WINDOW, "~Window", win);
        add(menu, VELL_MI_CLOSE, "~Close");
    }
    (void)frame;
}

// What applies to all the objects: the flags of the items every one of them allows.
ULONG flagsFor(const std::vector<VellObject*>& objs) {
    ULONG flags = VELL_MENU_OPEN | VELL_MENU_COPY | VELL_MENU_MOVE | VELL_MENU_SHADOW | VELL_MENU_DELETE |
                  VELL_MENU_CREATEANOTHER | VELL_MENU_HELP;
    for (VellObject* o : objs) {
        ULONG style = o->vellQueryStyle();
        if (style & VELL_STYLE_NOCOPY) flags &= ~VELL_MENU_COPY;
        if (style & VELL_STYLE_NOMOVE) flags &= ~VELL_MENU_MOVE;
        if (style & VELL_STYLE_NOSHADOW) flags &= ~VELL_MENU_SHADOW;
        if (style & VELL_STYLE_NODELETE) flags &= ~VELL_MENU_DELETE;
        if (!(style & VELL_STYLE_TEMPLATE)) flags &= ~VELL_MENU_CREATEANOTHER;
    }
    if (objs.size() > 1) flags &= ~VELL_MENU_OPEN;
    return flags;
}

} // namespace

ULONG objectMenuFlags(const std::vector<VellObject*>& objects, HWND client) {
    ULONG flags = flagsFor(objects);
    for (VellObject* o : objects) flags = o->vellFilterPopupMenu(flags, client, objects.size() > 1);
    return flags;
}

bool deleteObjects(const std::vector<VellObject*>& objects) {
    // By handle, each looked up as its turn comes: deleting one object may take another with it.
    std::vector<HOBJECT> handles;
    for (VellObject* o : objects) handles.push_back(o->vellQueryHandle());
    bool all = true;
    for (HOBJECT h : handles)
        if (VellObject* o = VellQueryObject(h)) all = o->vellDelete() && all;
    return all;
}

HWND popUpObjectMenu(HWND frame, HWND client, VellRecordCore* record, const VellPoint* at) {
    VellObject* owner = VellQueryViewObject(frame);
    if (!owner) return 0;
    std::vector<VellObject*> objs = record ? selectedObjects(client, record) : std::vector<VellObject*>{};
    if (record && objs.empty()) return 0;
    forgetObjectMenu(frame);
    MenuState st;
    st.client = client;
    st.owner = owner->vellQueryHandle();
    for (VellObject* o : objs) st.objects.push_back(o->vellQueryHandle());

    HWND menu = VellCreateWindow(HWND_OBJECT, VC_MENU, nullptr, 0, 0, 0, 0, 0, frame, VELL_MENU_OBJECTPOPUP, nullptr);
    if (!menu) return 0;
    ULONG flags;
    if (!objs.empty()) {
        flags = objectMenuFlags(objs, client);
        buildForObjects(menu, objs, flags, st);
    } else {
        flags = VELL_MENU_OPEN | VELL_MENU_CREATENEW | VELL_MENU_VIEWITEMS | VELL_MENU_WINDOW | VELL_MENU_HELP;
        flags = owner->vellFilterPopupMenu(flags, client, FALSE);
        buildForBackground(frame, menu, owner, flags, st);
    }
    if (flags & VELL_MENU_HELP) {
        separator(menu);
        add(menu, VELL_MI_HELPINDEX, "Help ~index");
    }
    // The class adds its own items last, so it can place them among the host's.
    (objs.empty() ? owner : objs.front())->vellModifyPopupMenu(menu, client, 0);
    st.menu = menu;
    {
        std::lock_guard lk(g_mu);
        g_menus[frame] = st;
    }
    VellPoint pos{0, 0};
    if (at)
        pos = *at;
    else
        VellQueryPopupPos(menu, &pos);
    // Opened by a key of the frame's own: the keyboard starts on the first item.
    VellPopupMenu(HWND_DESKTOP, frame, menu, pos.x, pos.y, 0,
                  VPU_HCONSTRAIN | VPU_VCONSTRAIN | VPU_KEYBOARD | VPU_MOUSEBUTTON1 | VPU_MOUSEBUTTON2 |
                      (at ? VPU_SELECTITEM : 0));
    return menu;
}

void forgetObjectMenu(HWND frame) {
    HWND menu = 0;
    {
        std::lock_guard lk(g_mu);
        auto it = g_menus.find(frame);
        if (it == g_menus.end()) return;
        menu = it->second.menu;
        g_menus.erase(it);
    }
    if (menu && VellIsWindow(menu)) VellDestroyWindow(menu);
}

namespace {

LONG byName(const VellRecordCore* a, const VellRecordCore* b, void*) {
    return strcasecmp(a->pszIcon ? a->pszIcon : "", b->pszIcon ? b->pszIcon : "");
}
LONG byType(const VellRecordCore* a, const VellRecordCore* b, void*) {
    VellObject* x = VellQueryObject(VellQueryRecordObject(a));
    VellObject* y = VellQueryObject(VellQueryRecordObject(b));
    int c = strcmp(x ? x->vellGetClassName() : "", y ? y->vellGetClassName() : "");
    if (c) return c;
    const char* ea = a->pszIcon ? strrchr(a->pszIcon, '.') : nullptr;
    const char* eb = b->pszIcon ? strrchr(b->pszIcon, '.') : nullptr;
    c = strcasecmp(ea ? ea : "", eb ? eb : "");
    return c ? c : byName(a, b, nullptr);
}

void setViewAttr(VellFolder* f, USHORT id) {
    ULONG a = f->vellQueryFldrAttr(VELL_OPEN_CONTENTS);
    if (!(a & (VCV_ICON | VCV_NAME | VCV_TEXT))) a |= VCV_ICON;
    const ULONG kinds = VCV_ICON | VCV_NAME | VCV_TEXT;
    switch (id) {
    case kViewIcon: a = (a & ~kinds) | VCV_ICON; break;
    case kViewName: a = (a & ~kinds) | VCV_NAME; break;
    case kViewText: a = (a & ~kinds) | VCV_TEXT; break;
    case kViewFlowed: a ^= VCV_FLOW; break;
    case kViewMini: a ^= VCV_MINI; break;
    default: return;
    }
    f->vellSetFldrAttr(a, VELL_OPEN_CONTENTS);
}

} // namespace

void selectAll(HWND cnr, bool on) {
    for (auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
         r; r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
        VellSendMsg(cnr, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(on, VCRA_SELECTED));
}

bool objectMenuCommand(HWND frame, USHORT id) {
    MenuState st;
    {
        std::lock_guard lk(g_mu);
        auto it = g_menus.find(frame);
        if (it == g_menus.end()) return false;
        st = it->second;
    }
    std::vector<VellObject*> objs;
    for (HOBJECT h : st.objects)
        if (VellObject* o = VellQueryObject(h)) objs.push_back(o);
    VellObject* owner = VellQueryObject(st.owner);
    std::vector<VellObject*> subjects = st.objects.empty() ? std::vector<VellObject*>{owner} : objs;
    if (subjects.empty() || !subjects.front()) return false;

    if (id > 0x7000 && id < 0x7100) { // Open: a view
        for (VellObject* o : subjects) openObject(o, id - 0x7000);
        return true;
    }
    if (id >= kCopyTo && id < kCopyTo + st.targets.size()) {
        auto* to = dynamic_cast<VellFolder*>(VellQueryObject(st.targets[id - kCopyTo]));
        for (VellObject* o : objs) if (to) o->vellCopy(to, FALSE);
        return true;
    }
    if (id >= kMoveTo && id < kMoveTo + st.targets.size()) {
        auto* to = dynamic_cast<VellFolder*>(VellQueryObject(st.targets[id - kMoveTo]));
        for (VellObject* o : objs) if (to) o->vellMoveObject(to);
        return true;
    }
    if (id >= kCreateNew && id < kCreateNew + st.creatable.size()) {
        // Made in the folder, then named there by the user, as the desktops people know do it.
        auto* in = dynamic_cast<VellFolder*>(owner);
        VellObject* made = in ? createNew(st.creatable[id - kCreateNew], in) : nullptr;
        if (!made) {
            VellAlarm(VWA_WARNING);
            return true;
        }
        VellPostMsg(frame, VM_SHELL_EDITTITLE, MPARAM(made->vellQueryHandle()), 0);
        return true;
    }
    if (id >= kWindowItem && id < kWindowItem + st.windows.size()) {
        bringForward(st.windows[id - kWindowItem]);
        return true;
    }
    auto* folder = dynamic_cast<VellFolder*>(owner);
    switch (id) {
    case VELL_MI_CREATESHADOW:
        for (VellObject* o : objs) {
            VellFolder* in = o->vellQueryFolder();
            o->vellCreateShadow(in ? in : VellQueryDesktop(), FALSE);
        }
        return true;
    case VELL_MI_CREATEANOTHER:
        for (VellObject* o : objs) {
            VellFolder* in = o->vellQueryFolder();
            o->vellCreateFromTemplate(in ? in : VellQueryDesktop(), FALSE);
        }
        return true;
    case VELL_MI_DELETE:
        deleteObjects(objs);
        return true;
    case VELL_MI_REFRESH:
        if (folder) readFolderAgain(folder);
        return true;
    case VELL_MI_SELECTALL:
    case VELL_MI_DESELECTALL:
        selectAll(st.client, id == VELL_MI_SELECTALL);
        return true;
    case VELL_MI_SORTNAME:
    case VELL_MI_SORTTYPE:
        VellSendMsg(st.client, VCM_SORTRECORD, MPARAM(id == VELL_MI_SORTNAME ? &byName : &byType), 0);
        VellSendMsg(st.client, VCM_ARRANGE, 0, 0);
        return true;
    case VELL_MI_ARRANGE:
        VellSendMsg(st.client, VCM_ARRANGE, 0, 0);
        return true;
    case kViewIcon: case kViewName: case kViewText: case kViewFlowed: case kViewMini:
        if (folder) setViewAttr(folder, id);
        return true;
    case VELL_MI_CLOSE:
        VellPostMsg(frame, VM_CLOSE, 0, 0);
        return true;
    case VELL_MI_WINDOWLIST:
        VellOpenWindowList();
        return true;
    case VELL_MI_HELPINDEX:
        objectMenuHelp(frame, id);
        return true;
    default:
        break;
    }
    // Anything else is an item a class put there.
    for (VellObject* o : subjects)
        if (o->vellMenuItemSelected(frame, id)) return true;
    return false;
}

bool objectMenuHelp(HWND frame, USHORT id) {
    HOBJECT h = 0;
    {
        std::lock_guard lk(g_mu);
        auto it = g_menus.find(frame);
        if (it != g_menus.end()) h = it->second.objects.empty() ? it->second.owner : it->second.objects.front();
    }
    VellObject* o = VellQueryObject(h);
    if (o && id != VELL_MI_HELPINDEX && o->vellMenuItemHelpSelected(id)) return true;
    return VellShowHelpPanel(nullptr, VELL_HELP_LIBRARY, VELL_HELP_INDEX) == 0;
}

bool objectHelp(VellObject* o) {
    // A class library's own panel, or the host's for its classes; the index should neither show.
    ULONG panel = 0;
    char library[VELL_MAX_PATH] = "";
    if (o && o->vellQueryDefaultHelp(&panel, library) && VellShowHelpPanel(nullptr, library, panel) == 0) return true;
    return VellShowHelpPanel(nullptr, VELL_HELP_LIBRARY, VELL_HELP_INDEX) == 0;
}

bool helpCommand(HWND frame, USHORT id) {
    switch (id) {
    case VELL_MI_HELPINDEX: // from a menu bar's Help, where no object menu was raised
        return VellShowHelpPanel(nullptr, VELL_HELP_LIBRARY, VELL_HELP_INDEX) == 0;
    case VELL_MI_HELPUSING:
        return VellShowHelpPanel(nullptr, VELL_HELP_LIBRARY, VELL_HELP_USING) == 0;
    case VELL_MI_HELPKEYS:
        return VellShowHelpPanel(nullptr, VELL_HELP_LIBRARY, VELL_HELP_KEYS) == 0;
    case VELL_MI_HELPGENERAL:
        return objectHelp(VellQueryViewObject(frame)); // what the view shows
    default:
        return false;
    }
}

} // namespace vell::shell

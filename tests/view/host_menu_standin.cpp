/*
 * Lets tests see menus and menu commands without the real host. One half replaces the frame
 * class's window procedure and records each VM_COMMAND in a list shared by the whole process,
 * which grows until reset. The other half builds pop-up menus shaped like the host's, letting the
 * folder filter the flags first and modify the finished menu last. The remaining functions read a
 * menu back as texts, IDs or a submenu handle for comparison.
 */
#include "host_menu_standin.h"

#include "shell/ex_vantrel.h"

namespace vtest {
namespace {

// The frame procedure found by install; standIn hands it everything except commands.
VellWndProc g_original = nullptr;
std::vector<HostCommand> g_commands;

struct Entry {
    USHORT id;
    const char* text; // nullptr: separator
    std::vector<Entry> sub;
};

void insert(HWND menu, const Entry& e) {
    VellMenuItem item{VMIT_END, USHORT(e.text ? VMIS_TEXT : VMIS_SEPARATOR), 0, e.id, 0, 0};
    // The submenu is filled before its parent item is inserted, because the item carries the
    // submenu's handle. Recursion allows any depth.
    if (!e.sub.empty()) {
        HWND sub = VellCreateWindow(HWND_OBJECT, VC_MENU, "", 0, 0, 0, 0, 0, menu, e.id, nullptr);
        for (const Entry& s : e.sub) insert(sub, s);
        item.style |= VMIS_SUBMENU;
        item.submenu = sub;
    }
    VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&item), MPARAM(e.text));
}

constexpr ULONG MENU_COPY = 0x0002;

MRESULT standIn(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // A command is recorded and goes no further, so choosing an item has no other effect on the
    // frame.
    if (msg == VM_COMMAND) {
        g_commands.push_back({VellMpLoShort(mp1), mp2});
        return 0;
    }
    return VellCallProc(g_original, frame, msg, mp1, mp2);
}

} // namespace

void HostMenuStandIn::install() {
    // A new message queue registers the built-in classes again: put the stand-in back under them.
    VellClassInfo info{};
    VellQueryClassInfo(VC_FRAME, &info);
    // Without this check a second call would store standIn as its own original, and the next
    // message passed on would recurse without end.
    if (info.proc == &standIn) return;
    g_original = info.proc;
    // Style and window data size are kept, since the original procedure still runs on these
    // windows.
    VellRegisterClass(VC_FRAME, &standIn, info.classStyle, info.cbWindowData);
}

HWND HostMenuStandIn::buildMenu(ExVantrel* folder, HWND owner, HWND container, bool forObjects) {
    HWND menu = VellCreateWindow(HWND_OBJECT, VC_MENU, "", 0, 0, 0, 0, 0, owner, 0x8020, nullptr);
    std::vector<Entry> entries;
    // Menus for objects are complete as listed; neither of the folder's menu methods is called for
    // them.
    if (forObjects) {
        entries = {{0x7001, "~Open", {{0x7004, "~Program"}}},
                   {0x7101, "Create ~shadow..."},
                   {0x7102, "~Copy..."},
                   {0x7103, "~Move..."},
                   {0x7104, "~Delete..."},
                   {17933, nullptr},
                   {32787, "Help ~index"}};
        for (const Entry& e : entries) insert(menu, e);
        return menu;
    }
    // All sixteen low flags are offered, and what the folder clears is left out below: a result of
    // 0xFFFD lacks bit 0x0002, so there is no Copy.
    ULONG flags = folder->vellFilterPopupMenu(0xFFFF, owner, TRUE);
    // The two views get 0x7002 and 0x7003, distinct from their parent's 0x7001, so a lookup by ID
    // can tell them apart.
    entries = {{0x7001, "~Open", {{0x7001 + 1, "~Icon view"}, {0x7002 + 1, "~Settings"}}},
               {503, "Refresh ~now"},
               {4, "S~elect", {{0x7201, "Select ~all"}, {0x7202, "Dese~lect all"}}},
               {5, "~Sort", {{0x7211, "by ~name"}}},
               {309, "~Arrange"},
               {17933, nullptr}};
    if (flags & MENU_COPY) entries.push_back({0x7102, "~Copy..."});
    entries.push_back({0x7103, "~Move..."});
    entries.push_back({32809, "~Window", {{0x7301, "~Restore"}}});
    entries.push_back({32772, "~Close"});
    entries.push_back({17933, nullptr});
    entries.push_back({32787, "Help ~index"});
    for (const Entry& e : entries) insert(menu, e);
    // Runs after the last insertion so the folder can find and remove host items as well as add
    // its own.
    folder->vellModifyPopupMenu(menu, container, 0);
    return menu;
}

std::vector<HostCommand>& HostMenuStandIn::commands() { return g_commands; }
void HostMenuStandIn::reset() { g_commands.clear(); }

std::vector<std::string> menuTexts(HWND menu) {
    std::vector<std::string> out;
    ULONG n = ULONG(VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0));
    for (ULONG pos = 0; pos < n; ++pos) {
        USHORT id = USHORT(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, MPARAM(pos), 0));
        VellMenuItem item{};
        // Looked up by ID, not position. The separators built here share 17933, so whichever one
        // is found still reads as "-".
        VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(id, FALSE), MPARAM(&item));
        if (item.style & VMIS_SEPARATOR) {
            out.emplace_back("-");
            continue;
        }
        char text[128] = "";
        VellSendMsg(menu, VMM_QUERYITEMTEXT, VellMpFromShorts(id, sizeof text), MPARAM(text));
        // The suffix makes submenus visible in a comparison: "~Open" is listed as "~Open>".
        out.emplace_back(std::string(text) + ((item.style & VMIS_SUBMENU) ? ">" : ""));
    }
    return out;
}

std::vector<USHORT> menuIds(HWND menu) {
    std::vector<USHORT> out;
    ULONG n = ULONG(VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0));
    for (ULONG pos = 0; pos < n; ++pos) out.push_back(USHORT(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, MPARAM(pos), 0)));
    return out;
}

HWND submenuOf(HWND menu, USHORT id) {
    VellMenuItem item{};
    // TRUE extends the search into submenus. The result is 0 both for an ID not found and for an
    // item that has no submenu.
    if (!VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(id, TRUE), MPARAM(&item))) return 0;
    return (item.style & VMIS_SUBMENU) ? item.submenu : 0;
}

} // namespace vtest

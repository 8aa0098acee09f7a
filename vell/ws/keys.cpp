/*
 * Translates keys and modifiers between Qt and the host in both directions. Special keys share one
 * table that is searched from either side, while F1 to F12 are computed by their distance from F1.
 * Modifiers have one pair of functions for the VKC flags and one for the VKF flags; both know only
 * shift, control and alt, so others, such as Meta, are lost on the way.
 */
#include "vell/ws/keys.h"

#include <QChar>

#include "host/ws/messages.h"

namespace vell::ws {
namespace {

struct KeyPair {
    USHORT vkey;
    int qt;
};

// Both lookups stop at the first match, so a key listed twice on one side would always translate
// to its earlier row. Return and Enter are separate keys in Qt and stay separate here.
const KeyPair kKeys[] = {
    {VVK_BACKSPACE, Qt::Key_Backspace}, {VVK_TAB, Qt::Key_Tab},       {VVK_BACKTAB, Qt::Key_Backtab},
    {VVK_NEWLINE, Qt::Key_Return},      {VVK_ENTER, Qt::Key_Enter},   {VVK_ESC, Qt::Key_Escape},
    {VVK_SPACE, Qt::Key_Space},         {VVK_INSERT, Qt::Key_Insert}, {VVK_DELETE, Qt::Key_Delete},
    {VVK_HOME, Qt::Key_Home},           {VVK_END, Qt::Key_End},       {VVK_PAGEUP, Qt::Key_PageUp},
    {VVK_PAGEDOWN, Qt::Key_PageDown},   {VVK_LEFT, Qt::Key_Left},     {VVK_UP, Qt::Key_Up},
    {VVK_RIGHT, Qt::Key_Right},         {VVK_DOWN, Qt::Key_Down},     {VVK_SHIFT, Qt::Key_Shift},
    {VVK_CTRL, Qt::Key_Control},        {VVK_ALT, Qt::Key_Alt},       {VVK_MENU, Qt::Key_Menu},
};

} // namespace

USHORT vkeyFromQt(int key, Qt::KeyboardModifiers mods) {
    // Shift+Tab can come as Key_Backtab or as Key_Tab with shift. This test precedes the table,
    // which would turn the second form into a plain VVK_TAB.
    if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) return VVK_BACKTAB;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return USHORT(VVK_F1 + (key - Qt::Key_F1));
    for (const KeyPair& k : kKeys)
        if (k.qt == key) return k.vkey;
    // Letters and digits end here: they have no virtual key, and their character has to travel
    // separately.
    return VVK_NONE;
}

// The character counts only when vkey finds no match: no virtual key with 'a' gives 'A', which is
// Qt::Key_A.
int qtKeyFromVkey(USHORT vkey, USHORT ch) {
    if (vkey >= VVK_F1 && vkey <= VVK_F12) return Qt::Key_F1 + (vkey - VVK_F1);
    for (const KeyPair& k : kKeys)
        if (k.vkey == vkey) return k.qt;
    // A plain character: Qt names letter keys by their upper-case code.
    return ch ? int(QChar(ch).toUpper().unicode()) : int(Qt::Key_unknown);
}

ULONG vkcFromModifiers(Qt::KeyboardModifiers mods) {
    return (mods & Qt::ShiftModifier ? VKC_SHIFT : 0) | (mods & Qt::ControlModifier ? VKC_CTRL : 0) |
           (mods & Qt::AltModifier ? VKC_ALT : 0);
}

Qt::KeyboardModifiers modifiersFromVkc(ULONG vkc) {
    Qt::KeyboardModifiers m;
    if (vkc & VKC_SHIFT) m |= Qt::ShiftModifier;
    if (vkc & VKC_CTRL) m |= Qt::ControlModifier;
    if (vkc & VKC_ALT) m |= Qt::AltModifier;
    return m;
}

ULONG vkfFromModifiers(Qt::KeyboardModifiers mods) {
    return (mods & Qt::ShiftModifier ? VKF_SHIFT : 0) | (mods & Qt::ControlModifier ? VKF_CTRL : 0) |
           (mods & Qt::AltModifier ? VKF_ALT : 0);
}

Qt::KeyboardModifiers modifiersFromVkf(ULONG vkf) {
    Qt::KeyboardModifiers m;
    if (vkf & VKF_SHIFT) m |= Qt::ShiftModifier;
    if (vkf & VKF_CTRL) m |= Qt::ControlModifier;
    if (vkf & VKF_ALT) m |= Qt::AltModifier;
    return m;
}

} // namespace vell::ws

#pragma once
// Qt keys and modifiers to host virtual keys and VM_CHAR flags, and back.
#include <Qt>

#include "host/ws/types.h"

namespace vell::ws {

USHORT vkeyFromQt(int key, Qt::KeyboardModifiers mods);
int qtKeyFromVkey(USHORT vkey, USHORT ch);
ULONG vkcFromModifiers(Qt::KeyboardModifiers mods);
Qt::KeyboardModifiers modifiersFromVkc(ULONG vkc);
// The VKF_* flags of mouse messages.
ULONG vkfFromModifiers(Qt::KeyboardModifiers mods);
Qt::KeyboardModifiers modifiersFromVkf(ULONG vkf);

} // namespace vell::ws

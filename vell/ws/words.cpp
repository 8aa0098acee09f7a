// Window words: the user word, the id, the style, and the class's extra bytes.
#include <cstring>

#include "host/ws/window.h"
#include "vell/ws/table.h"

using namespace vell::ws;

namespace {

// The extra bytes [index, index + n) of the window, or null when out of range.
BYTE* wordAt(Window& w, LONG index, size_t n) {
    // The sign is tested before the cast, which would turn a negative index into a huge one. With
    // 8 extra bytes, a 4-byte value fits at index 0 to 4; at 5 it would end at 9 and is refused.
    if (index < 0 || size_t(index) + n > w.words.size()) {
        setWsError(VWSERR_BAD_PARAMETER);
        return nullptr;
    }
    return w.words.data() + index;
}

template <class T> T queryWord(HWND hwnd, LONG index) {
    return withWindow(hwnd, T(0), [&](Window& w) {
        T v = 0;
        if (index == VWW_USER) return T(uintptr_t(w.user));
        if (index == VWW_ID) return T(w.id);
        if (index == VWW_STYLE) return T(w.style);
        // Copied bytewise because an index need not be aligned for T.
        if (BYTE* p = wordAt(w, index, sizeof(T))) std::memcpy(&v, p, sizeof(T));
        return v;
    });
}

template <class T> BOOL setWord(HWND hwnd, LONG index, T value) {
    // Handled before withWindow because VellSetWindowBits enters the table itself. The full mask
    // replaces the whole style, so showing and enabling follow too; a USHORT value is widened with
    // zeros and clears the upper bits.
    if (index == VWW_STYLE) return VellSetWindowBits(hwnd, ULONG(value), 0xFFFFFFFFu);
    return withWindow(hwnd, BOOL(FALSE), [&](Window& w) -> BOOL {
        if (index == VWW_USER) {
            w.user = reinterpret_cast<void*>(uintptr_t(value));
            return TRUE;
        }
        if (index == VWW_ID) {
            w.id = ULONG(value);
            return TRUE;
        }
        BYTE* p = wordAt(w, index, sizeof(T));
        if (!p) return FALSE;
        std::memcpy(p, &value, sizeof(T));
        return TRUE;
    });
}

} // namespace

ULONG VellQueryWindowULong(HWND hwnd, LONG index) {
    return queryWord<ULONG>(hwnd, index);
}
BOOL VellSetWindowULong(HWND hwnd, LONG index, ULONG value) {
    return setWord<ULONG>(hwnd, index, value);
}
USHORT VellQueryWindowUShort(HWND hwnd, LONG index) {
    return queryWord<USHORT>(hwnd, index);
}
BOOL VellSetWindowUShort(HWND hwnd, LONG index, USHORT value) {
    return setWord<USHORT>(hwnd, index, value);
}
// Takes sizeof(uintptr_t) extra bytes, so the class must reserve 8 per pointer on a 64-bit build.
void* VellQueryWindowPtr(HWND hwnd, LONG index) {
    return reinterpret_cast<void*>(queryWord<uintptr_t>(hwnd, index));
}
// Stores the address only; the window code shown here does not free what it points to.
BOOL VellSetWindowPtr(HWND hwnd, LONG index, void* value) {
    return setWord<uintptr_t>(hwnd, index, uintptr_t(value));
}

#pragma once
// Basic types of the host interfaces. The class library and the installer see the host only through
// the headers in host/; none of them includes a Qt or SQLite header.
#include <cstddef>
#include <cstdint>

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef uint8_t BYTE;
typedef uint32_t BOOL;   // TRUE = 1, FALSE = 0
typedef uint32_t APIRET; // host result code; 0 = success (see host/errors.h)

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Messages carry a 32-bit number and two pointer-sized parameters; the result is pointer-sized.
typedef uintptr_t MPARAM;
typedef uintptr_t MRESULT;

typedef uint32_t HWND;    // window handle: index into the host's window table, 0 = none
typedef uint32_t HOBJECT; // persistent object handle, stable across restarts, 0 = none

typedef uint64_t VellTid; // thread identifier (unique in the process)
typedef uint32_t VellPid; // process identifier

// The two root windows: the desktop (parent of top-level windows) and the object window (parent of
// windows that are never shown).
constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;

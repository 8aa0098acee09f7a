#pragma once
// The window table: every window's record behind its 32-bit handle, and the class registry. One
// mutex guards both; no procedure is ever called while it is held. A handle is (generation << 16)
// | slot; a freed slot's generation moves on and slots are reused first-in first-out, so a number
// comes back only after the slot has been freed 65535 times.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/sys/module.h"
#include "host/ws/types.h"
#include "vell/ws/threads.h"

class QWidget;

namespace vell::ws {

struct FrameState {
    ULONG flags = 0;
    bool closeEnabled = true;
    HMODULE resources = nullptr;
    ULONG resId = 0;
    HPOINTER icon = 0;
    VellSwp restore{}; // the rectangle to return to from minimised or maximised
    bool hasRestore = false;
    // Placed from a stored rectangle: the peer brings the whole frame inside the work area once the
    // window manager has framed it (taken by the peer when it shows the frame).
    bool keepOnScreen = false;
};

struct Window {
    HWND h = 0;
    std::string className;
    VellWndProc proc = nullptr;
    HWND parent = 0, owner = 0;
    ULONG id = 0, style = 0;
    std::string text;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::vector<BYTE> words;
    void* user = nullptr;
    ThreadRef thread;           // null for the root windows: they answer on any thread
    std::vector<HWND> children; // z-order, top first
    std::map<ULONG, std::vector<BYTE>> presParams;
    std::unique_ptr<FrameState> frame; // set by the frame procedure's VM_CREATE
    bool destroying = false;
    bool updateDisabled = false;
    QWidget* peer = nullptr; // GUI thread only
};

struct ClassRec {
    std::string name;
    VellWndProc proc;
    ULONG style;
    ULONG cbWindowData;
};

std::mutex& tableMutex();
// Under tableMutex: the record of a live window, or null.
Window* findLocked(HWND h);
// Makes a record (under the lock) and returns its handle; 0 when the table is full.
HWND allocLocked(std::unique_ptr<Window> w);
// Frees the record (under the lock); its handle is invalid from now on.
void freeLocked(HWND h);
// Every window owned by the thread (under the lock).
std::vector<HWND> windowsOfLocked(const ThreadState* ts);
std::optional<ClassRec> findClass(const std::string& name);
void registerClass(const ClassRec& c);

// Records why the calling thread's call failed (VellQueryWsError).
void setWsError(APIRET err);

// Runs f on the record under the lock; returns its result, or def when the handle is invalid (and
// the calling thread's error says so).
template <class F, class R> R withWindow(HWND h, R def, F f) {
    std::lock_guard<std::mutex> lock(tableMutex());
    Window* w = findLocked(h);
    if (!w) {
        setWsError(VWSERR_INVALID_WINDOW);
        return def;
    }
    return f(*w);
}
// True when the calling thread may act on the window directly (its owner, or a root window).
bool isOwnerThread(HWND h);
// Runs f on the window's own thread and waits (at once when that is the calling thread). False when
// the handle is invalid or its thread is gone.
bool runOnOwner(HWND h, const std::function<void()>& f);
// Runs the window's procedure chain on the calling thread; 0 for an invalid handle.
MRESULT callChain(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2);
// The desktop's size follows the screen; queries of its rectangle refresh it (roots.cpp).
void refreshDesktopLocked(Window& desktop);
// The nearest ancestor-or-self whose parent is the desktop (0 when none).
HWND topLevelOf(HWND h);
// Screen position of the window's origin.
bool screenOrigin(HWND h, LONG& x, LONG& y);

} // namespace vell::ws

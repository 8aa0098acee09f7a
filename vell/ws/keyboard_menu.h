#pragma once
// A context-menu request from the keyboard, while a window answers it: where a pop-up menu asked for
// meanwhile belongs (VellQueryPopupPos). The pointer may be anywhere, far from what the user works on.
#include "host/ws/types.h"

namespace vell::ws {

// Lives on the stack of the thread for as long as the window handles the request. The innermost
// one counts: the window system names the window that got the key, a container then names its
// cursored record inside it.
class KeyboardMenuRequest {
public:
    // around: what has the keyboard, in window coordinates; NULL for the window as a whole.
    KeyboardMenuRequest(HWND window, const VellRect* around);
    ~KeyboardMenuRequest();
    KeyboardMenuRequest(const KeyboardMenuRequest&) = delete;
    KeyboardMenuRequest& operator=(const KeyboardMenuRequest&) = delete;

    // The request this thread is answering now, or NULL.
    static const KeyboardMenuRequest* current();
    // Where the pop-up goes against: a rectangle on the screen (empty for the window's corner).
    VellRect screenArea() const;

private:
    HWND window_;
    bool hasArea_;
    VellRect area_;
    KeyboardMenuRequest* outer_;
};

} // namespace vell::ws

#pragma once
// Real input on an X display, as a person's mouse and keyboard deliver it: pointer motion, buttons
// and keys go to the X server through the XTest extension, and from there through the window
// manager and Qt's own event path into the program, never as the project's own messages. Beside
// it, what a person sees of the display: the window manager's list of windows, their frames and
// properties, and the pixels on the screen.
//
// Every call returns once the X server has taken the event (XSync); what the program does with it
// is for the test to wait for (waitUntil), with a bound, never for a fixed time.
#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vtest {

// Modifier keys held around a click, a drag's drop or a key.
enum XMods : unsigned { kNoMods = 0, kShiftMod = 1, kCtrlMod = 2, kAltMod = 4 };

// A top-level window as the window manager lists it (_NET_CLIENT_LIST).
struct XTopLevel {
    unsigned long id = 0;
    std::string title;           // _NET_WM_NAME, else WM_NAME
    int x = 0, y = 0, cx = 0, cy = 0; // the client area on the screen
    // The window manager's frame around it (the client grown by _NET_FRAME_EXTENTS): where a person
    // sees the window, title bar and borders included.
    int frameX = 0, frameY = 0, frameCx = 0, frameCy = 0;
    bool viewable = false;
};

class XInput {
  public:
    explicit XInput(const std::string& display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    // The display opened and has the XTest extension.
    bool ready() const { return display_ != nullptr; }

    // --- The mouse -------------------------------------------------------------------------------
    void moveTo(int x, int y);
    void button(int number, bool down);
    // Moves there and clicks (button 1 unless told), with modifier keys held around the click.
    void click(int x, int y, int number = 1, unsigned mods = kNoMods);
    // Two clicks at one place, the second well inside any double-click time (Qt's default is
    // 400 ms, a desktop's setting rarely less than 200).
    void doubleClick(int x, int y);
    // Presses button 1 at (x0, y0), moves to (x1, y1) in steps as a hand does (the first steps past
    // any start-drag distance), holds mods once the drag is under way, and releases there.
    void drag(int x0, int y0, int x1, int y1, unsigned mods = kNoMods, int steps = 16);
    // The same in two halves, for a look at the screen while the button is still down: dragTo
    // leaves the button pressed (and the mods held) over (x1, y1); drop releases them.
    void dragTo(int x0, int y0, int x1, int y1, unsigned mods = kNoMods, int steps = 16);
    void drop();

    // --- The keyboard ----------------------------------------------------------------------------
    // Presses and releases a key (an X keysym, as <X11/keysymdef.h> numbers them) with mods held.
    void key(unsigned long keysym, unsigned mods = kNoMods);
    // Types text of printable ASCII characters.
    void type(const std::string& text);

    // --- What a person sees ----------------------------------------------------------------------
    std::vector<XTopLevel> windows();
    // The first top-level window whose title is title (or, with prefix, starts with it).
    bool findWindow(const std::string& title, XTopLevel* out, bool prefix = false);
    // The atoms' names of a window's property of type ATOM (_NET_WM_WINDOW_TYPE, _NET_WM_STATE).
    std::vector<std::string> atomProperty(unsigned long window, const char* property);
    // The window that has the keyboard focus.
    unsigned long focusWindow();
    // Whether the keyboard focus is in window or one of its descendants.
    bool hasFocus(unsigned long window);
    // The window manager's windows from the bottom of the stack to its top (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> stacking();
    // The screen as the X server holds it (what screenshot tools and screen sharing see).
    QImage grabScreen();

  private:
    void modifiers(unsigned mods, bool down);
    void settle(int ms);
    void* display_ = nullptr;
    std::vector<unsigned long> buttonsDown_;
    unsigned dragMods_ = 0;
    int lastX_ = 0, lastY_ = 0;
};

// Waits until pred holds, checking every 50 ms, up to ms (long enough on a loaded machine);
// whether it held.
template <class Pred>
bool waitUntil(Pred pred, int ms = 90000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace vtest

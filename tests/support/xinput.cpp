/*
 * Sends mouse and keyboard events to an X server through XTest, and reads window lists,
 * properties, focus and pixels back from it. The larger gestures are built from moveTo, button and
 * modifiers, which end in settle so that the server has taken the events before the next step.
 * Buttons pressed through button and modifiers held by a drag are remembered, so that drop or the
 * destructor can release them. A caller checks ready() first, because the other methods use the
 * display without testing it.
 */
#include "support/xinput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

namespace vtest {
namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// A pause between the events of one gesture, so that the program sees them as separate events in
// time as it would from a hand (far below any double-click time or drag threshold in time).
constexpr int kStepMs = 25;

std::string textProperty(Display* d, Window w, const char* name) {
    // True asks for an existing atom only: a name nobody has interned yet gives None, and then no
    // window can have the property.
    Atom prop = XInternAtom(d, name, True);
    if (prop == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes. Format 8 means the data is
    // bytes; other formats give an empty string.
    if (XGetWindowProperty(d, w, prop, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return out;
}

// Windows come and go while the test reads their properties (a program ends, a menu closes): an
// error about a window that is gone is an answer of "nothing", not a reason for Xlib's default
// handler to end the test process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

XInput::XInput(const std::string& display) {
    // The handler belongs to the whole process, not to this connection, and stays set after the
    // object goes.
    XSetErrorHandler(ignoreXError);
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        return;
    }
    // Set only once XTest is known to be there, so a non-null display_ means that both opening and
    // the extension succeeded.
    display_ = d;
}

XInput::~XInput() {
    if (!display_) return;
    // Nothing stays pressed for the next test on this display.
    for (unsigned long b : buttonsDown_) XTestFakeButtonEvent(dpy(display_), unsigned(b), False, CurrentTime);
    // With no drag under way dragMods_ is 0 and this sends nothing.
    modifiers(dragMods_, false);
    XSync(dpy(display_), False);
    XCloseDisplay(dpy(display_));
}

void XInput::settle(int ms) {
    // XSync waits until the server has processed the requests; without it they could sit in Xlib's
    // buffer during the sleep, and the pause would not separate the events.
    XSync(dpy(display_), False);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void XInput::moveTo(int x, int y) {
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(dpy(display_), -1, x, y, CurrentTime);
    lastX_ = x;
    lastY_ = y;
    settle(kStepMs);
}

void XInput::button(int number, bool down) {
    XTestFakeButtonEvent(dpy(display_), unsigned(number), down ? True : False, CurrentTime);
    if (down)
        buttonsDown_.push_back(unsigned(number));
    else
        buttonsDown_.erase(std::remove(buttonsDown_.begin(), buttonsDown_.end(), unsigned(number)), buttonsDown_.end());
    settle(kStepMs);
}

void XInput::modifiers(unsigned mods, bool down) {
    static const struct {
        unsigned mod;
        KeySym key;
    } keys[] = {{kCtrlMod, XK_Control_L}, {kShiftMod, XK_Shift_L}, {kAltMod, XK_Alt_L}};
    // Mods are bits, so kShiftMod | kCtrlMod (3) sends Control, then Shift, in table order for
    // both press and release. With kNoMods nothing is sent and there is no pause.
    for (const auto& k : keys)
        if (mods & k.mod) XTestFakeKeyEvent(dpy(display_), XKeysymToKeycode(dpy(display_), k.key), down, CurrentTime);
    if (mods) settle(kStepMs);
}

void XInput::click(int x, int y, int number, unsigned mods) {
    // The pointer moves before the modifiers go down, so they do not colour the motion; they come
    // up after the button, so press and release both carry them.
    moveTo(x, y);
    modifiers(mods, true);
    button(number, true);
    button(number, false);
    modifiers(mods, false);
}

void XInput::doubleClick(int x, int y) {
    moveTo(x, y);
    for (int i = 0; i < 2; ++i) {
        // Sends the events directly instead of through button(), whose pause after each press and
        // release would stretch the gesture. Nothing is left down, so buttonsDown_ needs no entry.
        XTestFakeButtonEvent(dpy(display_), 1, True, CurrentTime);
        XSync(dpy(display_), False);
        XTestFakeButtonEvent(dpy(display_), 1, False, CurrentTime);
        settle(40);
    }
}

void XInput::dragTo(int x0, int y0, int x1, int y1, unsigned mods, int steps) {
    moveTo(x0, y0);
    button(1, true);
    // At least 4 steps, so the loop always reaches step 2, where the modifiers go down. From x 0
    // to 160 in 16 steps the pointer is at 10, then 20, and only then are they pressed.
    steps = std::max(steps, 4);
    for (int i = 1; i <= steps; ++i) {
        // The first steps move a few pixels at a time, past the start-drag distance, as a hand does.
        int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
        moveTo(x, y);
        if (i == 2) {
            modifiers(mods, true);
            // Kept for drop(), or for the destructor when a test ends in mid-drag.
            dragMods_ = mods;
        }
    }
    // A last move on the spot: a drop target answers the position it last saw.
    moveTo(x1, y1 + 1);
    // Comes back from one pixel below, so that the release happens exactly on the target.
    moveTo(x1, y1);
}

void XInput::drop() {
    // The button goes up while the modifiers are still held, so the drop itself is seen with them.
    // Clearing dragMods_ afterwards keeps the destructor from releasing them again.
    button(1, false);
    modifiers(dragMods_, false);
    dragMods_ = 0;
}

void XInput::drag(int x0, int y0, int x1, int y1, unsigned mods, int steps) {
    dragTo(x0, y0, x1, y1, mods, steps);
    drop();
}

void XInput::key(unsigned long keysym, unsigned mods) {
    modifiers(mods, true);
    // XTest takes keycodes, which depend on the server's keyboard map, so the keysym is looked up
    // for each key.
    KeyCode code = XKeysymToKeycode(dpy(display_), keysym);
    XTestFakeKeyEvent(dpy(display_), code, True, CurrentTime);
    XTestFakeKeyEvent(dpy(display_), code, False, CurrentTime);
    settle(kStepMs);
    modifiers(mods, false);
}

void XInput::type(const std::string& text) {
    for (char c : text) {
        // Keysyms of printable ASCII characters equal their codes. 'A' and 'a' share one key and
        // the keycode alone would type 'a', hence the Shift.
        if (c >= 'A' && c <= 'Z')
            key(KeySym(c), kShiftMod);
        else if (c == ' ')
            key(XK_space);
        else
            key(KeySym(static_cast<unsigned char>(c)));
    }
}

namespace {

// The window manager's decorations on each side of a client (left, right, top, bottom); zeros when
// it states none.
void frameExtents(Display* d, Window w, long out[4]) {
    // The four values come in the order left, right, top, bottom. Out is written only when exactly
    // four 32-bit items arrive, so the caller sets it to zeros beforehand.
    Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (extents != None && XGetWindowProperty(d, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                              &after, &data) == Success && data && count == 4 && format == 32)
        for (int i = 0; i < 4; ++i) out[i] = reinterpret_cast<long*>(data)[i];
    if (data) XFree(data);
}

} // namespace

std::vector<XTopLevel> XInput::windows() {
    std::vector<XTopLevel> out;
    Display* d = dpy(display_);
    Window root = DefaultRootWindow(d);
    Atom list = XInternAtom(d, "_NET_CLIENT_LIST", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (list == None || XGetWindowProperty(d, root, list, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                                           &data) != Success || !data)
        return out;
    // Xlib hands out format 32 items as longs, even where a long has 64 bits, so the array is read
    // as unsigned long and not as 32-bit integers.
    auto* ids = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        XTopLevel t;
        t.id = ids[i];
        t.title = textProperty(d, Window(t.id), "_NET_WM_NAME");
        if (t.title.empty()) t.title = textProperty(d, Window(t.id), "WM_NAME");
        XWindowAttributes a{};
        // A window may have gone since the list was read; it is left out.
        if (!XGetWindowAttributes(d, Window(t.id), &a)) continue;
        Window child = 0;
        // The attributes' own x and y are relative to the parent, which is often the window
        // manager's frame, so the client's origin is translated to the root window.
        XTranslateCoordinates(d, Window(t.id), root, 0, 0, &t.x, &t.y, &child);
        t.cx = a.width;
        t.cy = a.height;
        t.viewable = a.map_state == IsViewable;
        long edges[4] = {}; // left, right, top, bottom
        frameExtents(d, Window(t.id), edges);
        // A 640x480 client at (100,120) with edges 1, 1, 20, 5 gets a frame at (99,100) of
        // 642x505.
        t.frameX = t.x - int(edges[0]);
        t.frameY = t.y - int(edges[2]);
        t.frameCx = t.cx + int(edges[0] + edges[1]);
        t.frameCy = t.cy + int(edges[2] + edges[3]);
        out.push_back(t);
    }
    XFree(data);
    return out;
}

bool XInput::findWindow(const std::string& title, XTopLevel* out, bool prefix) {
    for (const XTopLevel& t : windows())
        if (t.viewable && (prefix ? t.title.rfind(title, 0) == 0 : t.title == title)) {
            // Out may be null when only the answer matters, and keeps its old value when nothing
            // matches.
            if (out) *out = t;
            return true;
        }
    return false;
}

std::vector<std::string> XInput::atomProperty(unsigned long window, const char* property) {
    std::vector<std::string> out;
    Display* d = dpy(display_);
    Atom prop = XInternAtom(d, property, True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (prop == None || XGetWindowProperty(d, Window(window), prop, 0, 64, False, XA_ATOM, &type, &format, &count,
                                           &after, &data) != Success || !data)
        return out;
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(d, atoms[i]);
        // Each name is a separate Xlib allocation, copied and then freed; an atom without a name
        // is skipped.
        if (name) out.emplace_back(name);
        if (name) XFree(name);
    }
    XFree(data);
    return out;
}

unsigned long XInput::focusWindow() {
    Window w = 0;
    int revert = 0;
    // The answer can also be None or PointerRoot, which are not windows.
    XGetInputFocus(dpy(display_), &w, &revert);
    return w;
}

bool XInput::hasFocus(unsigned long window) {
    Display* d = dpy(display_);
    Window w = focusWindow();
    // Climbs from the focused window through its parents, since the focus may be on a child of the
    // window asked about. None and PointerRoot have no parents to query, and reaching the root
    // means that window was not on the path.
    while (w != None && w != PointerRoot && w != DefaultRootWindow(d)) {
        if (w == window) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        w = parent;
    }
    return false;
}

std::vector<unsigned long> XInput::stacking() {
    std::vector<unsigned long> out;
    Display* d = dpy(display_);
    Atom list = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (list == None || XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format,
                                           &count, &after, &data) != Success || !data)
        return out;
    auto* ids = reinterpret_cast<unsigned long*>(data);
    // Copied before XFree releases the array.
    out.assign(ids, ids + count);
    XFree(data);
    return out;
}

QImage XInput::grabScreen() {
    Display* d = dpy(display_);
    Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return {};
    QImage out(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: pixel
            // 0x336699 gives 0x33, 0x66 and 0x99.
            line[x] = qRgb(int((p & img->red_mask) >> 16), int((p & img->green_mask) >> 8), int(p & img->blue_mask));
        }
    }
    XDestroyImage(img);
    return out;
}

} // namespace vtest

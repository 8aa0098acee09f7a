// The scripted drag: synthetic input that drags from a point to a point, through the same engine
// as a drag on a display.
#include <QApplication>

#include "host/ws/input.h"
#include "host/ws/messages.h"
#include "host/ws/window.h"
#include "vell/ws/dnd/engine.h"

namespace vell::ws::dnd {
namespace {

struct Script {
    HWND from;
    LONG x0, y0;
    HWND to;
    LONG x1, y1;
    ULONG keys;
    bool started = false;
    HWND dropTarget = 0;
};
thread_local Script* t_script = nullptr;

LONG dragDistance() {
    return qApp ? QApplication::startDragDistance() : 10;
}

} // namespace

bool runScript(Drag& drag, HWND& dropTarget) {
    Script* s = t_script;
    if (!s || s->started) return false;
    s->started = true;
    // The pointer leaves the source on its way: the source is a target first, as on a display.
    drag.over(s->from, s->x0, s->y0, s->keys);
    drag.over(s->to, s->x1, s->y1, s->keys);
    dropTarget = drag.drop();
    s->dropTarget = dropTarget;
    return true;
}

} // namespace vell::ws::dnd

using namespace vell::ws::dnd;

HWND VellScriptedDrag(HWND from, LONG x0, LONG y0, HWND to, LONG x1, LONG y1, ULONG keyFlags) {
    if (!VellIsWindow(from) || !VellIsWindow(to)) return 0;
    Script script{from, x0, y0, to, x1, y1, keyFlags};
    Script* outer = t_script;
    t_script = &script;
    HWND result = 0;
    // Keys are pressed once the drag runs, as a user does: Ctrl on the press would toggle the
    // selection instead.
    VellInputButton(from, VINPUT_BUTTON1, x0, y0, TRUE, 0);
    LONG step = dragDistance() + 1;
    VellInputMouseMove(from, x0 + step, y0 + step, 0);
    if (script.started) {
        result = script.dropTarget;
    } else {
        VellInputButton(from, VINPUT_BUTTON1, x0 + step, y0 + step, FALSE, 0);
    }
    t_script = outer;
    return result;
}

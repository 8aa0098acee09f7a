#include "vell/ws/controls/registry.h"

#include <mutex>
#include <vector>

namespace vell::ws::controls {
namespace {

std::vector<RegisterFn>& routines() {
    static std::vector<RegisterFn> list; // filled by static initialisers, before any queue exists
    return list;
}

} // namespace

bool addBuiltinClass(RegisterFn fn) {
    if (fn) routines().push_back(fn);
    return true;
}

void registerBuiltinClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (RegisterFn fn : routines())
            fn();
    });
}

} // namespace vell::ws::controls

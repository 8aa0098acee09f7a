// The presenter for processes without a display: one line on standard error, default answer.
#include "vell/ws/msgbox/presenters.h"

#include <cstdio>
#include <string>

namespace vell::msgbox {
namespace {

// Keeps the box on one line whatever its text holds.
std::string oneLine(const char* s) {
    std::string out;
    for (; *s; ++s) {
        if (*s == '\n') out += "\\n";
        else if (*s == '\r') out += "\\r";
        else out += *s;
    }
    return out;
}

} // namespace

ULONG presentHeadless(const VellMsgBox& box) {
    ULONG answer = defaultAnswer(box);
    ButtonSet set = buttonsOf(box.buttons);
    std::string buttons;
    for (int i = 0; i < set.count; ++i) {
        if (i) buttons += '/';
        buttons += buttonName(set.ids[i]);
    }
    // One write, so that boxes from several threads do not interleave.
    std::string line = "vell: message box " + std::to_string(box.id) + " \"" + oneLine(box.caption) +
                       "\": " + oneLine(box.text) + " [" + buttons + ", " + iconName(box.icon) +
                       "] -> " + buttonName(answer) + " (no display)\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return answer;
}

} // namespace vell::msgbox

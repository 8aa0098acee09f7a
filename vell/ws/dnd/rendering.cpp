// Type and rendering strings of drag items (vell/ws/dnd/rendering.h).
#include "vell/ws/dnd/rendering.h"

namespace vell::ws::dnd {

namespace {

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    // A string of nothing but blanks and tabs has no first character to keep, and substr would
    // throw on npos, so it is answered separately.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

// The piece after the last comma is added before returning, so the result has at least one piece:
// "a,,b" gives three, the middle one empty.
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        out.push_back(trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// "<A,B>,(C,D)x(E,F)" gives A/B, C/E, C/F, D/E and D/F: formats vary fastest, and the comma
// between the forms is stepped over.
std::vector<std::pair<std::string, std::string>> renderings(const std::string& rmf) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < rmf.size()) {
        if (rmf[i] == '<') {
            size_t end = rmf.find('>', i);
            if (end == std::string::npos) break;
            auto parts = splitList(rmf.substr(i + 1, end - i - 1));
            // A bracket with one piece or three is dropped, and the scan goes on behind it.
            if (parts.size() == 2) out.emplace_back(parts[0], parts[1]);
            i = end + 1;
        } else if (rmf[i] == '(') {
            size_t end1 = rmf.find(')', i);
            // A failed search hands npos on to the next, so the one test of end2 covers all three.
            // Text between the two groups is not looked at.
            size_t open2 = end1 == std::string::npos ? end1 : rmf.find('(', end1);
            size_t end2 = open2 == std::string::npos ? open2 : rmf.find(')', open2);
            if (end2 == std::string::npos) break;
            for (auto& m : splitList(rmf.substr(i + 1, end1 - i - 1)))
                for (auto& f : splitList(rmf.substr(open2 + 1, end2 - open2 - 1)))
                    out.emplace_back(m, f);
            i = end2 + 1;
        } else {
            ++i;
        }
    }
    return out;
}

bool typesMatch(const std::string& have, const std::string& want) {
    for (auto& w : splitList(want))
        for (auto& mine : splitList(have))
            if (!w.empty() && w == mine) return true;
    return false;
}

} // namespace vell::ws::dnd

// Fuzz target for the type and rendering strings of drag items (vell/ws/dnd/rendering.h), which
// decide whether a drag is a drag of groups ("EXT_GROUP", "<EXM_GROUP,EXF_GROUP>") or of objects.
// Input: a type list, optionally a zero byte and a rendering string.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vell/ws/dnd/rendering.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool trimmed(const std::string& s) {
    return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vell::ws::dnd;
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t zero = input.find('\0');
    std::string types = input.substr(0, zero);
    std::string rmf = zero == std::string::npos ? std::string() : input.substr(zero + 1);

    // A list has one piece more than it has commas; each piece is trimmed and holds no comma.
    auto pieces = splitList(types);
    size_t commas = 0;
    for (char c : types) commas += c == ',';
    check(pieces.size() == commas + 1);
    bool group = false;
    for (const std::string& p : pieces) {
        check(trimmed(p) && p.find(',') == std::string::npos);
        group |= p == "EXT_GROUP";
    }
    // A drag is a drag of groups exactly when its type list names the type.
    check(typesMatch(types, "EXT_GROUP") == group);
    check(!typesMatch(types, "") && !typesMatch(types, " , "));

    for (const auto& [m, f] : renderings(rmf)) {
        check(trimmed(m) && trimmed(f));
        check(m.find(',') == std::string::npos && f.find(',') == std::string::npos);
        // Each pair written as a pair alone reads back as itself.
        if (m.find('>') == std::string::npos && f.find('>') == std::string::npos) {
            auto again = renderings("<" + m + "," + f + ">");
            check(again.size() == 1 && again[0].first == m && again[0].second == f);
        }
    }
    // The group drag's own rendering follows whatever came before it, when that was complete.
    auto own = renderings("<EXM_GROUP,EXF_GROUP>");
    check(own.size() == 1 && own[0].first == "EXM_GROUP" && own[0].second == "EXF_GROUP");
    return 0;
}

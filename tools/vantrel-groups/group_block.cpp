// Printing the groups of a group content block (read by shell/group_content_format.h).
#include "tools/vantrel-groups/group_block.h"

#include <cstdio>
#include <cstring>

#include "host/utf8.h"

namespace vantrel::groups {

namespace {

// Turns a group list already in memory into one string, as tab-separated lines or as a JSON array.
// Both forms keep the given order of groups and members and spell handles the same way; they
// differ in how titles are escaped. Nothing is output here: the caller receives the whole text.
std::string handle(uint32_t h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = s[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        } else if (size_t len = VellUtf8Length(s + i, text.size() - i)) {
            // A whole UTF-8 sequence is copied at once, and i moves past it here, so the shared
            // step below must be skipped.
            out.append(text, i, len);
            i += len;
            continue;
        } else {
            // Length 0 means no valid sequence starts here. Only this one byte is replaced, and
            // reading resumes at the next.
            out += "\\uFFFD";
        }
        ++i;
    }
    return out + "\"";
}

} // namespace

std::string formatText(const std::vector<Group>& groups) {
    std::string out;
    for (const Group& g : groups) {
        for (char c : g.title) {
            if (c == '\t')
                out += "\\t";
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\\')
                out += "\\\\";
            else
                out += c;
        }
        out += '\t' + std::to_string(g.members.size()) + '\t';
        // A group without members still gets both tabs: "Games", tab, 0, tab.
        for (size_t i = 0; i < g.members.size(); ++i)
            out += (i ? " " : "") + handle(g.members[i]);
        out += '\n';
    }
    return out;
}

std::string formatJson(const std::vector<Group>& groups) {
    std::string out = "[";
    for (size_t g = 0; g < groups.size(); ++g) {
        out += g ? ",\n " : "";
        out += "{\"title\": " + jsonString(groups[g].title) + ", \"members\": [";
        for (size_t i = 0; i < groups[g].members.size(); ++i)
            out += (i ? ", \"" : "\"") + handle(groups[g].members[i]) + "\"";
        out += "]}";
    }
    return out + "]\n";
}

} // namespace vantrel::groups

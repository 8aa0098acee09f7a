/*
 * Runs the vantrel-groups tool on a folder again and again until a stop file appears, and sorts
 * each run into read, refused or malformed. The output of a successful run must also pass a line
 * by line check of its form. The totals and the first fault go to a counts file, which readCounts
 * parses in the same order.
 */
#include "tests/stress/load_reader.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "build_paths.h"
#include "support/shell_session.h"

namespace vload {

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    // getline yields no empty part after a final separator. Without this an empty group, "T" tab
    // "0" tab, would split into two fields and be rejected.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

bool isHandle(const std::string& h) {
    // Accepts 0x and one to eight digits, letters in upper case only: 0x1F passes, 0x1f and 0X1F
    // do not.
    if (h.size() < 3 || h.size() > 10 || h.compare(0, 2, "0x") != 0) return false;
    for (size_t i = 2; i < h.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(h[i])) || std::islower(static_cast<unsigned char>(h[i]))) return false;
    return true;
}

} // namespace

bool wellFormedGroups(const std::string& text, std::string* why) {
    auto fault = [&](const std::string& line, const std::string& what) {
        *why = what + ": \"" + line + "\"";
        return false;
    };
    std::set<std::string> titles;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = split(line, '\t');
        if (f.size() != 3) return fault(line, "not three fields");
        const std::string& title = f[0];
        if (title.empty() || title.size() > 47) return fault(line, "a title of " + std::to_string(title.size()) + " bytes");
        // Taken as unsigned, bytes from 0x80 up, as in UTF-8 text, do not turn negative and pass
        // for control characters.
        for (unsigned char c : title)
            if (c < 0x20 || c == 0x7F) return fault(line, "a control character in a title");
        if (!titles.insert(title).second) return fault(line, "a title twice");
        if (f[1].empty() || f[1].find_first_not_of("0123456789") != std::string::npos) return fault(line, "no member count");
        std::vector<std::string> members = f[2].empty() ? std::vector<std::string>{} : split(f[2], ' ');
        if (members.size() != std::stoul(f[1])) return fault(line, "the count is not the number of members");
        // Starts afresh on each line, unlike titles: an object may be in several groups, but only
        // once in each.
        std::set<std::string> seen;
        for (const std::string& m : members) {
            if (!isHandle(m)) return fault(line, "not a handle: " + m);
            if (!seen.insert(m).second) return fault(line, "a member twice");
        }
    }
    return true;
}

int runReader(const std::string& folder, const std::string& stopFile, const std::string& countsFile,
              const std::string& scratch) {
    ReaderCounts c;
    const std::string tool = std::string(VANTREL_BUILD_DIR) + "/bin/vantrel-groups";
    // Each run leaves its output in a file of its own: one folder per reader, emptied as it goes.
    std::string dir = scratch + "/reader";
    std::filesystem::create_directories(dir);
    // The file is checked between runs only, so a run under way is finished and counted.
    while (!std::filesystem::exists(stopFile)) {
        vtest::RunResult r = vtest::runProgram({tool, folder}, {}, dir);
        std::string why;
        if (r.status == 0 && wellFormedGroups(r.out, &why)) {
            ++c.reads;
        } else if (r.status == 1) {
            ++c.refused;
        } else {
            ++c.malformed;
            if (c.firstFault.empty())
                c.firstFault = r.status == 0 ? why : "exit status " + std::to_string(r.status) + ": " + r.err;
        }
        std::error_code ec;
        // Given an error code, remove leaves a stubborn file behind instead of throwing before the
        // counts are written.
        for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
    }
    std::ofstream out(countsFile);
    out << "reads " << c.reads << " refused " << c.refused << " malformed " << c.malformed << '\n' << c.firstFault << '\n';
    return c.malformed == 0 ? 0 : 1;
}

bool readCounts(const std::string& countsFile, ReaderCounts* out) {
    std::ifstream in(countsFile);
    std::string w1, w2, w3;
    if (!(in >> w1 >> out->reads >> w2 >> out->refused >> w3 >> out->malformed)) return false;
    // Skips the newline after the last number; otherwise getline would stop there and return an
    // empty fault. Of a fault with several lines, the first is read back.
    in.ignore(1);
    std::getline(in, out->firstFault);
    return true;
}

} // namespace vload

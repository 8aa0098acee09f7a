/*
 * Sends a seeded random mix of setup strings to one folder and keeps a model of what the folder
 * should hold afterwards. Each step picks a request, sends it through apply, which judges the
 * answer, and makes the matching change to the account. Apart from the handles of new objects,
 * nothing in the model is read back from the folder, so the two can be compared. The account is
 * saved as text that read parses again.
 */
#include "tests/stress/load_client.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "host/client.h"

namespace vload {

namespace {

std::string hex(HOBJECT h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", unsigned(h));
    return buf;
}

struct Object {
    std::string title;
    HOBJECT handle;
};

// Titles start with the client's index, as in k3-g1 and k3-o1, so clients on the same folder do
// not share names. Group numbers are indexes into account_.groups, and -1 stands for kShownGroup.
class Client {
  public:
    explicit Client(const ClientPlan& plan) : plan_(plan), random_(plan.seed) {
        prefix_ = "k" + std::to_string(plan.index) + "-";
    }

    void run() {
        for (int i = 0; i < plan_.requests; ++i) step();
    }
    const ClientAccount& account() const { return account_; }

  private:
    // The client's view of kShownGroup is its own objects only; the others' lie between them.
    std::vector<HOBJECT>& members(int group) { return group < 0 ? account_.shown : account_.groups[size_t(group)].members; }
    std::string title(int group) const { return group < 0 ? kShownGroup : account_.groups[size_t(group)].title; }
    int groupsOf(HOBJECT h) {
        int n = std::count(account_.shown.begin(), account_.shown.end(), h);
        for (auto& g : account_.groups) n += int(std::count(g.members.begin(), g.members.end(), h));
        return n;
    }
    static void erase(std::vector<HOBJECT>& v, HOBJECT h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

    // n must be at least 1, as the distribution does not allow an empty range; callers rule out
    // empty vectors first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // One of the client's groups or kShownGroup (-1), which gets a share of a fifth.
    int anyGroup() { return pick(5) == 0 || account_.groups.empty() ? -1 : pick(int(account_.groups.size())); }

    // Applies one string; expected is the answer the rules give.
    bool apply(const std::string& setup, bool expected) {
        ++account_.requests;
        BOOL answer = VellClientSetObjectData(plan_.folder.c_str(), setup.c_str());
        // A false answer with VELL_OK as the last error is a refusal, to be compared with
        // expected. With another error there is no verdict to compare, so the request counts as
        // failed, not as unexpected.
        if (!answer && VellClientLastError() != VELL_OK) {
            ++account_.failed;
            note(setup + ": " + VellClientErrorText());
            return false;
        }
        if (bool(answer) != expected) {
            ++account_.unexpected;
            note(setup + (answer ? ": done, where it should be refused" : ": refused, where it should be done"));
        }
        return answer;
    }
    void note(const std::string& text) {
        if (account_.notes.size() < 5) account_.notes.push_back(text);
    }

    void newGroup() {
        std::string t = prefix_ + "g" + std::to_string(++groupsMade_);
        apply("NEWGROUP=" + t + ";", true);
        account_.groups.push_back({t, {}});
    }
    void createObject() {
        int g = anyGroup();
        std::string t = prefix_ + "o" + std::to_string(++objectsMade_);
        apply("CREATEOBJECT=" + t + ";CLASS=VellDataFile;INGROUP=" + title(g) + ";", true);
        // The setup call answers only yes or no, so the handle is looked up by path. An object
        // without a handle stays out of objects_, and later steps cannot pick it.
        HOBJECT h = VellClientQueryObjectHandle((plan_.folderPath + "/" + t).c_str());
        if (!h) {
            ++account_.failed;
            note("the object " + t + " cannot be found after its creation");
            return;
        }
        objects_.push_back({t, h});
        members(g).push_back(h);
    }
    // Adding a member again moves it to the end.
    void add(const Object& o, int g) {
        apply("ADDOBJECTHANDLETOGROUP=" + hex(o.handle) + "," + title(g) + ";", true);
        erase(members(g), o.handle);
        members(g).push_back(o.handle);
    }
    void move(const Object& o, int g) {
        apply("MOVEOBJECTHANDLETOGROUP=" + hex(o.handle) + "," + title(g) + ";", true);
        // Clearing the lists first, the target's too, leaves the object in one group only and at
        // its end, even if it was there already.
        erase(account_.shown, o.handle);
        for (auto& each : account_.groups) erase(each.members, o.handle);
        members(g).push_back(o.handle);
    }
    // Out of one of its groups; refused (and nothing changes) when it is the object's last one.
    void remove(const Object& o) {
        std::vector<int> in;
        // The cast keeps the comparison signed: against the unsigned size, -1 would become a huge
        // number and the loop would end before its first pass.
        for (int g = -1; g < int(account_.groups.size()); ++g)
            if (std::count(members(g).begin(), members(g).end(), o.handle)) in.push_back(g);
        if (in.empty()) return;
        int g = in[size_t(pick(int(in.size())))];
        // An object in kShownGroup and the second own group gives in = {-1, 1}: the first removal
        // should be done, a second one refused. So each object in objects_ keeps at least one
        // group.
        bool last = in.size() == 1;
        apply("REMOVEOBJECTHANDLEFROMGROUP=" + hex(o.handle) + "," + title(g) + ";", !last);
        if (!last) erase(members(g), o.handle);
    }
    void renameMisc() {
        account_.miscTitle = prefix_ + "misc-" + std::to_string(++renames_);
        apply("RENAMEDEFAULTGROUP=" + account_.miscTitle + ";", true);
    }

    // Of 100 draws, 4 make a group, 2 repeat an existing title, 12 create an object, 32 add, 35
    // remove and 15 move; client 0 gives up 3 of the adds for renames. Until an object exists,
    // draws from 6 up create one.
    void step() {
        if (account_.groups.empty()) return newGroup();
        int r = pick(100);
        if (r < 4) return newGroup();
        if (r < 6) { // a group that is there already: nothing changes, and no second one appears
            apply("NEWGROUP=" + account_.groups[size_t(pick(int(account_.groups.size())))].title + ";", true);
            return;
        }
        if (r < 18 || objects_.empty()) return createObject();
        // With several clients renaming, the final title would depend on whose request came last,
        // and no account could predict it.
        if (plan_.index == 0 && r < 21) return renameMisc();
        const Object& o = objects_[size_t(pick(int(objects_.size())))];
        if (r < 50) return add(o, anyGroup());
        if (r < 85) return remove(o);
        return move(o, anyGroup());
    }

    ClientPlan plan_;
    std::mt19937 random_;
    std::string prefix_;
    ClientAccount account_;
    std::vector<Object> objects_;
    int groupsMade_ = 0, objectsMade_ = 0, renames_ = 0;
};

void writeHandles(std::ostream& out, const std::vector<HOBJECT>& handles) {
    for (HOBJECT h : handles) out << ' ' << hex(h);
}

std::vector<HOBJECT> readHandles(std::istream& in) {
    std::vector<HOBJECT> out;
    std::string h;
    while (in >> h) out.push_back(HOBJECT(std::stoul(h, nullptr, 16)));
    return out;
}

} // namespace

// One line each: "requests N", "failed N", "unexpected N", "misc\tTITLE", "shown H H ...",
// "group\tTITLE\tH H ...", "note\tTEXT"; handles in hexadecimal.
bool ClientAccount::write(const std::string& path) const {
    std::ofstream out(path);
    out << "requests " << requests << "\nfailed " << failed << "\nunexpected " << unexpected << "\nmisc\t" << miscTitle
        << "\nshown";
    writeHandles(out, shown);
    out << '\n';
    for (auto& g : groups) {
        out << "group\t" << g.title << '\t';
        writeHandles(out, g.members);
        out << '\n';
    }
    for (auto& n : notes) out << "note\t" << n << '\n';
    // Flushing first brings out errors of buffered writes; a file that could not be opened also
    // ends in false here.
    return bool(out.flush());
}

bool ClientAccount::read(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    *this = {};
    bool counted = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind;
        // These kinds are read up to and including their tab. Extraction with >> would leave the
        // tab in the stream, and a group's title, read up to the next tab, would come out empty.
        if (line.rfind("group\t", 0) == 0 || line.rfind("misc\t", 0) == 0 || line.rfind("note\t", 0) == 0) {
            std::getline(fields, kind, '\t');
        } else {
            fields >> kind;
        }
        // A readable request count marks the account as usable; without it the result is false
        // even though the file opened.
        if (kind == "requests") counted = bool(fields >> requests);
        else if (kind == "failed") fields >> failed;
        else if (kind == "unexpected") fields >> unexpected;
        else if (kind == "misc") std::getline(fields, miscTitle);
        else if (kind == "note") notes.push_back(line.substr(5));
        else if (kind == "shown") shown = readHandles(fields);
        else if (kind == "group") {
            ExpectedGroup g;
            std::getline(fields, g.title, '\t');
            g.members = readHandles(fields);
            groups.push_back(g);
        }
    }
    return counted;
}

int runClient(const ClientPlan& plan) {
    Client c(plan);
    c.run();
    return c.account().write(plan.accountFile) ? 0 : 2;
}

} // namespace vload

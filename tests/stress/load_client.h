#pragma once
// One client of the load program: applies a seeded mix of setup strings to the folder under load,
// on groups and objects of its own (titles "kN-..."), keeps its own account of what the folder's
// groups must hold, and writes that account to a file for the load program to compare with the
// folder at the end.
#include <string>
#include <vector>

#include "host/types.h"

namespace vload {

// The group every client fills with some of its own objects, displayed by the Group View.
inline constexpr char kShownGroup[] = "Shown";

struct ExpectedGroup {
    std::string title;
    std::vector<HOBJECT> members; // in the group's order
};

// What a client's requests must leave in the folder.
struct ClientAccount {
    int requests = 0;   // setup strings applied
    int failed = 0;     // requests that never reached the folder (no answer, an error of the bus)
    int unexpected = 0; // answers other than the one the rules give
    std::vector<ExpectedGroup> groups; // the client's own groups, in creation order
    std::vector<HOBJECT> shown;        // its objects in kShownGroup, in order
    std::string miscTitle;             // client 0 renames the misc group; "" for the others
    std::vector<std::string> notes;    // the first few unexpected answers, for the report

    bool write(const std::string& path) const;
    bool read(const std::string& path);
};

struct ClientPlan {
    int index = 0;
    unsigned seed = 0;
    int requests = 2500;
    std::string folder;     // "0x..." handle of the folder
    std::string folderPath; // its path, to find the objects the client creates
    std::string accountFile;
};

// Runs the plan and writes the account; the process's exit status (0 done, 2 cannot write).
int runClient(const ClientPlan& plan);

} // namespace vload

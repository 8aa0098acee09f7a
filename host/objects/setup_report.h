#pragma once
// Which keywords of a setup string an object refused. A setup hook answers one BOOL for the whole
// string; a script writer also needs to know which keyword was refused. A hook (or the keyword
// table of a class) names each keyword it refused here; the shell's SetObjectData request collects
// them for the applying thread and hands them to its client (`vell setup` prints them on stderr).
// Outside a request nothing is collected and the call does nothing.
#include <string>
#include <vector>

// Notes that keyword (as the hook knows it, e.g. "NEWGROUP") was refused by the setup string now
// being applied on this thread. A keyword refused twice is listed twice.
void VellSetupRefused(const char* keyword);

// For the request that applies a setup string: collects the refusals of this thread from
// construction to destruction (an inner collection takes them until it ends).
class VellSetupRefusals {
public:
    VellSetupRefusals();
    ~VellSetupRefusals();
    VellSetupRefusals(const VellSetupRefusals&) = delete;
    VellSetupRefusals& operator=(const VellSetupRefusals&) = delete;
    const std::vector<std::string>& keywords() const { return keywords_; }

private:
    friend void VellSetupRefused(const char* keyword);
    std::vector<std::string> keywords_;
    VellSetupRefusals* outer_;
};

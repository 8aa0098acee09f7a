// The per-thread collection of refused setup keywords.
#include "host/objects/setup_report.h"

namespace {
thread_local VellSetupRefusals* t_current = nullptr;
}

// Collections nest: the newest on a thread receives the keywords, and its end puts the outer one
// back.
VellSetupRefusals::VellSetupRefusals() : outer_(t_current) { t_current = this; }

VellSetupRefusals::~VellSetupRefusals() { t_current = outer_; }

void VellSetupRefused(const char* keyword) {
    if (t_current && keyword) t_current->keywords_.emplace_back(keyword);
}

#pragma once
// The type and rendering strings of a drag item, as any drag source may write them: a type list
// "T1,T2" and a rendering list of "<M,F>" pairs and "(M1,M2)x(F1,F2)" cross products in any
// sequence. Blanks around the pieces do not count; text the forms do not describe is skipped, and
// a form left open ends the list.
#include <string>
#include <utility>
#include <vector>

namespace vell::ws::dnd {

// The pieces of a comma-separated list, trimmed (empty pieces included).
std::vector<std::string> splitList(const std::string& list);
// The (mechanism, format) pairs a rendering string offers, in order.
std::vector<std::pair<std::string, std::string>> renderings(const std::string& rmf);
// Whether a type list offers a type of the wanted list (empty pieces match nothing).
bool typesMatch(const std::string& have, const std::string& want);

} // namespace vell::ws::dnd

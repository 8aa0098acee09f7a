#pragma once
// What the shell and its clients agree on: the bus name of the shell serving a VELL_HOME, the
// object path and interface of its service, and how host error codes travel as D-Bus errors.
#include <QString>
#include <string>

#include "host/types.h"

namespace vell::shell {

inline constexpr const char* kObjectPath = "/io/vell/Shell";
inline constexpr const char* kInterface = "io.vell.Shell";

// "io.vell.Shell.h<hex>": one name per home, from a hash of its canonical path, so shells of
// different homes run side by side on one bus and two spellings of one home meet on one name.
QString busNameForHome(const std::string& home);
// The name for VellHomeDir().
QString busName();

// Error codes travel as "io.vell.Shell.Error.<Name>"; the message text says what was wrong.
QString errorName(APIRET code);
// The code for an error name; unknown names (a D-Bus transport error, say) give 0.
APIRET errorCode(const QString& name);

} // namespace vell::shell

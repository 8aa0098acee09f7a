#pragma once
// The protocol's names as Qt needs them: the bus name of the shell serving a VELL_HOME, and how
// host error codes travel as D-Bus errors (host/shell/protocol.h has the table).
#include <QString>
#include <chrono>
#include <string>

#include "host/shell/protocol.h"
#include "host/types.h"

namespace vell::shell {

// The bus name of the shell serving home (see protocol::kBusNamePrefix).
QString busNameForHome(const std::string& home);
// The name for VellHomeDir().
QString busName();

// The D-Bus error name for a host code.
QString errorName(APIRET code);
// The code for an error name; names outside the protocol (a D-Bus transport error, say) give 0.
APIRET errorCode(const QString& name);

// The request time limit of this process's environment (protocol::kRequestTimeLimitVariable when
// set: tests shorten it), else protocol::kRequestTimeLimitMs.
std::chrono::milliseconds requestTimeLimit();

} // namespace vell::shell

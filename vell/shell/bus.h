#pragma once
// The protocol's names as both sides compute them (host/shell/protocol.h has the table): the bus
// name of the shell serving a VELL_HOME, host error codes as D-Bus error names, handle texts and
// the request time limit. Plain C++, so that clients need no toolkit.
#include <chrono>
#include <string>

#include "host/shell/protocol.h"
#include "host/types.h"

namespace vell::shell {

// The bus name of the shell serving home (see protocol::kBusNamePrefix).
std::string busNameForHome(const std::string& home);
// The name for VellHomeDir().
std::string busName();

// The home a shell serves when VELL_HOME is unset, and whether home (any spelling) is that one.
std::string defaultHome();
bool isDefaultHome(const std::string& home);

// The D-Bus error name for a host code.
std::string errorName(APIRET code);
// The code for an error name; names outside the protocol (a D-Bus transport error, say) give 0.
APIRET errorCode(const std::string& name);

// The handle text the shell prints and reads: "0x" and upper-case hexadecimal.
std::string handleText(HOBJECT h);

// The request time limit of this process's environment (protocol::kRequestTimeLimitVariable when
// set: tests shorten it), else protocol::kRequestTimeLimitMs.
std::chrono::milliseconds requestTimeLimit();

} // namespace vell::shell

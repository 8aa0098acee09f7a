#pragma once
// The `vell` subcommands. Each takes its own arguments (after the subcommand's name) and returns
// the exit status: 0 done, 1 refused (the reason on standard error), 2 usage error.
#include <string>
#include <vector>

namespace vell::cli {

using Args = std::vector<std::string>;

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

int usageError(const std::string& text); // prints it with a hint to --help; returns kUsage

int cmdClasses(const Args& a);
int cmdRegister(const Args& a);
int cmdDeregister(const Args& a);
int cmdCreate(const Args& a);
int cmdSetup(const Args& a);
int cmdDestroy(const Args& a);
int cmdOpen(const Args& a);
int cmdQuery(const Args& a);
int cmdContents(const Args& a);
int cmdCopy(const Args& a);
int cmdMove(const Args& a);
int cmdShadow(const Args& a);
int cmdFromTemplate(const Args& a);
int cmdMount(const Args& a);   // mount_commands.cpp
int cmdUnmount(const Args& a);

} // namespace vell::cli

#pragma once
// The shared block `vell setup --shm` makes for the object's answer. It must not outlive the
// command: it goes when the command ends, and also when a signal ends the command early (Ctrl-C, a
// closed terminal, kill). A reader that went away (a closed pipe) no longer ends the command by a
// signal: the write fails, the block goes, and the command says so.
#include <string>

#include "host/types.h"

namespace vell::cli {

class SetupBlock {
public:
    SetupBlock() = default;
    ~SetupBlock();
    SetupBlock(const SetupBlock&) = delete;
    SetupBlock& operator=(const SetupBlock&) = delete;

    // Makes the block; VELL_OK or the shared-memory code.
    APIRET create(const std::string& name, ULONG size);
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(base_); }

private:
    void* base_ = nullptr;
};

} // namespace vell::cli

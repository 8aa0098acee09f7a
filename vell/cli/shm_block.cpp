// The setup block is an answer block of the host's shared memory (host/sys/shm.h), which a signal
// that ends the command removes too; the command only makes a vanished reader a failed write.
#include "vell/cli/shm_block.h"

#include <csignal>

#include "host/errors.h"
#include "host/sys/shm.h"

namespace vell::cli {

APIRET SetupBlock::create(const std::string& name, ULONG size) {
    // A reader that goes away makes writes fail instead of ending the command with the block left.
    std::signal(SIGPIPE, SIG_IGN);
    APIRET rc = VellAllocAnswerSharedMem(&base_, name.c_str(), size);
    if (rc != VELL_OK) base_ = nullptr;
    return rc;
}

SetupBlock::~SetupBlock() {
    if (base_) VellFreeMem(base_); // the creator's release removes the name
}

} // namespace vell::cli

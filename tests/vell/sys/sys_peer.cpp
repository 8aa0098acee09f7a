// A second process for the tests: it opens what the test created and reports through it.
//   sys_peer prf-write APP COUNT     writes keys k0..k<COUNT-1> = "v<i>" into the profile
//   sys_peer prf-crash APP COUNT     the same, then dies of SIGKILL without closing anything
//   sys_peer shm-open NAME           opens the block, checks the creator's greeting at offset 0,
//                                    writes its own view (address, size) and a reply after it
// Exit status 0 when every step worked.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/errors.h"
#include "host/sys/profile.h"
#include "host/sys/shm.h"
#include "peer_layout.h"

namespace {

int profileWrite(const char* app, int count) {
    for (int i = 0; i < count; ++i) {
        std::string key = "k" + std::to_string(i), value = "v" + std::to_string(i);
        if (!VellPrfWriteString(app, key.c_str(), value.c_str())) return 2;
    }
    return 0;
}

int sharedOpen(const char* name) {
    void* base = nullptr;
    ULONG size = 0;
    if (VellGetNamedSharedMem(&base, name, &size) != VELL_OK) return 2;
    auto* block = static_cast<PeerBlock*>(base);
    if (std::strcmp(block->greeting, kGreeting) != 0) return 3;
    block->peerBase = reinterpret_cast<uintptr_t>(base);
    block->peerSize = size;
    std::strcpy(block->reply, kReply);
    return VellFreeMem(base) == VELL_OK ? 0 : 4;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "prf-write") == 0) return profileWrite(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "prf-crash") == 0) {
        if (profileWrite(argv[2], std::atoi(argv[3])) != 0) return 2;
        raise(SIGKILL);
    }
    if (argc == 3 && std::strcmp(argv[1], "shm-open") == 0) return sharedOpen(argv[2]);
    std::fprintf(stderr, "usage: sys_peer prf-write APP COUNT | prf-crash APP COUNT | shm-open NAME\n");
    return 1;
}

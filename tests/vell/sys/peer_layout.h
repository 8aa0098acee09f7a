#pragma once
// The block the shared-memory test and its peer process exchange.
#include <cstdint>

struct PeerBlock {
    char greeting[64]; // written by the creator
    uint64_t peerBase; // the address the peer saw the block at
    uint64_t peerSize; // the size the peer was told
    char reply[64];    // written by the peer
};

constexpr const char* kGreeting = "hello from the creator";
constexpr const char* kReply = "hello from the peer";

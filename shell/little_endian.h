#pragma once
// The one byte order of every stored or shared format of the class library (the group save data,
// the attribute's value, the save record, the group content block, and the reader of that block in
// vantrel-groups): 32-bit numbers, least significant byte first, at any alignment. Written out byte
// by byte, so the formats stay the same on a host of the other byte order.
#include <cstdint>

inline uint32_t ExGetLong(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Returns the byte after the number, so writers can chain.
inline unsigned char* ExPutLong(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)(v);
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
    return p + 4;
}

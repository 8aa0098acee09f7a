// Reads the profile's write-ahead log for damage SQLite would pass over (profile_log.h).
#include "vell/sys/profile_log.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace vell::sys {

namespace {

constexpr uint32_t kMagicLittle = 0x377f0682, kMagicBig = 0x377f0683;
constexpr size_t kHeader = 32, kFrameHeader = 24;

uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

struct Sum {
    uint32_t s0 = 0, s1 = 0;
    bool operator==(const Sum&) const = default;
};

// SQLite's checksum of n bytes (a multiple of 8) carried on from sum.
Sum checksum(Sum sum, const unsigned char* p, size_t n, bool big) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint32_t x0 = big ? be32(p + i) : le32(p + i), x1 = big ? be32(p + i + 4) : le32(p + i + 4);
        sum.s0 += x0 + sum.s1;
        sum.s1 += x1 + sum.s0;
    }
    return sum;
}

struct Log {
    const unsigned char* bytes;
    size_t size;
    size_t page;
    bool big;
    size_t frameSize() const { return kFrameHeader + page; }
    size_t frames() const { return size < kHeader ? 0 : (size - kHeader) / frameSize(); }
    const unsigned char* frame(size_t i) const { return bytes + kHeader + i * frameSize(); }
    Sum stored(size_t i) const { return {be32(frame(i) + 16), be32(frame(i) + 20)}; }
    bool commits(size_t i) const { return be32(frame(i) + 4) != 0; }
    bool sameSalts(size_t i, const unsigned char* salts) const {
        return be32(frame(i) + 8) == be32(salts) && be32(frame(i) + 12) == be32(salts + 4);
    }
    // Frame i checked against the sum it carries on from.
    bool checks(size_t i, Sum from) const {
        Sum s = checksum(from, frame(i), 8, big);
        s = checksum(s, frame(i) + kFrameHeader, page, big);
        return s == stored(i);
    }
    // Commits among the frames from first on that still check against the frame before them and
    // carry salts: what a break before first takes away.
    size_t lostCommits(size_t first, const unsigned char* salts) const {
        size_t lost = 0;
        for (size_t j = std::max<size_t>(first, 1); j < frames(); ++j)
            if (sameSalts(j, salts) && commits(j) && checks(j, stored(j - 1))) ++lost;
        return lost;
    }
};

bool goodPageSize(uint32_t p) { return p >= 512 && p <= 65536 && (p & (p - 1)) == 0; }

std::string said(const std::string& path, const std::string& where, size_t lost) {
    return "its log " + path + " is damaged (" + where + "); SQLite would leave out " + std::to_string(lost) +
           " committed change" + (lost == 1 ? "" : "s") + " written after it without a word";
}

} // namespace

std::string profileLogDamage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.size() < kHeader) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const uint32_t magic = be32(bytes), page = be32(bytes + 8);
    const bool headerSound = (magic == kMagicLittle || magic == kMagicBig) && be32(bytes + 4) == 3007000 &&
                             goodPageSize(page) &&
                             checksum({}, bytes, 24, magic == kMagicBig) == Sum{be32(bytes + 24), be32(bytes + 28)};
    if (headerSound) {
        Log log{bytes, text.size(), page, magic == kMagicBig};
        Sum sum{be32(bytes + 24), be32(bytes + 28)};
        for (size_t i = 0; i < log.frames(); ++i) {
            if (log.sameSalts(i, bytes + 16) && log.checks(i, sum)) {
                sum = log.stored(i);
                continue;
            }
            size_t lost = log.lostCommits(i + 1, bytes + 16);
            if (!lost) return {}; // a torn end, or an earlier use of the file after it
            return said(path, "frame " + std::to_string(i + 1) + " of " + std::to_string(log.frames()), lost);
        }
        return {};
    }
    // The header is gone, so is what it says: the frames are tried with every page size and byte
    // order, each against the salts of the frame before it.
    for (uint32_t p = 512; p <= 65536; p *= 2)
        for (bool big : {false, true}) {
            Log log{bytes, text.size(), p, big};
            size_t lost = 0;
            for (size_t j = 1; j < log.frames(); ++j)
                if (log.sameSalts(j, log.frame(j - 1) + 8) && log.commits(j) && log.checks(j, log.stored(j - 1))) ++lost;
            if (lost) return said(path, "its header", lost);
        }
    return {};
}

} // namespace vell::sys

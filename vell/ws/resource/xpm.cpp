// XPM images: a header line, one line per colour, one line per row. Only the "c" (colour) key of
// a colour line is read; "None" is transparent, other values are "#RRGGBB".
#include "vell/ws/resource/xpm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// The entry starts after the pixel characters, so these can't be mistaken for the key. For
// example, " c #FF8000" gives 0xFFFF8000, opaque orange.
bool parseColour(const char* entry, uint32_t* argb) {
    const char* c = std::strstr(entry, " c ");
    if (!c) c = std::strstr(entry, "\tc ");
    if (!c) return false;
    c += 3;
    while (*c == ' ') ++c;
    if (strncasecmp(c, "None", 4) == 0) {
        *argb = 0;
        return true;
    }
    if (*c != '#' || std::strlen(c) < 7) return false;
    char hex[7];
    std::memcpy(hex, c + 1, 6);
    hex[6] = '\0';
    char* end = nullptr;
    unsigned long rgb = std::strtoul(hex, &end, 16);
    // A character such as G stops strtoul early, which leaves end short of the sixth digit.
    if (end != hex + 6) return false;
    *argb = 0xFF000000u | uint32_t(rgb);
    return true;
}

} // namespace

bool VellDecodeXpm(const char* const* lines, ULONG count, VellPointerImage* image) {
    if (!lines || !count || !image || !lines[0]) return false;
    unsigned cx = 0, cy = 0, colours = 0, cpp = 0;
    int xHot = -1, yHot = -1;
    int fields = std::sscanf(lines[0], "%u %u %u %u %d %d", &cx, &cy, &colours, &cpp, &xHot, &yHot);
    // The hot spot is optional, so four fields suffice. The size limits keep the pixel array at 4
    // MiB or less.
    if (fields < 4 || !cx || !cy || !colours || !cpp || cpp > 4 || cx > 1024 || cy > 1024) return false;
    if (count < 1 + colours + cy) return false;
    std::map<std::string, uint32_t> palette;
    for (unsigned i = 0; i < colours; ++i) {
        const char* line = lines[1 + i];
        if (!line || std::strlen(line) < cpp) return false;
        uint32_t argb = 0;
        if (!parseColour(line + cpp, &argb)) return false;
        // When two colour lines use the same characters, the later one wins.
        palette[std::string(line, cpp)] = argb;
    }
    auto* pixels = static_cast<uint32_t*>(std::malloc(size_t(cx) * cy * sizeof(uint32_t)));
    if (!pixels) return false;
    for (unsigned y = 0; y < cy; ++y) {
        const char* row = lines[1 + colours + y];
        if (!row || std::strlen(row) < size_t(cx) * cpp) {
            // Each failure past the allocation frees the pixels; image is written only after the
            // last row has decoded.
            std::free(pixels);
            return false;
        }
        for (unsigned x = 0; x < cx; ++x) {
            // Pixel x starts at byte x * cpp: with two characters per pixel, pixel 3 is bytes 6
            // and 7.
            auto it = palette.find(std::string(row + size_t(x) * cpp, cpp));
            if (it == palette.end()) {
                std::free(pixels);
                return false;
            }
            pixels[size_t(y) * cx + x] = it->second;
        }
    }
    image->cx = cx;
    image->cy = cy;
    // Both coordinates must be present; one outside the image falls back to 0.
    image->xHot = fields >= 6 && xHot >= 0 && unsigned(xHot) < cx ? ULONG(xHot) : 0;
    image->yHot = fields >= 6 && yHot >= 0 && unsigned(yHot) < cy ? ULONG(yHot) : 0;
    image->argb = pixels;
    return true;
}

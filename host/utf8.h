#pragma once
// The one UTF-8 check of the host and its tools: the shell's replies on the bus (which carries only
// UTF-8) and vantrel-groups' JSON replace what fails it with U+FFFD. Texts from the object model
// (file names above all) need not be UTF-8.
#include <cstddef>
#include <cstdint>

// The length of the valid UTF-8 sequence at s (n bytes left, n > 0), or 0 when there is none: a
// stray continuation byte, a sequence cut short, an overlong form, a surrogate, or a code point
// past U+10FFFF. Noncharacters count as valid, as the bus library takes them.
inline size_t VellUtf8Length(const unsigned char* s, size_t n) {
    unsigned char c = s[0];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || len > n) return 0;
    for (size_t i = 1; i < len; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t i = 1; i < len; ++i)
        cp = cp << 6 | (s[i] & 0x3F);
    static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The setup-string scanner.
#include "host/objects/setup.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool sameKey(const char* a, size_t alen, const char* key) {
    size_t klen = std::strlen(key);
    if (alen != klen) return false;
    for (size_t i = 0; i < alen; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)key[i])) return false;
    return true;
}

// Finds key and unescapes its value into out. A pair without '=' has a key and no value; it is
// never a match (so "TITLE;" does not set an empty title).
bool find(const char* s, const char* key, std::string* out) {
    if (!s || !key || !*key) return false;
    const char* p = s;
    while (*p) {
        // Key: up to '=' or an unescaped ';'.
        const char* k = p;
        while (*p && *p != '=' && *p != ';') ++p;
        size_t klen = size_t(p - k);
        bool hasValue = *p == '=';
        if (hasValue) ++p;
        std::string value;
        while (*p && *p != ';') {
            if (*p == '^') {
                ++p;
                if (!*p) break;
            }
            value += *p++;
        }
        if (*p == ';') ++p;
        if (hasValue && sameKey(k, klen, key)) {
            *out = std::move(value);
            return true;
        }
    }
    return false;
}

} // namespace

BOOL VellScanSetupString(const char* setupString, const char* key, char* value, ULONG size) {
    std::string v;
    if (!find(setupString, key, &v)) return FALSE;
    if (value && size) {
        size_t n = std::min<size_t>(v.size(), size - 1);
        std::memcpy(value, v.data(), n);
        value[n] = '\0';
    }
    return TRUE;
}

LONG VellSetupValueLength(const char* setupString, const char* key) {
    std::string v;
    return find(setupString, key, &v) ? LONG(v.size()) : -1;
}

ULONG VellEscapeSetupValue(const char* text, char* out, ULONG size) {
    std::string e;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == ';' || *p == '^') e += '^';
        e += *p;
    }
    if (out && size) {
        size_t n = std::min<size_t>(e.size(), size - 1);
        std::memcpy(out, e.data(), n);
        out[n] = '\0';
    }
    return ULONG(e.size());
}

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

// The key of the pair at p (which it passes), and whether the pair has a value.
struct Pair {
    const char* key;
    size_t keyLength;
    bool hasValue;
    std::string value;
};

Pair nextPair(const char*& p) {
    Pair pair;
    // Key: up to '=' or an unescaped ';'.
    pair.key = p;
    while (*p && *p != '=' && *p != ';') ++p;
    pair.keyLength = size_t(p - pair.key);
    pair.hasValue = *p == '=';
    if (pair.hasValue) ++p;
    while (*p && *p != ';') {
        if (*p == '^') {
            ++p;
            if (!*p) break;
        }
        pair.value += *p++;
    }
    if (*p == ';') ++p;
    return pair;
}

// Finds key and unescapes its value into out. A pair without '=' has a key and no value; it is
// never a match (so "TITLE;" does not set an empty title).
bool find(const char* s, const char* key, std::string* out) {
    if (!s || !key || !*key) return false;
    for (const char* p = s; *p;) {
        Pair pair = nextPair(p);
        if (pair.hasValue && sameKey(pair.key, pair.keyLength, key)) {
            *out = std::move(pair.value);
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

void VellForEachSetupKeyword(const char* setupString, VellSetupKeywordVisitor visit, void* context) {
    if (!setupString || !visit) return;
    for (const char* p = setupString; *p;) {
        Pair pair = nextPair(p);
        if (pair.hasValue) visit(context, std::string(pair.key, pair.keyLength).c_str());
    }
}


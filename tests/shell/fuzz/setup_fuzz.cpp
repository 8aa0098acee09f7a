// Fuzz target for setup strings as the class reads them: the host's scanner (host/objects/setup.h)
// and vellSetup's reading of its keywords' values (shell/setup_values.h). The input is a setup
// string, then optionally a zero byte and a text that is escaped, put in front of the string as a
// value and must come back unchanged. A broken promise of the readers aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/objects/model.h"
#include "host/objects/setup.h"
#include "shell/setup_values.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The class's keywords and CREATEOBJECT's arguments, and a few of the host's.
const char* const KEYS[] = {"CREATESTANDARDGROUPS", "RENAMEDEFAULTGROUP", "VIEWGROUP", "MOVEOBJECTHANDLETOGROUP",
                            "ADDOBJECTHANDLETOGROUP", "REMOVEOBJECTHANDLEFROMGROUP", "NEWGROUP", "CREATEOBJECT",
                            "QUERYGROUPCONTENTLENGTH", "QUERYGROUPCONTENT", "CLASS", "IFEXISTS", "INGROUP",
                            "TITLE", "OBJECTID", "ICONFILE"};

// The promises every reading of key in s keeps, whatever s holds.
void readKey(const char* s, const char* key) {
    LONG length = VellSetupValueLength(s, key);
    BOOL present = VellScanSetupString(s, key, nullptr, 0);
    check((length >= 0) == (present != FALSE));
    if (!present) return;

    // Whole, in a buffer of exactly the right size (a write past it is a heap overflow).
    auto whole = std::make_unique<char[]>(size_t(length) + 1);
    check(VellScanSetupString(s, key, whole.get(), ULONG(length) + 1));
    check(std::strlen(whole.get()) == size_t(length));
    // Cut to a small buffer: a prefix, zero-terminated.
    for (ULONG size : {1u, 2u, 7u}) {
        auto cut = std::make_unique<char[]>(size);
        check(VellScanSetupString(s, key, cut.get(), size));
        size_t n = std::strlen(cut.get());
        check(n == std::min<size_t>(size_t(length), size - 1));
        check(std::memcmp(cut.get(), whole.get(), n) == 0);
    }

    // As vellSetup reads a value: whole below 1024 bytes, refused (never cut) from there on.
    char value[1024];
    exsetup::ValueRead read = exsetup::readValue(s, key, value, sizeof value);
    if (length < LONG(sizeof value)) {
        check(read == exsetup::ValueRead::Read && std::strcmp(value, whole.get()) == 0);
    } else {
        check(read == exsetup::ValueRead::TooLong && value[0] == '\0');
        return;
    }

    HOBJECT handle = 0;
    const char* title = nullptr;
    if (exsetup::splitHandleAndTitle(value, &handle, &title)) {
        check(handle != 0);
        check(title == std::strchr(value, ',') + 1);
    }
}

struct Visit {
    const char* setup;
    int read = 0;
};

void visitKeyword(void* context, const char* keyword) {
    auto* v = static_cast<Visit*>(context);
    // A keyword that carries a value is found again by its name (the empty name finds nothing).
    if (*keyword) check(VellScanSetupString(v->setup, keyword, nullptr, 0));
    // Reading every keyword of a long string again is quadratic: the first few make the point.
    if (v->read++ < 16) readKey(v->setup, keyword);
}

// Escaping text and reading it back as a value gives the text again, in front of anything.
void roundTrip(const std::string& text, const std::string& rest) {
    ULONG length = VellEscapeSetupValue(text.c_str(), nullptr, 0);
    std::vector<char> escaped(length + 1);
    check(VellEscapeSetupValue(text.c_str(), escaped.data(), ULONG(escaped.size())) == length);
    check(std::strlen(escaped.data()) == length);
    // A short buffer takes a zero-terminated prefix.
    char small[5];
    VellEscapeSetupValue(text.c_str(), small, sizeof small);
    check(std::strlen(small) == std::min<size_t>(length, sizeof small - 1));

    std::string setup = "NEWGROUP=" + std::string(escaped.data()) + ";" + rest;
    check(VellSetupValueLength(setup.c_str(), "newgroup") == LONG(text.size()));
    std::vector<char> back(text.size() + 1);
    check(VellScanSetupString(setup.c_str(), "NewGroup", back.data(), ULONG(back.size())));
    check(text == back.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = size ? std::memchr(data, 0, size) : nullptr;
    size_t first = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
    // An exact-size copy, so that a read past the zero is a heap overflow.
    auto s = std::make_unique<char[]>(first + 1);
    if (first) std::memcpy(s.get(), bytes, first);
    s[first] = '\0';

    for (const char* key : KEYS) readKey(s.get(), key);
    Visit visit{s.get()};
    VellForEachSetupKeyword(s.get(), &visitKeyword, &visit);
    ULONG option = exsetup::existsOption(s.get());
    check(option == VELL_CO_FAILIFEXISTS || option == VELL_CO_REPLACEIFEXISTS || option == VELL_CO_UPDATEIFEXISTS);

    if (zero) {
        std::string text(bytes + first + 1, size - first - 1);
        text.resize(std::strlen(text.c_str())); // up to a second zero byte
        roundTrip(text, s.get());
    }
    return 0;
}

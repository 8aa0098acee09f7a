// TESTMOD.DLL: a module for the loader tests. It appends "attach"/"detach" lines to the file named
// by TESTMOD_LOG, and refuses to attach when TESTMOD_REFUSE is set.
#include <cstdio>
#include <cstdlib>

#include "host/sys/module.h"

extern "C" {

__attribute__((visibility("default"))) ULONG VellModuleEntry(HMODULE, ULONG reason) {
    if (reason == VELL_MODULE_ATTACH && std::getenv("TESTMOD_REFUSE")) return 0;
    if (const char* log = std::getenv("TESTMOD_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(reason == VELL_MODULE_ATTACH ? "attach\n" : "detach\n", f);
            std::fclose(f);
        }
    }
    return 1;
}

__attribute__((visibility("default"))) int TestModAnswer() {
    return 42;
}
}

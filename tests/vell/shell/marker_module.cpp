// MARKER.DLL: a module whose loading leaves a trace: its constructor creates the file named by
// VELL_TEST_MARKER. It exports creation functions under a host class's name and for ShMarker (which
// builds nothing), and none for any other class.
#include <cstdio>
#include <cstdlib>

namespace {
__attribute__((constructor)) void leaveMark() {
    if (const char* path = std::getenv("VELL_TEST_MARKER"))
        if (FILE* f = std::fopen(path, "w")) std::fclose(f);
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) void* VellFolderNewClass(unsigned long, unsigned long) { return nullptr; }
__attribute__((visibility("default"))) void* ShMarkerNewClass(unsigned long, unsigned long) { return nullptr; }
__attribute__((visibility("default"))) char ShMarkerClassData[64];
__attribute__((visibility("default"))) char VellFolderClassData[64];
}

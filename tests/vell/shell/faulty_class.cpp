// FAULTY.DLL: class libraries that go wrong while their class is built, one class per way: a memory
// fault, an abort, an exit of the whole process, a build that answers no class. Nothing else.
#include <cstdlib>
#include <unistd.h>

#include "host/objects/objects.h"
#include "tests/support/test_class.h"

#define FAULTY_CLASS(Name, body)                                                          \
    extern "C" VellHostClassData Name##ClassData = {}; \
    extern "C" M_VellObject* Name##NewClass(ULONG major, ULONG minor) { \
        vtest::beginNewClass(#Name "NewClass", major, minor);                             \
        body;                                                                             \
        return nullptr;                                                                   \
    }

FAULTY_CLASS(FaultyFault, {
    static volatile uintptr_t nowhere = 8; // an address the compiler cannot see is bad
    *reinterpret_cast<volatile int*>(nowhere) = 1;
})
FAULTY_CLASS(FaultyAbort, std::abort())
FAULTY_CLASS(FaultyExit, ::_exit(3))
FAULTY_CLASS(FaultyNothing, (void)0)

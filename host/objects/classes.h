#pragma once
// The host's classes under the class-library convention (see class.h): each has its creation
// function and class data, for itself and its metaclass. Host classes are version 1.2. A class
// library asks for its parent with the parent's creation function, e.g. VellFolderNewClass(1, 2).
#include "host/objects/abstract.h"
#include "host/objects/filesystem.h"

// Class data of a host class: the class object and the tokens of its named entry points.
struct VellHostClassData {
    M_VellObject* classObject;
    VellMethodToken tokens[8];
};

constexpr ULONG VELL_HOST_CLASS_MAJOR = 1;
constexpr ULONG VELL_HOST_CLASS_MINOR = 2;

#define VELL_DECLARE_HOST_CLASS(C)                                                                 \
    extern "C" M_VellObject* C##NewClass(ULONG major, ULONG minor);                                \
    extern "C" VellHostClassData C##ClassData;                                                     \
    extern "C" VellCClassData C##CClassData;                                                       \
    extern "C" M_VellObject* M_##C##NewClass(ULONG major, ULONG minor);                            \
    extern "C" VellHostClassData M_##C##ClassData;                                                 \
    extern "C" VellCClassData M_##C##CClassData;

VELL_DECLARE_HOST_CLASS(VellObject)
VELL_DECLARE_HOST_CLASS(VellFileSystem)
VELL_DECLARE_HOST_CLASS(VellDataFile)
VELL_DECLARE_HOST_CLASS(VellFolder)
VELL_DECLARE_HOST_CLASS(VellDesktop)
VELL_DECLARE_HOST_CLASS(VellAbstract)
VELL_DECLARE_HOST_CLASS(VellProgram)
VELL_DECLARE_HOST_CLASS(VellShadow)

// Tokens of VellObjectClassData, in this order.
enum : ULONG {
    VELL_TOKEN_SAVEIMMEDIATE = 0, // "vellSaveImmediate"
    VELL_TOKEN_LOCKOBJECT = 1,    // "vellLockObject"
    VELL_TOKEN_UNLOCKOBJECT = 2,  // "vellUnlockObject"
    VELL_TOKEN_SAVEDEFERRED = 3,  // "vellSaveDeferred"
    VELL_TOKEN_QUERYHANDLE = 4,   // "vellQueryHandle"
};

#pragma once
// Modules: shared objects loaded by name or path. A name without '/' is searched on VELL_LIBPATH
// (colon-separated), then in the install's library folder, as given and, when it has no extension,
// with ".DLL" appended (the class library is VANTREL.DLL). A module that exports
// VellModuleEntry(HMODULE, ULONG reason) is called with reason 0 at its first load into the process
// and with reason 1 at its last free; a 0 answer to reason 0 fails the load.
#include "host/types.h"

typedef struct VellModule* HMODULE;
typedef ULONG (*VellModuleEntryFn)(HMODULE module, ULONG reason);
constexpr ULONG VELL_MODULE_ATTACH = 0;
constexpr ULONG VELL_MODULE_DETACH = 1;

// failText (may be NULL) receives the loader's explanation of a failure.
APIRET VellLoadModule(char* failText, ULONG failLen, const char* nameOrPath, HMODULE* out);
APIRET VellQueryProcAddr(HMODULE module, const char* name, void** address);
// The module's full file name.
APIRET VellQueryModuleName(HMODULE module, ULONG len, char* buffer);
APIRET VellFreeModule(HMODULE module);

// Whether the module (found as VellLoadModule finds it) defines and exports symbol, read from its
// dynamic symbol table without loading it: nothing of the module runs. VELL_OK when it does;
// VELLERR_PROC_NOT_FOUND when it does not; the load's codes for a missing file or folder and
// VELLERR_BAD_FORMAT for a file that is no readable shared object. failText as for VellLoadModule.
APIRET VellCheckModuleExport(char* failText, ULONG failLen, const char* nameOrPath, const char* symbol);

#pragma once
// Result codes of the host services. 0 is success; every failure a caller may need to tell apart
// has its own code.
#include "host/types.h"

enum : APIRET {
    VELL_OK = 0,
    VELLERR_INVALID_HANDLE = 1,     // a handle that names nothing (closed mutex, freed module, ...)
    VELLERR_INVALID_PARAMETER = 2,  // an argument out of range (NULL where a value is needed, bad name)
    VELLERR_NO_MEMORY = 3,
    VELLERR_TIMEOUT = 4,            // a wait ran out before the resource was had
    VELLERR_NOT_OWNER = 5,          // release of a mutex the calling thread does not hold
    VELLERR_FILE_NOT_FOUND = 6,     // module or file missing in an existing folder
    VELLERR_PATH_NOT_FOUND = 7,     // the folder of a module or file does not exist
    VELLERR_BAD_FORMAT = 8,         // a file that is not a loadable module
    VELLERR_PROC_NOT_FOUND = 9,     // a module without the requested export
    VELLERR_MODULE_FAILED = 10,     // any other module load failure (text in the failure buffer)
    VELLERR_ATTR_NOT_FOUND = 11,    // the path has no attribute of that name
    VELLERR_ATTR_TOO_LARGE = 12,    // the file system cannot hold an attribute that large
    VELLERR_NOT_SUPPORTED = 13,     // the file system has no user attributes
    VELLERR_BUFFER_OVERFLOW = 14,   // the caller's buffer is too small; the size needed is reported
    VELLERR_ALREADY_EXISTS = 15,    // a named resource of that name exists already
    VELLERR_NOT_FOUND = 16,         // a named resource (shared block, profile key, ...) does not exist
    VELLERR_ADDRESS_IN_USE = 17,    // the fixed address of a shared block is taken in this process
    VELLERR_IO = 18,                // an operating-system call failed (see errno-based text if any)
    VELLERR_BLOCK_TOO_LARGE = 19,   // a shared block larger than the host maps (VELL_SHM_MAX_SIZE)
};

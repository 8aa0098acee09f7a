#pragma once
// Extended attributes of a path, in Linux's "user." namespace ("VANTREL.CONTENTLIST" is stored as
// "user.VANTREL.CONTENTLIST"). Writes are write-through: on disk when the call returns.
#include "host/types.h"

// Reads the attribute. buffer may be NULL to ask for the size. *size is the buffer size on entry
// and the attribute's size on return. VELLERR_ATTR_NOT_FOUND when the path has no such attribute
// (distinct from any failed read); VELLERR_BUFFER_OVERFLOW (with *size set) when it does not fit.
APIRET VellReadAttribute(const char* path, const char* name, void* buffer, ULONG* size);
// Writes it. VELLERR_ATTR_TOO_LARGE when the file system cannot hold that much;
// VELLERR_NOT_SUPPORTED when it has no user attributes: callers keep the data elsewhere.
APIRET VellWriteAttribute(const char* path, const char* name, const void* data, ULONG size);
// Removes it; VELLERR_ATTR_NOT_FOUND when there was none.
APIRET VellDeleteAttribute(const char* path, const char* name);

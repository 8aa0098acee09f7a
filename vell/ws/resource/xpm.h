#pragma once
// Decoding of the XPM images that modules carry as pointer resources.
#include "host/ws/resource.h"

// lines: the XPM array; count: its number of lines. FALSE for a malformed image (nothing
// allocated).
bool VellDecodeXpm(const char* const* lines, ULONG count, VellPointerImage* image);

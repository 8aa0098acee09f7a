#pragma once
#include "host/types.h"

// The host's version: 20.45, or what VELL_HOST_VERSION=major.minor says (tests play older hosts).
void VellQueryHostVersion(ULONG* major, ULONG* minor);

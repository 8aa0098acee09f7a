#pragma once
// The 38 new methods of ExVantrel in release order: name and entry of each.
#include "shell/ex_vantrel_api.h"

extern const VellMethod exVantrelMethods[EX_VANTREL_METHOD_COUNT];

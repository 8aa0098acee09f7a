#pragma once
// The named entries of the class: the 38 new methods in release order, and the hooks of the
// folder class it overrides in registration order, each a plain function with the object first.
#include "shell/ex_vantrel_api.h"

extern const VellMethod exVantrelMethods[EX_VANTREL_METHOD_COUNT];

// A hook entry runs ExVantrel's own implementation (not a subclass's), so that a subclass can
// reach it by name as its parent's method.
extern const VellMethod exVantrelHooks[];
extern const ULONG exVantrelHookCount;

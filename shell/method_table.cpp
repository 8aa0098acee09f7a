// The dispatch stubs of the 38 new methods: plain functions with the object first, which the
// method tokens carry, so that callers binding by position reach the object's own method.
#include "shell/method_table.h"

namespace {
#define EX_STUB(name, ret, params, args)                                                           \
    ret stub_##name EX_PREPEND_SELF(EX_UNPAREN params) { return self->name args; }
EX_VANTREL_METHODS(EX_STUB)
#undef EX_STUB
} // namespace

const VellMethod exVantrelMethods[EX_VANTREL_METHOD_COUNT] = {
#define EX_ENTRY(name, ret, params, args) {#name, reinterpret_cast<void*>(&stub_##name)},
    EX_VANTREL_METHODS(EX_ENTRY)
#undef EX_ENTRY
};

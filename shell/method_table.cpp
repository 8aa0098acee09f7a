// The dispatch stubs of the 38 new methods (plain functions with the object first, which the
// method tokens carry, so that callers binding by position reach the object's own method), and the
// entries of the overridden folder hooks, registered by name.
#include "shell/method_table.h"

// The folder hooks ExVantrel overrides, in registration order: name, result, parameters, arguments.
#define EX_VANTREL_HOOKS(X)                                                                        \
    X(vellInitData, void, (), ())                                                                  \
    X(vellUnInitData, void, (), ())                                                                \
    X(vellSaveState, BOOL, (), ())                                                                 \
    X(vellRestoreState, BOOL, (ULONG reserved), (reserved))                                        \
    X(vellSetFldrAttr, BOOL, (ULONG attributes, ULONG view), (attributes, view))                   \
    X(vellSetFldrFont, BOOL, (const char* font, ULONG view), (font, view))                         \
    X(vellAddToContent, BOOL, (VellObject * object), (object))                                     \
    X(vellDeleteFromContent, BOOL, (VellObject * object), (object))                                \
    X(vellQueryStyle, ULONG, (), ())                                                               \
    X(vellCopiedFromTemplate, void, (), ())                                                        \
    X(vellSetup, BOOL, (const char* setupString), (setupString))                                   \
    X(vellFree, BOOL, (), ())                                                                      \
    X(vellQueryDefaultView, ULONG, (), ())                                                         \
    X(vellOpen, HWND, (HWND container, ULONG view, MPARAM param), (container, view, param))            \
    X(vellFilterPopupMenu, ULONG, (ULONG flags, HWND owner, BOOL fromContainer), (flags, owner, fromContainer)) \
    X(vellModifyPopupMenu, BOOL, (HWND menu, HWND container, ULONG position), (menu, container, position)) \
    X(vellMenuItemSelected, BOOL, (HWND frame, ULONG menuId), (frame, menuId))                     \
    X(vellMenuItemHelpSelected, BOOL, (ULONG menuId), (menuId))                                    \
    X(vellDragOver, MRESULT, (HWND container, void* dragInfo), (container, dragInfo))              \
    X(vellDrop, MRESULT, (HWND container, void* dragInfo, void* dragItem), (container, dragInfo, dragItem))

namespace {
// The call is unqualified, so a virtual method resolves to the override of self's own class. Rows
// returning void need no separate macro, because C++ lets a void function return a void
// expression.
#define EX_STUB(name, ret, params, args)                                                           \
    ret stub_##name EX_PREPEND_SELF(EX_UNPAREN params) { return self->name args; }
// This list also fills exVantrelMethods below, so each stub and its table entry come from the same
// row and cannot drift apart.
EX_VANTREL_METHODS(EX_STUB)
#undef EX_STUB

#define EX_HOOK(name, ret, params, args)                                                           \
    ret hook_##name EX_PREPEND_SELF(EX_UNPAREN params) { return self->ExVantrel::name args; }
EX_VANTREL_HOOKS(EX_HOOK)
#undef EX_HOOK
} // namespace

// Row order is part of the contract, since callers may bind by position: inserting or moving a row
// shifts the index of those after it. More rows than EX_VANTREL_METHOD_COUNT fail to compile, but
// fewer leave null entries at the end without an error. The cast drops the signature, so a caller
// must cast back to the exact type, object first.
const VellMethod exVantrelMethods[EX_VANTREL_METHOD_COUNT] = {
#define EX_ENTRY(name, ret, params, args) {#name, reinterpret_cast<void*>(&stub_##name)},
    EX_VANTREL_METHODS(EX_ENTRY)
#undef EX_ENTRY
};

// The hooks call with an explicit ExVantrel:: qualifier, which turns virtual dispatch off. Without
// it, a subclass override calling its parent's entry would land in itself again and recurse
// without end. For example, the vellSetFldrAttr row gives a hook that runs
// self->ExVantrel::vellSetFldrAttr(attributes, view).
const VellMethod exVantrelHooks[] = {
#define EX_ENTRY(name, ret, params, args) {#name, reinterpret_cast<void*>(&hook_##name)},
    EX_VANTREL_HOOKS(EX_ENTRY)
#undef EX_ENTRY
};
// Taken from the array, so it follows the list: the 20 rows above give 20. It has to be computed
// here, because the header declares the array without a bound and sizeof cannot be applied to it
// elsewhere.
const ULONG exVantrelHookCount = sizeof exVantrelHooks / sizeof exVantrelHooks[0];

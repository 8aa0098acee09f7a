/*
 * One macro table drives the whole binding: each row of EX_VANTREL_METHODS is expanded once into a
 * position and once into a function pointer type, so the two cannot drift apart. ExVantrelNewClass
 * fills the token array in the same order, and a caller pairs EXPOS_ and ExFn_ names of the same
 * method to make a call. The class must be built before the tokens are read, since they are zero
 * until then. Row order is part of the interface: a row inserted in the middle shifts the
 * positions after it, and callers built with the old numbers would then reach a different method.
 */
#pragma once
// The class interface of ExVantrel as the object model sees it: the six exports, and the 38 new
// methods by position. A caller that binds by position takes the token at the method's position
// in ExVantrelClassData, resolves it for the object (VellResolveToken) and calls the entry with the
// object first:
//
//   auto add = reinterpret_cast<ExFn_exAddGroupAfter>(
//       VellResolveToken(folder, ExVantrelClassData.tokens[EXPOS_exAddGroupAfter]));
//   Group* g = add(folder, "Games", nullptr);
#include "shell/ex_vantrel.h"

// name, result, parameters, arguments; in release order.
#define EX_VANTREL_METHODS(X)                                                                      \
    X(exSetGroupTitle, BOOL, (Group * group, const char* title), (group, title))                   \
    X(exQueryGroupTitle, BOOL, (Group * group, char* buffer), (group, buffer))                     \
    X(exAddObjectHandleToGroup, BOOL, (HOBJECT handle, Group * group), (handle, group))            \
    X(exAddObjectToGroup, BOOL, (VellObject * object, Group * group), (object, group))             \
    X(exRemoveObjectFromGroup, BOOL, (VellObject * object, Group * group), (object, group))        \
    X(exRemoveObjectHandleFromGroup, BOOL, (HOBJECT handle, Group * group), (handle, group))       \
    X(exRemoveGroup, BOOL, (Group * group), (group))                                               \
    X(exAddGroupAfter, Group*, (const char* title, Group* after), (title, after))                  \
    X(exMoveGroupAfter, BOOL, (Group * group, Group * after), (group, after))                      \
    X(exMoveGroupObjectAfter, BOOL, (Group * group, VellObject * object, VellObject * after),      \
      (group, object, after))                                                                      \
    X(exSortGroups, BOOL, (), ())                                                                  \
    X(exSortGroupContents, BOOL, (Group * group), (group))                                         \
    X(exGroupListBeginEnum, ExListEnum*, (), ())                                                   \
    X(exGroupListEndEnum, BOOL, (ExListEnum * listEnum), (listEnum))                               \
    X(exGroupListNext, BOOL, (ExListEnum * listEnum, Group * *group), (listEnum, group))           \
    X(exGroupListCount, ULONG, (), ())                                                             \
    X(exGroupListIncludes, BOOL, (Group * group), (group))                                         \
    X(exGroupsIncludeCount, ULONG, (VellObject * object), (object))                                \
    X(exGroupObjectListBeginEnum, ExListEnum*, (Group * group), (group))                           \
    X(exGroupObjectListEndEnum, BOOL, (Group * group, ExListEnum * listEnum), (group, listEnum))   \
    X(exGroupObjectListNext, BOOL, (Group * group, ExListEnum * listEnum, HOBJECT * handle),       \
      (group, listEnum, handle))                                                                   \
    X(exGroupObjectListCount, ULONG, (Group * group), (group))                                     \
    X(exGroupObjectListIncludes, BOOL, (Group * group, HOBJECT handle), (group, handle))           \
    X(exQueryGroupList, ExList*, (), ())                                                           \
    X(exBeginChanges, APIRET, (), ())                                                              \
    X(exEndChanges, APIRET, (), ())                                                                \
    X(exAreChangesInProgress, BOOL, (), ())                                                        \
    X(exNotifyOpenViews, BOOL, (ULONG message, MPARAM mp1, MPARAM mp2, ULONG panes),               \
      (message, mp1, mp2, panes))                                                                  \
    X(exProcessNotifications, void, (ExList * notifications, ULONG panes), (notifications, panes)) \
    X(exQueryObjectGroup, Group*, (VellObject * object), (object))                                 \
    X(exQueryMiscGroup, Group*, (), ())                                                            \
    X(exQuerySelectedGroupTitle, ULONG, (char* buffer), (buffer))                                  \
    X(exSetSelectedGroupTitle, BOOL, (const char* title), (title))                                 \
    X(exQueryHideOnOpen, BOOL, (), ())                                                             \
    X(exSetHideOnOpen, BOOL, (BOOL hide), (hide))                                                  \
    X(exRequestObjectMutexSem, APIRET, (ULONG timeoutMs), (timeoutMs))                             \
    X(exReleaseObjectMutexSem, APIRET, (), ())                                                     \
    X(exAssertObjectMutexSem, ULONG, (), ())

// EXPOS_<method>: the method's position (0-based) among the tokens.
#define EX_POSITION(name, ret, params, args) EXPOS_##name,
// Each row expands to a name with a trailing comma, so the count takes the value after the last
// position. exSetGroupTitle is 0, exAddGroupAfter is 7, exAssertObjectMutexSem is 37, and the
// count is therefore 38.
enum : ULONG { EX_VANTREL_METHODS(EX_POSITION) EX_VANTREL_METHOD_COUNT };
#undef EX_POSITION

// ExFn_<method>: the entry's type, the object first.
#define EX_PREPEND_SELF(...) (ExVantrel * self __VA_OPT__(, ) __VA_ARGS__)
// Placed in front of a parenthesised parameter list, it strips the parentheses, which lets the
// parameters join the list that starts with self.
#define EX_UNPAREN(...) __VA_ARGS__
// The row for exSetGroupTitle becomes a pointer to a function returning BOOL and taking
// (ExVantrel* self, Group* group, const char* title). For exSortGroups the parameter list is
// empty, so __VA_OPT__ drops the comma and only self remains. The args column is not used here.
#define EX_FN_TYPE(name, ret, params, args) typedef ret(*ExFn_##name) EX_PREPEND_SELF(EX_UNPAREN params);
// No semicolon follows because each expanded typedef brings its own.
EX_VANTREL_METHODS(EX_FN_TYPE)
#undef EX_FN_TYPE

static_assert(EX_VANTREL_METHOD_COUNT == 38, "the class interface has 38 new methods");

// The class data of the two classes: the class object and one token per new method.
struct ExVantrelClassDataT {
    // Null until the class is built, and filled after the tokens.
    M_VellObject* classObject;
    // Indexed by EXPOS_ values; the array grows with the method table, so its size is part of the
    // layout that callers see.
    VellMethodToken tokens[EX_VANTREL_METHOD_COUNT];
};
// Has no token array: the metaclass hooks are registered by name and their tokens are not kept.
struct M_ExVantrelClassDataT {
    M_VellObject* classObject;
};

extern "C" {
// Takes the version the caller was built for and returns the one class object of the process,
// building it on the first call. It builds the metaclass too, so a caller need not create that
// first.
M_VellObject* ExVantrelNewClass(ULONG major, ULONG minor);
extern ExVantrelClassDataT ExVantrelClassData;
// Receives the parent class object and the instance data value during the build, before the class
// is registered.
extern VellCClassData ExVantrelCClassData;
M_VellObject* M_ExVantrelNewClass(ULONG major, ULONG minor);
extern M_ExVantrelClassDataT M_ExVantrelClassData;
extern VellCClassData M_ExVantrelCClassData;
}

// Serves as the ceiling for callers' versions, as the version the class is created with, and as
// the version asked of the parent classes. Raising it therefore also changes what is requested of
// VellFolder and M_VellFolder.
constexpr ULONG EX_VANTREL_MAJOR = 1;
constexpr ULONG EX_VANTREL_MINOR = 2;

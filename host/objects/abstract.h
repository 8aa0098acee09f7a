#pragma once
// Abstract objects: they have no file of their own and live in the profile under their folder's
// handle, appearing in that folder's contents. Programs start an executable (never through a
// shell: the arguments are passed as they stand) or a freedesktop .desktop file; shadows link to
// another object by handle and follow it when it moves.
#include "host/objects/object.h"

class VellAbstract : public VellObject {
public:
    explicit VellAbstract(M_VellObject* classObject);
};

class VellProgram : public VellAbstract {
public:
    explicit VellProgram(M_VellObject* classObject);
    ~VellProgram() override;
    // EXENAME and PARAMETERS (and the base keywords).
    BOOL vellSetup(const char* setupString) override;
    BOOL vellSaveState() override;
    BOOL vellRestoreState(ULONG reserved) override;
    HWND vellOpen(HWND container, ULONG view, MPARAM param) override;
    ULONG vellQueryDefaultView() override;

    std::string vellQueryExecutable() const;
    std::string vellQueryParameters() const;

private:
    struct Program;
    Program* program_;
};

class VellShadow : public VellAbstract {
public:
    explicit VellShadow(M_VellObject* classObject);
    ~VellShadow() override;
    BOOL vellSaveState() override;
    BOOL vellRestoreState(ULONG reserved) override;
    HWND vellOpen(HWND container, ULONG view, MPARAM param) override;
    ULONG vellQueryStyle() override;

    // The linked object (woken), or NULL when it no longer exists.
    VellObject* vellQueryShadowedObject();
    HOBJECT vellQueryShadowedHandle() const;
    BOOL vellSetLinkToObject(VellObject* original);

private:
    HOBJECT original_ = 0;
};

class M_VellAbstract : public M_VellObject {
public:
    using M_VellObject::M_VellObject;
    ULONG vellclsQueryStyle() override;
};
class M_VellProgram : public M_VellAbstract {
public:
    using M_VellAbstract::M_VellAbstract;
    BOOL vellclsQueryDefaultHelp(ULONG* panel, char* library) override;
    const char* vellclsQueryTitle() override;
    ULONG vellclsQueryDefaultView() override;
};
class M_VellShadow : public M_VellAbstract {
public:
    using M_VellAbstract::M_VellAbstract;
    BOOL vellclsQueryDefaultHelp(ULONG* panel, char* library) override;
    const char* vellclsQueryTitle() override;
    ULONG vellclsQueryStyle() override;
};

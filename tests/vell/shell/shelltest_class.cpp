// SHELLTEST.DLL: a class library for the shell's end-to-end tests, built by the class-library
// convention. ShTestThing is an abstract object with a note kept in its saved state and setup
// keywords that answer through named shared memory, refuse (and say so), fault or take their time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/objects/objects.h"
#include "host/objects/setup_report.h"
#include "host/sys/shm.h"
#include "host/sys/thread.h"
#include "tests/support/test_class.h"

namespace {

constexpr const char* kKey = "ShTestThing";

class ShTestThing : public VellAbstract {
public:
    using VellAbstract::VellAbstract;

    BOOL vellSetup(const char* s) override {
        char value[256];
        if (VellScanSetupString(s, "HANG", value, sizeof value)) VellSleep(ULONG(std::strtoul(value, nullptr, 10)));
        if (VellScanSetupString(s, "FAULT", nullptr, 0)) {
            // An address the compiler cannot see is bad, so the fault really is a memory fault.
            static volatile uintptr_t nowhere = 8;
            *reinterpret_cast<volatile int*>(nowhere) = 1;
        }
        if (VellScanSetupString(s, "NOTE", value, sizeof value)) {
            {
                std::lock_guard lk(mu_);
                note_ = value;
            }
            vellSaveDeferred(); // written a little later, or at the shell's end
        }
        BOOL ok = VellAbstract::vellSetup(s);
        // After the base, so a TITLE in the same string shows in the answer.
        if (VellScanSetupString(s, "SHMWRITE", value, sizeof value)) writeShared(value);
        if (VellScanSetupString(s, "REFUSE", nullptr, 0)) {
            VellSetupRefused("REFUSE");
            ok = FALSE;
        }
        return ok;
    }
    BOOL vellSaveState() override {
        std::string note;
        {
            std::lock_guard lk(mu_);
            note = note_;
        }
        vellSaveString(kKey, 1, note.c_str());
        return VellAbstract::vellSaveState();
    }
    BOOL vellRestoreState(ULONG reserved) override {
        char buf[256];
        ULONG size = sizeof buf;
        if (vellRestoreString(kKey, 1, buf, &size)) {
            std::lock_guard lk(mu_);
            note_ = buf;
        }
        return VellAbstract::vellRestoreState(reserved);
    }

private:
    // "<title>|<note>" with its zero, cut to the block the caller made.
    void writeShared(const char* name) {
        void* base = nullptr;
        ULONG size = 0;
        if (VellGetNamedSharedMem(&base, name, &size) != VELL_OK) return;
        std::string text;
        {
            std::lock_guard lk(mu_);
            text = vellQueryTitle() + "|" + note_;
        }
        std::snprintf(static_cast<char*>(base), size, "%s", text.c_str());
        VellFreeMem(base);
    }

    std::mutex mu_;
    std::string note_;
};

class M_ShTestThing : public M_VellAbstract {
public:
    using M_VellAbstract::M_VellAbstract;
    const char* vellclsQueryTitle() override { return "Test Thing"; }
};

} // namespace

extern "C" {
VellHostClassData ShTestThingClassData = {};
VellCClassData ShTestThingCClassData = {};
VellHostClassData M_ShTestThingClassData = {};
VellCClassData M_ShTestThingCClassData = {};

M_VellObject* M_ShTestThingNewClass(ULONG major, ULONG minor) {
    vtest::beginNewClass("M_ShTestThingNewClass", major, minor);
    if (M_ShTestThingClassData.classObject) return M_ShTestThingClassData.classObject;
    M_VellObject* parent = M_VellAbstractNewClass(1, 2);
    if (!parent) VELL_FATAL(VELLFATAL_NO_PARENT);
    auto* meta = new M_VellObject("M_ShTestThing", 1, 2, parent, nullptr, nullptr);
    M_ShTestThingCClassData = {parent, 0};
    VellClassMgrRegisterClassObject(meta);
    M_ShTestThingClassData.classObject = meta;
    return meta;
}

M_VellObject* ShTestThingNewClass(ULONG major, ULONG minor) {
    vtest::beginNewClass("ShTestThingNewClass", major, minor);
    if (ShTestThingClassData.classObject) return ShTestThingClassData.classObject;
    M_VellObject* parent = VellAbstractNewClass(1, 2);
    if (!parent) VELL_FATAL(VELLFATAL_NO_PARENT);
    M_VellObject* meta = M_ShTestThingNewClass(0, 0);
    auto* cls = new M_ShTestThing("ShTestThing", 1, 2, parent, meta,
                                  [](M_VellObject* c) -> VellObject* { return new ShTestThing(c); });
    ShTestThingCClassData = {parent, 0};
    VellClassMgrRegisterClassObject(cls);
    ShTestThingClassData.classObject = cls;
    return cls;
}
}

// The host client API as a program (the installer) uses it: the host's codes for every refusal,
// the class list in the class registry's own layout.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "host/client.h"
#include "shell_fixture.h"

namespace vtest {
namespace {

// Calls the client API directly from the test program and checks what a caller can rely on. The
// class list is fetched by asking for the size first and then passing a buffer. Refused calls
// return false or zero and leave a code and a text to be read afterwards, whereas an object that
// answers no to a setup string leaves VELL_OK. Each test registers the test class before using it.
TEST_F(ShellProcess, ClassListComesInTheRegistryLayout) {
    ASSERT_TRUE(VellClientRegisterClass("ShTestThing", kTestModule.c_str())) << VellClientErrorText();
    ULONG size = 0;
    EXPECT_FALSE(VellClientEnumClasses(nullptr, &size));
    EXPECT_EQ(VellClientLastError(), VELLERR_BUFFER_OVERFLOW);
    ASSERT_GT(size, sizeof(VellClassListEntry));
    // One byte too few must be refused as well, with the needed size written back so that the
    // caller can retry.
    ULONG small = size - 1;
    std::vector<char> buf(size);
    EXPECT_FALSE(VellClientEnumClasses(buf.data(), &small));
    EXPECT_EQ(small, size);
    ASSERT_TRUE(VellClientEnumClasses(buf.data(), &size));
    bool found = false;
    // Follows the next pointers up to null rather than stepping by entry size; buf must outlive
    // the walk.
    for (auto* e = reinterpret_cast<VellClassListEntry*>(buf.data()); e; e = e->next)
        if (!std::strcmp(e->className, "ShTestThing")) found = !std::strcmp(e->module, kTestModule.c_str());
    EXPECT_TRUE(found);
}

TEST_F(ShellProcess, RefusalsCarryTheHostsCodes) {
    ASSERT_TRUE(VellClientRegisterClass("ShTestThing", kTestModule.c_str())) << VellClientErrorText();
    HOBJECT thing = VellClientCreateObject("ShTestThing", "Thing", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
    ASSERT_NE(thing, 0u) << VellClientErrorText();

    struct Case {
        const char* what;
        std::function<bool()> call;
        APIRET code;
    };
    // Each call returns true on success, so all must return false. The destroyed handle row needs
    // its first destroy to succeed: if that one failed, the second would be skipped and the code
    // would be the first one's.
    const Case cases[] = {
        {"unknown class", [] { return VellClientCreateObject("NoSuch", "T", "", "<VELL_DESKTOP>", 0) != 0; },
         VELLERR_CLASS_NOT_FOUND},
        {"missing module", [] { return VellClientRegisterClass("ShOther", "/nonexistent-vell/X.DLL") != 0; },
         VELLERR_CLASS_MODULE},
        {"bad option", [] { return VellClientCreateObject("ShTestThing", "T", "", "<VELL_DESKTOP>", 7) != 0; },
         VELLERR_INVALID_PARAMETER},
        {"unknown id", [] { return VellClientQueryObjectHandle("<NOPE>") != 0; }, VELLERR_OBJECT_NOT_FOUND},
        {"malformed handle", [] { return VellClientDestroyObject("0x") != 0; }, VELLERR_INVALID_PARAMETER},
        {"destroyed handle", [thing] { return VellClientDestroyObject(thing) && VellClientDestroyObject(thing); },
         VELLERR_OBJECT_NOT_FOUND},
        {"not registered", [] { return VellClientDeregisterClass("NoSuch") != 0; }, VELLERR_CLASS_NOT_REGISTERED},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        // Read before any other client call, so the code belongs to the refusal just made.
        EXPECT_EQ(VellClientLastError(), c.code) << c.what << ": " << VellClientErrorText();
        EXPECT_STRNE(VellClientErrorText(), "") << c.what;
    }
}

TEST_F(ShellProcess, HooksFalseIsAnAnswerNotAnError) {
    ASSERT_TRUE(VellClientRegisterClass("ShTestThing", kTestModule.c_str())) << VellClientErrorText();
    HOBJECT thing = VellClientCreateObject("ShTestThing", "Thing", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
    ASSERT_NE(thing, 0u);
    EXPECT_FALSE(VellClientSetObjectData(thing, "REFUSE=YES;"));
    // False alone does not mean failure: callers must read the last error to tell a refusing
    // object from a failed request.
    EXPECT_EQ(VellClientLastError(), VELL_OK);
    EXPECT_TRUE(VellClientSetObjectData(thing, "TITLE=Other;"));
    char name[16];
    // The query takes a name, so the handle is written as hex text; "0x", eight digits and the
    // terminator need 11 of the 16 bytes.
    std::snprintf(name, sizeof name, "0x%X", unsigned(thing));
    VellClientObjectInfo info;
    ASSERT_TRUE(VellClientQueryObject(name, &info)) << VellClientErrorText();
    EXPECT_EQ(info.title, "Other");
    EXPECT_EQ(info.folder, VellClientQueryObjectHandle("<VELL_DESKTOP>"));
    std::vector<VellClientContent> contents;
    ASSERT_TRUE(VellClientListContents("<VELL_DESKTOP>", &contents));
    // Beside the standard folders' shadows a first start puts there.
    auto listed = std::find_if(contents.begin(), contents.end(), [&](const VellClientContent& c) { return c.handle == thing; });
    // Must stop the test here, since the next line dereferences the iterator.
    ASSERT_NE(listed, contents.end());
    EXPECT_EQ(listed->className, "ShTestThing");
}

} // namespace
} // namespace vtest

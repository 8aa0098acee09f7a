// Handles given out before their records are written (a burst of new files in an open folder):
// whatever may name them is written after them, a forgotten one leaves no record behind, and the
// writer writes the rest soon.
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "fixture.h"
#include "host/sys/xattr.h"
#include "vell/objects/internal.h"

using vtest::ObjectModelTest;

namespace {

bool recorded(HOBJECT h) {
    vellmodel::Record r;
    return vellmodel::readRecord(h, &r);
}

bool waitFor(const std::function<bool()>& pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST_F(ObjectModelTest, HandlesWhoseRecordsWaitAreWrittenBeforeWhatMayNameThem) {
    const std::string file = desktopPath() + "/attributes.txt";
    writeFile(file);
    struct Case {
        const char* name;
        std::function<void(const std::vector<HOBJECT>&)> write;
        bool forgetsFirst; // the first handle is forgotten: its record must not come back
        bool atOnce;       // written when write returns (else: soon after)
    } cases[] = {
        {"an attribute of a file", [&](auto&) { EXPECT_EQ(VellWriteAttribute(file.c_str(), "test", "x", 1), VELL_OK); }, false, true},
        {"an object's saved state", [&](auto&) { EXPECT_TRUE(desktop_->vellSaveLong("Test", 1, 7)); }, false, true},
        {"a handle forgotten", [](auto& hs) { vellmodel::forgetHandle(hs[0]); }, true, true},
        {"the object model's end", [](auto&) { vellmodel::stopLaterHandles(); }, false, true},
        {"the writer, let go", [](auto&) { vellmodel::holdLaterWriter(false); }, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vellmodel::holdLaterWriter(true);
        std::vector<vellmodel::Record> records;
        for (int i = 0; i < 3; ++i)
            records.push_back({"VellDataFile", ObjectKind::FileSystem, desktopPath() + "/later" + std::to_string(++n), 0});
        const std::vector<HOBJECT> hs = vellmodel::allocateHandles(records, vellmodel::Write::Later);
        ASSERT_EQ(hs.size(), records.size());
        for (HOBJECT h : hs) ASSERT_FALSE(recorded(h)) << "the writer is held: nothing is written yet";
        c.write(hs);
        auto allThere = [&] {
            for (size_t i = c.forgetsFirst ? 1 : 0; i < hs.size(); ++i)
                if (!recorded(hs[i])) return false;
            return true;
        };
        if (c.atOnce)
            EXPECT_TRUE(allThere());
        else
            EXPECT_TRUE(waitFor(allThere));
        vellmodel::holdLaterWriter(false);
        vellmodel::writeLaterHandles();
        if (c.forgetsFirst) EXPECT_FALSE(recorded(hs[0])) << "a forgotten handle's record came back";
        for (size_t i = c.forgetsFirst ? 1 : 0; i < hs.size(); ++i) {
            vellmodel::Record r;
            ASSERT_TRUE(vellmodel::readRecord(hs[i], &r));
            EXPECT_EQ(r.path, records[i].path);
        }
    }
}

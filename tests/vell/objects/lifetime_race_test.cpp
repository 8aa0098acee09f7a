// Object lifetime across threads: one folder populated, read, changed and emptied by many threads at
// once, for a fixed number of rounds (under ThreadSanitizer and AddressSanitizer in
// scripts/test --tsan and --asan). VANTREL_RACE_SECONDS=N runs the same threads for N seconds
// instead (scripts/stress --lifetime, the soak).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "fixture.h"

using vtest::ObjectModelTest;

namespace {

// Runs body(round) on its own thread for the given rounds, or until the soak's deadline.
class Worker {
public:
    Worker(int rounds, std::chrono::steady_clock::time_point until, std::function<void(std::mt19937&, int)> body)
        : thread_([=, this] {
              std::mt19937 random(unsigned(std::hash<std::thread::id>()(std::this_thread::get_id())));
              for (int round = 0; soak(until) ? std::chrono::steady_clock::now() < until : round < rounds; ++round) {
                  VellObjectScope scope; // one round is one unit of work, as a request or a message is
                  body(random, round);
                  done_.fetch_add(1, std::memory_order_relaxed);
              }
          }) {}
    ~Worker() { join(); }
    // The rounds it ran, once it ended.
    int join() {
        if (thread_.joinable()) thread_.join();
        return done_.load();
    }
    static bool soak(std::chrono::steady_clock::time_point until) {
        return until != std::chrono::steady_clock::time_point();
    }

private:
    std::atomic<int> done_{0};
    std::thread thread_;
};

// The awake members of f, walked as the standard groups and a folder view walk them.
std::vector<VellObject*> members(VellFolder* f) {
    std::vector<VellObject*> out;
    for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o)) out.push_back(o);
    return out;
}

VellObject* anyMember(VellFolder* f, std::mt19937& random) {
    std::vector<VellObject*> all = members(f);
    if (all.empty()) return nullptr;
    return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)];
}

std::set<std::string> namesOnDisk(const std::string& dir) {
    std::set<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

} // namespace

// Populates, deletes, renames, moves, files made and removed behind the model's back, a fill by
// handles (a Group View's), walks that lock and note records (the standard groups', a view's),
// deferred saves and dormancy, all on one folder at once. Every pointer each thread uses comes from
// a look-up in its round or from a hold of its own; the sanitizers see any that outlives its object.
// At the end the folder's awake contents are what is on disk: no object lost, none made for a file
// that was gone (a ghost), and every member answers to its handle.
TEST_F(ObjectModelTest, ObjectsOfOneFolderSurviveEveryThreadAtOnce) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    const char* soakSeconds = std::getenv("VANTREL_RACE_SECONDS");
    const auto until = soakSeconds ? std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(soakSeconds))
                                   : std::chrono::steady_clock::time_point();
    constexpr int ROUNDS = 150;
    VellFolder* busy = nullptr;
    VellFolder* elsewhere = nullptr;
    std::string dir, otherDir;
    {
        VellObjectScope setup;
        busy = makeFolder("Busy", "ExTest");
        elsewhere = makeFolder("Elsewhere");
        ASSERT_NE(busy, nullptr);
        ASSERT_NE(elsewhere, nullptr);
        busy->vellLockObject(); // both stay awake: the test's pointers to them outlive every round
        elsewhere->vellLockObject();
        dir = busy->vellQueryPath();
        otherDir = elsewhere->vellQueryPath();
        for (int i = 0; i < 60; ++i) writeFile(dir + "/f" + std::to_string(i));
        for (int i = 0; i < 4; ++i) ASSERT_NE(VellCreateObject("ExTest", ("sub" + std::to_string(i)).c_str(), "", dir.c_str(), 0), 0u);
        ASSERT_TRUE(busy->vellPopulate());
    }
    std::atomic<int> made{0};
    std::chrono::steady_clock::time_point nextDormancy{}; // the saves thread's own
    {
        std::vector<std::unique_ptr<Worker>> workers;
        auto start = [&](std::function<void(std::mt19937&, int)> body) {
            workers.push_back(std::make_unique<Worker>(ROUNDS, until, std::move(body)));
        };
        // Populates (a view's reader, the live folder's refresh).
        for (int i = 0; i < 2; ++i) start([&](std::mt19937&, int) { busy->vellPopulate(); });
        // Deletes: of members, and of a file made for the purpose.
        start([&](std::mt19937& random, int round) {
            std::string path = dir + "/d" + std::to_string(round) + "_" + std::to_string(made++);
            writeFile(path);
            if (VellObject* o = VellQueryObjectById(path.c_str())) o->vellDelete();
            if (round % 3 == 0)
                if (VellObject* o = anyMember(busy, random)) o->vellDelete();
        });
        // Renames.
        start([&](std::mt19937& random, int round) {
            if (VellObject* o = anyMember(busy, random))
                o->vellSetTitle(("r" + std::to_string(round) + "_" + std::to_string(made++)).c_str());
        });
        // Moves out and back.
        start([&](std::mt19937& random, int) {
            if (VellObject* o = anyMember(busy, random)) o->vellMoveObject(elsewhere);
            std::vector<VellObject*> away = members(elsewhere);
            if (!away.empty()) away.front()->vellMoveObject(busy);
        });
        // Another program: files made and removed behind the model's back, the folder kept at about
        // 60 entries so that a long soak keeps every thread busy.
        start([&](std::mt19937& random, int round) {
            std::vector<std::string> names;
            for (auto& e : std::filesystem::directory_iterator(dir))
                if (e.is_regular_file()) names.push_back(e.path().string());
            for (size_t n = names.size(); n < 60; n += 4)
                writeFile(dir + "/x" + std::to_string(round) + "_" + std::to_string(made++));
            if (!names.empty()) ::unlink(names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(random)].c_str());
        });
        // A fill by handles, a slice at a time, reading what it shows (a Group View's fill).
        start([&](std::mt19937&, int) {
            VellObject* objects[64];
            HOBJECT handles[64];
            VellObject* shown[64];
            ULONG n = busy->vellQueryContents(nullptr, 64, objects, handles);
            VellQueryObjects(handles, n, shown);
            for (ULONG i = 0; i < n; ++i)
                if (shown[i]) {
                    EXPECT_FALSE(shown[i]->vellQueryTitle().empty());
                    EXPECT_NE(shown[i]->vellGetClassName()[0], '\0');
                }
        });
        // Walks that lock what they read and note a record on it (the standard groups, a view).
        start([&](std::mt19937&, int) {
            VellUseItem note{VELL_USAGE_LINK, nullptr};
            for (VellObject* o : members(busy)) {
                o->vellLockObject();
                bool noted = o->vellAddToObjUseList(&note);
                o->vellQueryHandle();
                o->vellQueryTitle();
                if (noted) o->vellDeleteFromObjUseList(&note);
                o->vellUnlockObject();
            }
        });
        // Deferred saves, the saver's writes and dormancy.
        start([&](std::mt19937& random, int round) {
            VellObject* o = anyMember(busy, random);
            if (!o) return;
            o->vellSaveDeferred();
            if (round % 5 == 0) VellFlushDeferredSaves();
            // Every member dormant at once, but not all the time: the others need members to work on.
            if (round % 7 == 0 && std::chrono::steady_clock::now() >= nextDormancy) {
                VellMakeDormantObjects(0);
                nextDormancy = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            }
        });
        long rounds = 0;
        for (auto& w : workers) rounds += w->join();
        // The soak's figure (scripts/stress --lifetime).
        if (Worker::soak(until)) std::printf("lifetime race: rounds=%ld\n", rounds);
    }
    VellObjectScope check;
    ASSERT_TRUE(busy->vellPopulate());
    std::set<std::string> awake;
    for (VellObject* o : members(busy)) {
        awake.insert(o->vellQueryTitle());
        HOBJECT h = o->vellQueryHandle();
        ASSERT_NE(h, 0u) << o->vellQueryTitle();
        EXPECT_EQ(VellQueryObject(h), o) << o->vellQueryTitle();
        EXPECT_EQ(o->vellQueryFolder(), busy) << o->vellQueryTitle();
    }
    EXPECT_EQ(awake, namesOnDisk(dir));
    EXPECT_EQ(busy->vellQueryContentCount(), namesOnDisk(dir).size());
    busy->vellUnlockObject();
    elsewhere->vellUnlockObject();
}

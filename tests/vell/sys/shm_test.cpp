/*
 * Takes named shared memory through creation, opening and release, in one process, with a helper
 * process and in a forked child. A typical test makes a block under a name, looks at it through
 * the returned pointer, releases it and checks whether the name still exists. Where the library
 * calls cannot set up or show a state, the tests use mmap, shm_open and stat directly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/sys/shm.h"
#include "peer.h"
#include "peer_layout.h"

namespace {

// The process id keeps two runs at the same time apart. It also makes the name depend on who
// calls: a forked child would get a different one, so names shared with a child are built before
// the fork.
std::string uniqueName(const char* what) {
    return std::string("test.") + what + "." + std::to_string(getpid());
}

TEST(SharedMem, AnotherProcessOpensItAtTheSameAddress) {
    const std::string name = uniqueName("peer");
    void* base = nullptr;
    ASSERT_EQ(VellAllocSharedMem(&base, name.c_str(), 3000), VELL_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base), VellSharedMemAddress(name.c_str()));
    auto* block = static_cast<PeerBlock*>(base);
    EXPECT_EQ(block->peerBase, 0u); // zero-filled
    std::strcpy(block->greeting, kGreeting);

    EXPECT_EQ(vtest::waitPeer(vtest::startPeer({"shm-open", name})), 0);
    EXPECT_EQ(block->peerBase, reinterpret_cast<uintptr_t>(base));
    EXPECT_EQ(block->peerSize, 3000u);
    EXPECT_STREQ(block->reply, kReply);
    // The checks through block come before this release, which ends the mapping. Status 2
    // afterwards is the peer's exit when the open itself fails.
    ASSERT_EQ(VellFreeMem(base), VELL_OK);
    // The creator's release removes the name.
    EXPECT_EQ(vtest::waitPeer(vtest::startPeer({"shm-open", name})), 2);
}

// Follows the holds on one mapping: the allocation gives one, each open adds one and each release
// takes one, so they run 1, 2, 1, 2, 1, 0. After that the address is no valid handle and the name
// is gone.
TEST(SharedMem, SameProcessSharesOneMappingUntilTheLastRelease) {
    const std::string name = uniqueName("self");
    void *created = nullptr, *opened = nullptr;
    ASSERT_EQ(VellAllocSharedMem(&created, name.c_str(), 100), VELL_OK);
    ULONG size = 0;
    ASSERT_EQ(VellGetNamedSharedMem(&opened, name.c_str(), &size), VELL_OK);
    EXPECT_EQ(opened, created);
    EXPECT_EQ(size, 100u);
    ASSERT_EQ(VellFreeMem(opened), VELL_OK); // the reader lets go; the creator still uses it
    // Byte 99 is the last of the 100; the write would fault if the first release had already
    // unmapped the block.
    static_cast<char*>(created)[99] = 'z';
    ASSERT_EQ(VellGetNamedSharedMem(&opened, name.c_str(), nullptr), VELL_OK);
    ASSERT_EQ(VellFreeMem(opened), VELL_OK);
    ASSERT_EQ(VellFreeMem(created), VELL_OK);
    EXPECT_EQ(VellFreeMem(created), VELLERR_INVALID_HANDLE);
    EXPECT_EQ(VellGetNamedSharedMem(&opened, name.c_str(), nullptr), VELLERR_NOT_FOUND);
}

TEST(SharedMem, NamesAndErrors) {
    const std::string longest(VELL_SHM_MAX_NAME, 'n'), tooLong(VELL_SHM_MAX_NAME + 1, 'n');
    void* base = nullptr;
    struct Case {
        const char* name;
        APIRET rc;
    } bad[] = {{nullptr, VELLERR_INVALID_PARAMETER},
               {"", VELLERR_INVALID_PARAMETER},
               {"a/b", VELLERR_INVALID_PARAMETER},
               {tooLong.c_str(), VELLERR_INVALID_PARAMETER}};
    for (const auto& c : bad) {
        EXPECT_EQ(VellAllocSharedMem(&base, c.name, 10), c.rc) << (c.name ? c.name : "(null)");
        EXPECT_EQ(VellGetNamedSharedMem(&base, c.name, nullptr), c.rc) << (c.name ? c.name : "(null)");
        EXPECT_EQ(VellSharedMemAddress(c.name), 0u);
    }
    EXPECT_EQ(VellGetNamedSharedMem(&base, uniqueName("never").c_str(), nullptr), VELLERR_NOT_FOUND);
    EXPECT_EQ(VellFreeMem(&base), VELLERR_INVALID_HANDLE);

    // Stays within the limit: VELL_SHM_MAX_NAME - 10 letters and at most six digits from the
    // remainder make at most VELL_SHM_MAX_NAME - 4 characters.
    const std::string name = longest.substr(0, VELL_SHM_MAX_NAME - 10) + std::to_string(getpid() % 1000000);
    ASSERT_EQ(VellAllocSharedMem(&base, name.c_str(), 10), VELL_OK);
    void* again = nullptr;
    EXPECT_EQ(VellAllocSharedMem(&again, name.c_str(), 10), VELLERR_ALREADY_EXISTS);
    EXPECT_EQ(VellFreeMem(base), VELL_OK);
    EXPECT_EQ(VellAllocSharedMem(&base, uniqueName("empty").c_str(), 0), VELLERR_INVALID_PARAMETER);
}

TEST(SharedMem, AddressesAreBelow4GiBAlignedAndFixedByTheName) {
    for (const char* n : {"a", "b", "QUERYGROUPCONTENT", "x.y.z"}) {
        uintptr_t a = VellSharedMemAddress(n);
        EXPECT_GE(a, 0x20000000u) << n;
        EXPECT_LT(a, 0x70000000u) << n;
        EXPECT_EQ(a % 0x10000, 0u) << n;
        EXPECT_EQ(VellSharedMemAddress(n), a) << n;
    }
    // The range holds 0x50000000 / 0x10000 = 20480 aligned addresses, so two names can share one;
    // only this pair is expected to differ.
    EXPECT_NE(VellSharedMemAddress("a"), VellSharedMemAddress("b"));
}

TEST(SharedMem, TakenAddressFailsWithoutLeavingTheName) {
    const std::string name = uniqueName("taken");
    void* where = reinterpret_cast<void*>(VellSharedMemAddress(name.c_str()));
    // MAP_FIXED_NOREPLACE fails instead of replacing a mapping that is already there. One page at
    // the start of the block's place is enough to be in its way.
    void* squat = mmap(where, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(squat, where);
    void* base = nullptr;
    EXPECT_EQ(VellAllocSharedMem(&base, name.c_str(), 100), VELLERR_ADDRESS_IN_USE);
    munmap(squat, 4096);
    ASSERT_EQ(VellAllocSharedMem(&base, name.c_str(), 100), VELL_OK); // the failed try left no name
    EXPECT_EQ(base, where);
    EXPECT_EQ(VellFreeMem(base), VELL_OK);
}

// A block larger than the host maps is neither made nor mapped, whoever made it.
TEST(SharedMem, BlocksAboveTheLimitAreRefused) {
    const std::string name = uniqueName("big");
    void* base = nullptr;
    EXPECT_EQ(VellAllocSharedMem(&base, name.c_str(), VELL_SHM_MAX_SIZE + 1), VELLERR_BLOCK_TOO_LARGE);
    ASSERT_EQ(VellAllocSharedMem(&base, name.c_str(), VELL_SHM_MAX_SIZE), VELL_OK);
    ASSERT_EQ(VellFreeMem(base), VELL_OK);
    // Another program's block of 64 MiB, made without the library.
    const std::string object = VellSharedMemObjectName(name.c_str());
    int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 64 << 20), 0);
    close(fd);
    // The 7 is a marker: a refused open must leave the caller's size untouched.
    ULONG size = 7;
    EXPECT_EQ(VellGetNamedSharedMem(&base, name.c_str(), &size), VELLERR_BLOCK_TOO_LARGE);
    EXPECT_EQ(size, 7u);
    shm_unlink(object.c_str());
}

// Looks for the object without opening it, so no mapping or hold changes. The path adds no
// separator and relies on the object name starting with a slash.
bool objectExists(const std::string& name) {
    struct stat st;
    return ::stat(("/dev/shm" + VellSharedMemObjectName(name.c_str())).c_str(), &st) == 0;
}

// Answer blocks: at most VELL_SHM_MAX_ANSWERS live at once, a released or refused one takes no
// room, and each goes with its release like any block the process made.
TEST(SharedMem, AnswerBlocksAreCountedAndGoWithTheirRelease) {
    std::vector<std::string> names;
    std::vector<void*> live;
    for (ULONG i = 0; i < VELL_SHM_MAX_ANSWERS; ++i) {
        names.push_back(uniqueName(("answer" + std::to_string(i)).c_str()));
        void* base = nullptr;
        ASSERT_EQ(VellAllocAnswerSharedMem(&base, names.back().c_str(), 64), VELL_OK) << i;
        live.push_back(base);
    }
    const std::string extra = uniqueName("answer-extra");
    void* base = nullptr;
    EXPECT_EQ(VellAllocAnswerSharedMem(&base, extra.c_str(), 64), VELLERR_NO_MEMORY);
    EXPECT_FALSE(objectExists(extra));
    ASSERT_EQ(VellFreeMem(live.back()), VELL_OK);
    live.pop_back();
    EXPECT_FALSE(objectExists(names.back()));
    // One slot is free at this point, so the refusal comes from the duplicate name and not from
    // the count.
    EXPECT_EQ(VellAllocAnswerSharedMem(&base, names.front().c_str(), 64), VELLERR_ALREADY_EXISTS);
    // The freed slot is free again, and the refused name took none.
    ASSERT_EQ(VellAllocAnswerSharedMem(&base, extra.c_str(), 64), VELL_OK);
    live.push_back(base);
    for (void* b : live) EXPECT_EQ(VellFreeMem(b), VELL_OK);
    for (const std::string& n : names) EXPECT_FALSE(objectExists(n)) << n;
}

// A signal that ends the process removes its answer blocks, and the process still ends by that
// signal; a block made the ordinary way stays, as it always did.
TEST(SharedMem, AnEndingSignalRemovesTheAnswerBlocks) {
    // SIGQUIT is left out: its default action writes a core file.
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signo));
        const std::string answer = uniqueName("answer-sig"), plain = uniqueName("plain-sig");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        if (child == 0) {
            void* a = nullptr;
            void* b = nullptr;
            bool ok = VellAllocAnswerSharedMem(&a, answer.c_str(), 64) == VELL_OK &&
                      VellAllocSharedMem(&b, plain.c_str(), 64) == VELL_OK;
            char c = ok ? 1 : 0;
            // The child reports by pipe and leaves only through _exit or the signal, so it never
            // runs on into the rest of the tests.
            if (write(ready[1], &c, 1) != 1) _exit(2);
            for (;;) pause();
        }
        // Without this close the read below would wait forever if the child died before writing,
        // since the parent itself would hold the write end open.
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        ASSERT_EQ(c, 1) << "the child made its blocks";
        EXPECT_TRUE(objectExists(answer));
        kill(child, signo);
        int st = 0;
        waitpid(child, &st, 0);
        // A process that cleaned up and then called exit would fail here; the parent must see
        // death by the very signal it sent.
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == signo) << "status " << st;
        EXPECT_FALSE(objectExists(answer));
        EXPECT_TRUE(objectExists(plain));
        // The next pass uses the same names, so a plain block left here would make the next
        // child's allocation fail.
        shm_unlink(VellSharedMemObjectName(plain.c_str()).c_str());
    }
}

} // namespace

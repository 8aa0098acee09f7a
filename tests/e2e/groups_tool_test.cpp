// vantrel-groups as a user runs it, and its reader fed damaged blocks.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include "host/client.h"
#include "tools/vantrel-groups/group_block.h"
#include "vantrel_fixture.h"
#include "build_paths.h"

namespace vtest {
namespace {

using vantrel::groups::Group;

TEST_F(VantrelShell, GroupsToolPrintsTextAndJsonWithTitlesEscaped) {
    std::string h = createInFolder("Thing");
    setup("NEWGROUP=Say \"hi\" \\ back\ttab;");
    RunResult text = groupsTool({"<VANTREL>"});
    ASSERT_EQ(text.status, 0) << text.err;
    // Tabs part title, count and members, so a tab inside a title is written as \t and a backslash
    // is doubled, while the quote stays as it is. A group with no members still ends in a tab.
    EXPECT_EQ(text.out, "Other\t1\t" + h + "\nSay \"hi\" \\\\ back\\ttab\t0\t\n");
    RunResult json = groupsTool({"--json", folder});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, "[{\"title\": \"Other\", \"members\": [\"" + h +
                            "\"]},\n {\"title\": \"Say \\\"hi\\\" \\\\ back\\ttab\", \"members\": []}]\n");
}

// A folder that grows while vantrel-groups reads it (another program applying setup strings the
// whole time) is still read: the tool asks again with more room to spare.
TEST_F(VantrelShell, GroupsToolReadsAFolderThatGrowsMeanwhile) {
    std::atomic<bool> stop{false};
    std::atomic<int> grown{0};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            std::string s = "NEWGROUP=Load " + std::to_string(i) + ";";
            // Counts just the changes the shell accepted, so that the sum at the end holds even
            // when a call fails.
            if (VellClientSetObjectData("<VANTREL>", s.c_str())) ++grown;
        }
    });
    int before = 0;
    for (int read = 0; read < 12; ++read) {
        RunResult r = groupsTool({"<VANTREL>"});
        // An ASSERT here would return while writer is still joinable, and destroying such a thread
        // ends the whole test program.
        EXPECT_EQ(r.status, 0) << "read " << read << ": " << r.err;
        // Sampled after the first read, so the later check shows growth since that read.
        if (read == 0) before = grown;
    }
    stop = true;
    writer.join();
    EXPECT_GT(grown.load(), before) << "the folder grew while it was read";
    // After the join grown no longer changes; the extra one is the misc group, which is there
    // before any NEWGROUP.
    EXPECT_EQ(groups().size(), size_t(grown) + 1);
}

// Status 2 stands for a wrong command line and 1 for an object that gives no groups; in both cases
// stdout has to stay empty.
TEST_F(VantrelShell, GroupsToolRefusesWhatIsNoVantrelFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {"no object", {}, 2, "no OBJECT given"},
        {"two objects", {"<VANTREL>", "<VANTREL>"}, 2, "one OBJECT only"},
        {"unknown option", {"<VANTREL>", "--xml"}, 2, "unknown option '--xml'"},
        {"not a Vantrel folder", {"<VELL_DESKTOP>"}, 1, "wrote no group list"},
        {"no such object", {"<NO_SUCH_OBJECT>"}, 1, "<NO_SUCH_OBJECT>"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = groupsTool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// A plain TEST, so no fixture brings up a shell on this bus. The status is 1, as for an object
// that cannot be read, not the 2 of a wrong command line.
TEST(GroupsToolWithoutShell, SaysThereIsNoShell) {
    ShellSession busOnly;
    ASSERT_TRUE(busOnly.ok()) << busOnly.error();
    RunResult r =
        runProgram({std::string(VANTREL_BUILD_DIR) + "/bin/vantrel-groups", "<VANTREL>"}, {}, "/tmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vantrel-groups: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The names in /dev/shm that start with prefix.
std::vector<std::string> shmObjects(const std::string& prefix) {
    std::vector<std::string> out;
    // Linux shows POSIX shared memory objects as files here. A directory that cannot be opened
    // gives the same empty result as no match, so the test below also demands that a block was
    // seen.
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d))
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

// A signal that ends vantrel-groups while its question waits for the shell (stopped here, so the
// question stalls) leaves none of its blocks behind, and the tool still ends as the signal says.
TEST_F(VantrelShell, GroupsToolLeavesNoBlockWhenASignalEndsIt) {
    const std::string program = std::string(VANTREL_BUILD_DIR) + "/bin/vantrel-groups";
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signo));
        ASSERT_EQ(kill(session.shellPid(), SIGSTOP), 0);
        pid_t tool = fork();
        if (tool == 0) {
            execl(program.c_str(), program.c_str(), "<VANTREL>", static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit leaves alone the exit handlers and stream buffers
            // inherited from the test program.
            _exit(127);
        }
        const std::string prefix = "vell.vantrel-groups." + std::to_string(tool) + ".";
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (shmObjects(prefix).empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Kept in a variable and asserted later: a return at this point would leave the shell
        // stopped and the child running.
        bool made = !shmObjects(prefix).empty();
        kill(tool, signo);
        int st = 0;
        waitpid(tool, &st, 0);
        kill(session.shellPid(), SIGCONT);
        ASSERT_TRUE(made) << "the tool made no block";
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == signo) << "status " << st;
        EXPECT_EQ(shmObjects(prefix), std::vector<std::string>{});
    }
    EXPECT_EQ(groups().size(), 1u) << "the shell answers again";
}

// A block as a folder writes it, at address base, with the fields open to damage.
struct BlockBuilder {
    // Addresses in the block count from here and not from where bytes lies in memory, so the
    // reader is given this value to turn them into offsets.
    static constexpr uint32_t base = 0x30000000;
    std::vector<unsigned char> bytes;
    // Writes v at byte offset at, lowest byte first, and grows the block where needed: put(0, 52)
    // gives 34 00 00 00.
    void put(size_t at, uint32_t v) {
        if (bytes.size() < at + 4) bytes.resize(at + 4);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = (v >> (8 * i)) & 0xFF;
    }
    // "Other" with 0x1A, 0x1B and "Games" empty: 52 bytes.
    static BlockBuilder example() {
        // The header takes 8 bytes (length, entry count) and each entry 12 (title address, member
        // count, members address), so two entries end at 32. Two handles of 4 bytes follow up to
        // 40, then the titles: Other with its zero to 46, Games to 52.
        BlockBuilder b;
        b.put(0, 52);
        b.put(4, 2);
        b.put(8, base + 40), b.put(12, 2), b.put(16, base + 32);
        b.put(20, base + 46), b.put(24, 0), b.put(28, 0);
        b.put(32, 0x1A), b.put(36, 0x1B);
        b.bytes.resize(52);
        std::memcpy(b.bytes.data() + 40, "Other\0Games\0", 12);
        return b;
    }
};

TEST(GroupBlockReader, ReadsTheExample) {
    auto b = BlockBuilder::example();
    std::vector<Group> groups;
    std::string why;
    ASSERT_TRUE(ExReadGroupContent(b.bytes.data(), b.bytes.size(), b.base, &groups, &why))
        << why;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].title, "Other");
    EXPECT_EQ(groups[0].members, (std::vector<uint32_t>{0x1A, 0x1B}));
    EXPECT_EQ(groups[1].title, "Games");
    EXPECT_TRUE(groups[1].members.empty());
    EXPECT_EQ(vantrel::groups::formatText(groups), "Other\t2\t0x1A 0x1B\nGames\t0\t\n");
}

TEST(GroupBlockReader, RefusesDamagedBlocksWithoutReadingPastThem) {
    using B = BlockBuilder;
    // Each case damages one thing in the example, some just past a limit: 4 entries need 8 + 4 *
    // 12 = 56 of 52 bytes, while 3 would fit; 6 members from offset 32 end at 56, while 5 would
    // end at 52. The count 0x40000000 times 4 is 0 in 32 bits, so a check done in that width would
    // let it through.
    struct Case {
        const char* what;
        std::function<void(B&)> damage;
        const char* says;
    } cases[] = {
        {"shorter than the header", [](B& b) { b.bytes.resize(7); }, "shorter than its header"},
        {"length below the header", [](B& b) { b.put(0, 4); }, "shorter than its header"},
        {"length past the block", [](B& b) { b.put(0, 53); }, "beyond its 52 bytes"},
        {"more entries than fit", [](B& b) { b.put(4, 4); }, "do not fit"},
        {"entry count that wraps", [](B& b) { b.put(4, 0xFFFFFFFF); }, "do not fit"},
        {"title below the block", [](B& b) { b.put(8, B::base - 4); }, "title address is outside"},
        {"title inside the entries", [](B& b) { b.put(8, B::base + 8); }, "title address is outside"},
        {"title past the end", [](B& b) { b.put(20, B::base + 52); }, "title address is outside"},
        {"title without its zero", [](B& b) { b.bytes[51] = 'x'; }, "runs past the end"},
        {"members past the end", [](B& b) { b.put(12, 6); }, "lie outside"},
        {"member count that wraps", [](B& b) { b.put(12, 0x40000000); }, "lie outside"},
        {"members below the block", [](B& b) { b.put(16, 4); }, "lie outside"},
    };
    for (auto& c : cases) {
        auto b = B::example();
        c.damage(b);
        std::vector<Group> groups;
        std::string why;
        EXPECT_FALSE(ExReadGroupContent(b.bytes.data(), b.bytes.size(), b.base, &groups, &why))
            << c.what;
        // The reason is checked too, so that a case cannot pass because some other check refused
        // the block.
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
}

TEST(GroupBlockReader, JsonReplacesBytesThatAreNoUtf8) {
    std::vector<Group> groups{{"caf\xC3\xA9 \xFF\x01", {0xABCDEF}}};
    // Valid UTF-8 goes through as it is, the stray byte FF becomes the escape for U+FFFD, and the
    // control byte 01, which JSON does not allow bare in a string, gets a numeric escape.
    EXPECT_EQ(vantrel::groups::formatJson(groups),
              "[{\"title\": \"caf\xC3\xA9 \\uFFFD\\u0001\", \"members\": [\"0xABCDEF\"]}]\n");
}

} // namespace
} // namespace vtest

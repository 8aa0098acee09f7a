/*
 * Exercises the profile store, a SQLite database called profile.db in the home folder, from plain
 * round trips to damaged files and backups. The store keeps its database open between calls, so
 * tests that switch VELL_HOME or change the files directly call VellPrfClose, and the next call
 * opens afresh. They also put VELL_HOME back at the end, because it is shared by the whole
 * process. Helper processes supply the concurrent writers and the sudden deaths that threads can't
 * imitate. The last test covers how the home folder itself is chosen.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/sys/profile.h"
#include "support/temp_home.h"
#include "peer.h"

using namespace std::string_literals;

namespace {

// Asks for the size first and then for the data, and returns the exact bytes. A value written as a
// string therefore comes back with its closing zero: "kept" reads as five bytes.
std::string value(const char* app, const char* key) {
    ULONG size = 0;
    if (!VellPrfQuerySize(app, key, &size)) return "<missing>";
    std::string out(size, '\0');
    if (!VellPrfQueryData(app, key, out.data(), &size)) return "<missing>";
    // The query sets size to the number of bytes it delivered.
    out.resize(size);
    return out;
}

// A null app lists the applications, otherwise the keys of that application. Each name ends in a
// zero and one more zero ends the list, so keys a and bb give "a\0bb\0\0".
std::string names(const char* app) {
    ULONG size = 0;
    if (!VellPrfQuerySize(app, nullptr, &size)) return "<missing>";
    std::string out(size, '\0');
    if (!VellPrfQueryNames(app, out.data(), &size)) return "<missing>";
    out.resize(size);
    return out;
}

TEST(Profile, ValuesRoundTripExactly) {
    // The explicit length of 4 keeps the bytes after the embedded zero; without it the string
    // would stop after "a".
    const std::string binary("a\0b\xff", 4);
    struct Case {
        const char* key;
        std::string data;
    } cases[] = {
        {"binary", binary}, {"empty", ""}, {"text", "Other\0"s}, {"it's; DROP TABLE profile;--", "quoted"}};
    // Everything is written before anything is read back, so a write that disturbed another key
    // would show.
    for (const auto& c : cases)
        ASSERT_TRUE(VellPrfWriteData("ExVantrel", c.key, c.data.data(), static_cast<ULONG>(c.data.size())));
    for (const auto& c : cases)
        EXPECT_EQ(value("ExVantrel", c.key), c.data) << c.key;

    // The new value is shorter than the old one, so leftover bytes of the four-byte value would be
    // noticed.
    ASSERT_TRUE(VellPrfWriteData("ExVantrel", "binary", "xy", 2)); // overwrite
    EXPECT_EQ(value("ExVantrel", "binary"), "xy");

    // The stored value is the six bytes of "Other" and its zero. With room for 2 the call still
    // succeeds, delivers "Ot", reports 2 and adds no zero.
    char small[3] = {0, 0, 0};
    ULONG size = 2;
    ASSERT_TRUE(VellPrfQueryData("ExVantrel", "text", small, &size)); // cut to the buffer
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(std::string(small, 2), "Ot");

    EXPECT_FALSE(VellPrfQuerySize("ExVantrel", "nothing", &size));
    EXPECT_FALSE(VellPrfQuerySize("NoSuchApp", "text", &size));
}

// The lists of applications below are compared whole, so this test needs a profile that holds no
// other application when it starts.
TEST(Profile, NameListsAndDeletion) {
    ASSERT_TRUE(VellPrfWriteString("Second", "x", "1"));
    ASSERT_TRUE(VellPrfWriteString("First", "a", "1"));
    ASSERT_TRUE(VellPrfWriteString("First", "bb", "2"));
    ASSERT_TRUE(VellPrfWriteString("First", "ccc", "3"));
    ASSERT_TRUE(VellPrfWriteString("First", "a", "again")); // rewriting keeps its place

    EXPECT_EQ(names("First"), "a\0bb\0ccc\0\0"s);
    // Applications come in the order of their first write, not by alphabet.
    EXPECT_EQ(names(nullptr), "Second\0First\0\0"s);
    EXPECT_EQ(names("Missing"), "<missing>");
    EXPECT_FALSE(VellPrfAppExists("Missing"));

    // The full list takes 10 bytes: 2 for a, 3 for bb, 4 for ccc and the final zero. A buffer of 4
    // gets the first four bytes, with neither the name nor the list ended, so a caller must
    // compare sizes before walking a cut list.
    char cut[4];
    ULONG size = sizeof cut;
    ASSERT_TRUE(VellPrfQueryNames("First", cut, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(cut, 4), "a\0bb"s);

    // Null data means deletion, which differs from a value of length zero: the round-trip test
    // stores an empty value and reads it back.
    ASSERT_TRUE(VellPrfWriteData("First", "bb", nullptr, 0)); // delete a key
    EXPECT_EQ(names("First"), "a\0ccc\0\0"s);
    ASSERT_TRUE(VellPrfWriteData("First", nullptr, nullptr, 0)); // delete the application
    EXPECT_FALSE(VellPrfAppExists("First"));
    EXPECT_TRUE(VellPrfAppExists("Second"));
    EXPECT_EQ(names(nullptr), "Second\0\0"s);
    // Deleting the last key takes the application off the list as well.
    ASSERT_TRUE(VellPrfWriteData("Second", "x", nullptr, 0));
    EXPECT_EQ(names(nullptr), "\0"s); // empty list: just its end
}

TEST(Profile, EmptyNamesAreRefused) {
    // An empty name would end a name list early.
    EXPECT_FALSE(VellPrfWriteString("", "k", "v"));
    EXPECT_FALSE(VellPrfWriteString("App", "", "v"));
    EXPECT_FALSE(VellPrfWriteString(nullptr, "k", "v"));
    // The refused write with an empty key must not leave an application without keys behind.
    EXPECT_FALSE(VellPrfAppExists("App"));
}

TEST(Profile, StringsAreCutAndTerminated) {
    ASSERT_TRUE(VellPrfWriteString("App", "title", "Other"));
    ULONG size = 0;
    ASSERT_TRUE(VellPrfQuerySize("App", "title", &size));
    EXPECT_EQ(size, 6u); // stored with its zero

    // The result counts the bytes placed in the buffer with the closing zero: "Other" gives 6 in a
    // buffer of 32, and "Oth" gives 4 in a buffer of 4. For a missing key the result is 0 even
    // though the default is copied, cut in the same way, so 3 bytes hold "df" and a zero. With no
    // default the buffer keeps what it had.
    struct Case {
        const char* key;
        const char* def;
        ULONG bufSize;
        ULONG result;
        const char* text;
    } cases[] = {
        {"title", nullptr, 32, 6, "Other"}, {"title", nullptr, 4, 4, "Oth"}, {"title", "x", 1, 1, ""},
        {"none", "dflt", 32, 0, "dflt"},    {"none", "dflt", 3, 0, "df"},    {"none", nullptr, 32, 0, "?"},
    };
    for (const auto& c : cases) {
        char buf[32];
        // This mark tells a buffer left alone from one set to an empty string.
        std::strcpy(buf, "?");
        EXPECT_EQ(VellPrfQueryString("App", c.key, c.def, buf, c.bufSize), c.result) << c.key << c.bufSize;
        EXPECT_STREQ(buf, c.text) << c.key << c.bufSize;
    }
}

TEST(Profile, SurvivesRestartAndFollowsTheHome) {
    ASSERT_TRUE(VellPrfWriteString("App", "k", "kept"));
    VellPrfClose();
    EXPECT_EQ(value("App", "k"), "kept\0"s);

    vtest::TempDir other;
    // Neither "new" nor "home" exists yet, so opening the profile has to create both levels.
    std::string home = other.path() + "/new/home";
    const std::string old = VellHomeDir();
    setenv("VELL_HOME", home.c_str(), 1);
    VellPrfClose();
    EXPECT_EQ(value("App", "k"), "<missing>");
    struct stat st;
    // Only a query has run in this home so far, so reading alone is enough to create the database
    // file.
    EXPECT_EQ(stat((home + "/profile.db").c_str(), &st), 0);
    setenv("VELL_HOME", old.c_str(), 1);
    VellPrfClose();
    EXPECT_EQ(value("App", "k"), "kept\0"s);
}

TEST(Profile, ManyThreadsAndTwoOtherProcessesWriteAtOnce) {
    const int perWriter = 150;
    // The peers start before the threads so that the writing overlaps: five writers with 150 keys
    // each, 750 writes in all. Each has its own application name, so a lost write can't be hidden
    // by another writer's value.
    int peerA = vtest::startPeer({"prf-write", "PeerA", std::to_string(perWriter)});
    int peerB = vtest::startPeer({"prf-write", "PeerB", std::to_string(perWriter)});
    ASSERT_GT(peerA, 0);
    ASSERT_GT(peerB, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([t] {
            std::string app = "Thread" + std::to_string(t);
            // perWriter is a const int with a constant initialiser, which lets the lambda read it
            // without capturing it. Making it a run-time value would require a capture.
            for (int i = 0; i < perWriter; ++i)
                EXPECT_TRUE(VellPrfWriteString(app.c_str(), ("k" + std::to_string(i)).c_str(),
                                               ("v" + std::to_string(i)).c_str()));
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(vtest::waitPeer(peerA), 0);
    EXPECT_EQ(vtest::waitPeer(peerB), 0);
    for (const char* app : {"PeerA", "PeerB", "Thread0", "Thread1", "Thread2"}) {
        // Every seventh key is sampled, 0 to 147, which makes 22 of the 150 for each writer.
        for (int i = 0; i < perWriter; i += 7) {
            std::string v = "v" + std::to_string(i);
            v.push_back('\0');
            EXPECT_EQ(value(app, ("k" + std::to_string(i)).c_str()), v) << app << i;
        }
    }
}

TEST(Profile, AProcessThatDiesLosesNothingItCommitted) {
    int peer = vtest::startPeer({"prf-crash", "Crashed", "200"});
    ASSERT_GT(peer, 0);
    // The expected 137 shows that the peer really was killed; a peer that exited normally could
    // have closed the profile in good order, and the test would prove nothing.
    ASSERT_EQ(vtest::waitPeer(peer), 128 + SIGKILL);
    VellPrfClose(); // read afresh, as the next shell would
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(value("Crashed", ("k" + std::to_string(i)).c_str()), "v" + std::to_string(i) + '\0') << i;
}

TEST(Profile, ATransactionCommitsAllOrNothing) {
    auto writeThree = [](const char* app) {
        return VellPrfWriteString(app, "a", "1") && VellPrfWriteString(app, "b", "2") &&
               VellPrfWriteString(app, "c", "3");
    };
    // A callback that returns false rolls back, and VellPrfTransact then returns FALSE itself.
    EXPECT_FALSE(VellPrfTransact([&] {
        writeThree("Undone");
        EXPECT_EQ(value("Undone", "b"), "2\0"s); // its own writes are seen inside
        return false;
    }));
    EXPECT_FALSE(VellPrfAppExists("Undone"));

    // An inner transaction joins the outer one: the outer one's answer decides.
    EXPECT_TRUE(VellPrfTransact([&] { return VellPrfTransact([&] { return writeThree("Done"); }) != FALSE; }));
    EXPECT_EQ(names("Done"), "a\0b\0c\0\0"s);
    // The inner call succeeds, yet its writes are undone along with the outer transaction.
    EXPECT_FALSE(VellPrfTransact([&] {
        VellPrfTransact([&] { return writeThree("InnerUndone"); });
        return false;
    }));
    EXPECT_FALSE(VellPrfAppExists("InnerUndone"));
}

TEST(Profile, AnUnusableProfileIsNamedWithSqlitesWordsAndLeftAsItIs) {
    struct Case {
        const char* name;
        bool folder; // a folder where the file should be
        const char* sqliteSays;
        const char* advice;
    } cases[] = {
        {"not a database", false, "file is not a database", "Move it aside"},
        {"a folder in its place", true, "unable to open database file", "Check that you may read and write"},
    };
    // Copied into a string, because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string oldHome = getenv("VELL_HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vtest::TempDir home;
        const std::string profile = home.path() + "/profile.db";
        const std::string junk = "the user's own bytes\n" + std::string(5000, 'j');
        if (c.folder)
            mkdir(profile.c_str(), 0700);
        else
            std::ofstream(profile, std::ios::binary) << junk;
        setenv("VELL_HOME", home.path().c_str(), 1);
        VellPrfClose();
        char why[1024] = "?";
        EXPECT_FALSE(VellPrfOpen(why, sizeof why));
        std::string text = why;
        EXPECT_NE(text.find(profile), std::string::npos) << text;
        EXPECT_NE(text.find(c.sqliteSays), std::string::npos) << text;
        EXPECT_NE(text.find(c.advice), std::string::npos) << text;
        EXPECT_NE(text.find("left as it is"), std::string::npos) << text;
        // A write opens the profile by itself when needed, so it must meet the same refusal and
        // not replace the file.
        EXPECT_FALSE(VellPrfWriteString("App", "k", "v"));
        if (!c.folder) {
            std::ifstream in(profile, std::ios::binary);
            // Neither the failed open nor the failed write may have changed a byte.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
        }
        VellPrfClose();
    }
    setenv("VELL_HOME", oldHome.c_str(), 1);
    // A successful open empties the text, so an old reason can't be mistaken for a new one.
    char why[8] = "?";
    EXPECT_TRUE(VellPrfOpen(why, sizeof why));
    EXPECT_STREQ(why, "");
}

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that is flushed and closed at the end of the statement, so an open
// that follows sees all the bytes.
void putBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A profile of many pages in home (closed, so the log is folded into the file); its bytes.
std::string profileOfManyPages(const std::string& home) {
    // VELL_HOME still points at this folder on return; the caller has to put it back.
    setenv("VELL_HOME", home.c_str(), 1);
    VellPrfClose();
    // One transaction around the 400 writes means one commit instead of 400.
    EXPECT_TRUE(VellPrfTransact([] {
        for (int i = 0; i < 400; ++i)
            if (!VellPrfWriteString(("App" + std::to_string(i)).c_str(), "k", (std::to_string(i) + std::string(90, 'v')).c_str()))
                return false;
        return true;
    }));
    VellPrfClose();
    return fileBytes(home + "/profile.db");
}

// Compares all 400 values with what profileOfManyPages wrote. A value that can't be read comes
// back as "<missing>" and counts as a mismatch.
bool intact() {
    for (int i = 0; i < 400; ++i)
        if (value(("App" + std::to_string(i)).c_str(), "k") != std::to_string(i) + std::string(90, 'v') + '\0') return false;
    return true;
}

} // namespace

// Each page of the file overwritten in turn: the profile is either refused in words that name the
// file (and then nothing is written to it), or every value reads back as it was.
TEST(Profile, ADamagedPageIsRefusedInWordsOrReadIntact) {
    const std::string oldHome = getenv("VELL_HOME");
    vtest::TempDir home;
    const std::string profile = home.path() + "/profile.db";
    const std::string good = profileOfManyPages(home.path());
    const size_t page = 4096, pages = good.size() / page;
    // 400 values of more than 90 bytes need over 36,000 bytes, about nine pages of 4096. A much
    // smaller file would mean that the data had not reached it.
    ASSERT_GE(pages, 6u);
    int refused = 0;
    for (size_t n = 0; n < pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n + 1) + " of " + std::to_string(pages));
        // Each round starts again from the good bytes, so exactly one page is overwritten at a
        // time.
        std::string bad = good;
        // The conversion to char keeps the low byte, so the pattern begins 0xA5, 0xA2 and runs
        // through all 256 byte values before it repeats, unlike a page of one repeated byte.
        for (size_t i = 0; i < page; ++i) bad[n * page + i] = char(0xA5 ^ (i * 7));
        putBytes(profile, bad);
        VellPrfClose();
        char why[2048] = "";
        if (!VellPrfOpen(why, sizeof why)) {
            ++refused;
            std::string text = why;
            EXPECT_NE(text.find(profile), std::string::npos) << text;
            EXPECT_TRUE(text.find("damaged") != std::string::npos || text.find("not a database") != std::string::npos)
                << text;
            EXPECT_NE(text.find("--restore-profile"), std::string::npos) << text;
            EXPECT_FALSE(VellPrfWriteString("App0", "k", "over"));
            // Even a transaction that writes nothing is refused while the profile is unusable.
            EXPECT_FALSE(VellPrfTransact([] { return true; }));
            // Closed before the comparison, so that anything written on closing would show too.
            VellPrfClose();
            EXPECT_EQ(fileBytes(profile), bad) << "something was written over the damaged profile";
        } else {
            EXPECT_TRUE(intact());
            VellPrfClose();
        }
    }
    // Guards against a check that accepts every page, which would leave the refusal branch
    // untested.
    EXPECT_GT(refused, 0);
    setenv("VELL_HOME", oldHome.c_str(), 1);
    VellPrfClose();
}

// A log left by a process that died, damaged at one place: refused in words (nothing written to the
// file or its log) where SQLite would drop committed changes after the damage without a word, read
// as far as it goes where only its end is torn, as a power cut leaves it.
TEST(Profile, ADamagedLogIsRefusedInWordsUnlessOnlyItsEndIsTorn) {
    enum Spot { Header, FirstFrame, MiddleFrame, LastFrame };
    struct Case {
        const char* name;
        Spot spot;
        bool refused;
    } cases[] = {
        {"the log's header", Header, true},
        {"its first frame", FirstFrame, true},
        {"a frame in the middle", MiddleFrame, true},
        {"its last frame (a torn end)", LastFrame, false},
    };
    const std::string oldHome = getenv("VELL_HOME");
    constexpr int kWrites = 60; // each its own transaction
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vtest::TempDir home;
        const std::string profile = home.path() + "/profile.db", log = profile + "-wal";
        setenv("VELL_HOME", home.path().c_str(), 1);
        VellPrfClose(); // the peer alone has the file open: its log stays when it dies
        int peer = vtest::startPeer({"prf-crash", "Logged", std::to_string(kWrites)});
        ASSERT_GT(peer, 0);
        ASSERT_EQ(vtest::waitPeer(peer), 128 + SIGKILL);
        std::string bytes = fileBytes(log);
        ASSERT_GT(bytes.size(), 32u);
        // SQLite's log begins with a 32-byte header that holds the page size at offset 8, high
        // byte first: 00 00 10 00 gives 4096. The casts to uint8_t stop bytes of 0x80 and above
        // from being sign-extended.
        const size_t page = (size_t(uint8_t(bytes[8])) << 24) | (size_t(uint8_t(bytes[9])) << 16) |
                            (size_t(uint8_t(bytes[10])) << 8) | size_t(uint8_t(bytes[11]));
        // Each frame is a 24-byte header and one page, 4120 bytes for pages of 4096. With 60
        // frames the log is 32 + 60 * 4120 = 247,232 bytes long.
        const size_t frame = 24 + page, frames = (bytes.size() - 32) / frame;
        ASSERT_GE(frames, size_t(kWrites)) << "every write is a frame of the log";
        size_t from = 0, length = page; // a frame's page, so that its header still says where it belongs
        switch (c.spot) {
        // Only here is the damage 32 bytes long and not a page, so the frames themselves stay as
        // they were.
        case Header: length = 32; break;
        case FirstFrame: from = 32 + 24; break;
        // The offset skips the log's header, the frames before this one and its own header. With
        // 60 frames of 4120 bytes that is 32 + 30 * 4120 + 24 = 123,656.
        case MiddleFrame: from = 32 + (frames / 2) * frame + 24; break;
        case LastFrame: from = 32 + (frames - 1) * frame + 24; break;
        }
        for (size_t i = 0; i < length; ++i) bytes[from + i] = char(0x5A ^ (i * 13));
        putBytes(log, bytes);
        // Taken after the damage and before the open, as the state that a refusal must preserve.
        const std::string file = fileBytes(profile);

        char why[2048] = "";
        const bool opened = VellPrfOpen(why, sizeof why);
        EXPECT_EQ(!opened, c.refused) << why;
        if (c.refused) {
            std::string text = why;
            // The message has to name the log, not just the profile, since that is where the
            // damage lies.
            for (const std::string& said : {log, std::string("damaged"), std::string("--restore-profile")})
                EXPECT_NE(text.find(said), std::string::npos) << text;
            EXPECT_FALSE(VellPrfWriteString("Logged", "k0", "over"));
            // The last connection to a SQLite database normally folds the log into the file when
            // it closes, so the comparisons are only telling after this call.
            VellPrfClose();
            // Compared inside EXPECT_TRUE so that a failure doesn't print the binary contents.
            EXPECT_TRUE(fileBytes(profile) == file) << "the profile was written";
            EXPECT_TRUE(fileBytes(log) == bytes) << "the log was folded into the profile or written";
        } else {
            // Every transaction but the torn last one reads back.
            for (int i = 0; i + 1 < kWrites; ++i)
                EXPECT_EQ(value("Logged", ("k" + std::to_string(i)).c_str()), "v" + std::to_string(i) + '\0') << i;
            VellPrfClose();
        }
    }
    setenv("VELL_HOME", oldHome.c_str(), 1);
    VellPrfClose();
}

TEST(Profile, TheNewestSoundBackupTakesThePlaceOfADamagedProfile) {
    const std::string oldHome = getenv("VELL_HOME");
    vtest::TempDir home;
    const std::string profile = home.path() + "/profile.db";
    profileOfManyPages(home.path());
    char why[2048] = "";
    // Nothing to restore yet: refused in words, the profile left as it is.
    const std::string before = fileBytes(profile);
    EXPECT_FALSE(VellPrfRestoreBackup(why, sizeof why));
    EXPECT_NE(std::string(why).find("no sound backup"), std::string::npos) << why;
    EXPECT_EQ(fileBytes(profile), before);
    // Four backups: three are kept, the newest first; the newest is damaged below.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(VellPrfWriteString("Backups", "count", std::to_string(i + 1).c_str()));
        ASSERT_TRUE(VellPrfBackup(why, sizeof why)) << why;
    }
    struct stat st;
    EXPECT_EQ(stat((profile + ".bak.3").c_str(), &st), 0);
    EXPECT_NE(stat((profile + ".bak.4").c_str(), &st), 0);
    VellPrfClose();
    std::string newest = fileBytes(profile + ".bak.1");
    // Overwrites the second page of the newest backup, so a restore has to test a backup before
    // using it.
    for (size_t i = 0; i < 4096; ++i) newest[4096 + i] = 'X';
    putBytes(profile + ".bak.1", newest);
    std::string bad = fileBytes(profile);
    // The profile loses its third page, at offset 8192, so that it needs restoring at all.
    for (size_t i = 0; i < 4096; ++i) bad[2 * 4096 + i] = 'X';
    putBytes(profile, bad);
    ASSERT_FALSE(VellPrfOpen(why, sizeof why));
    // Copying it would also push the oldest sound backup out of the three that are kept.
    EXPECT_FALSE(VellPrfBackup(why, sizeof why)); // a damaged profile is never copied over a backup

    ASSERT_TRUE(VellPrfRestoreBackup(why, sizeof why)) << why;
    // .bak.1 is passed over as damaged, and the message names the backup that was used.
    EXPECT_NE(std::string(why).find(".bak.2"), std::string::npos) << why;
    ASSERT_TRUE(VellPrfOpen(why, sizeof why)) << why;
    EXPECT_TRUE(intact());
    // The count identifies the backup: 3 was current when .bak.2 was made, while the damaged
    // newest one held 4.
    EXPECT_EQ(value("Backups", "count"), "3"s + '\0');
    // The damaged file stays beside it.
    bool kept = false;
    // The rest of the name after "profile.db.damaged-" isn't known here, so the folder is
    // searched; rfind from position 0 matches only at the start of a name.
    for (auto& e : std::filesystem::directory_iterator(home.path()))
        if (e.path().filename().string().rfind("profile.db.damaged-", 0) == 0) kept = fileBytes(e.path()) == bad;
    EXPECT_TRUE(kept);
    VellPrfClose();
    setenv("VELL_HOME", oldHome.c_str(), 1);
    // The second close makes the next call open the profile of the restored home.
    VellPrfClose();
}

TEST(HomeDir, ChosenFromTheEnvironmentAndCreated) {
    vtest::TempDir dir;
    const std::string d = dir.path(), oldHome = getenv("VELL_HOME");
    // The paths are suffixes: each is put behind the temporary folder, so "/xdg/vell" stands for a
    // folder inside it and the real home isn't touched.
    struct Case {
        const char* name;
        const char* vellHome;
        const char* xdg;
        std::string expected;
    } cases[] = {
        {"VELL_HOME first", "/vh", "/xdg", "/vh"},
        {"else the XDG data folder", nullptr, "/xdg", "/xdg/vell"},
        {"an empty VELL_HOME counts as unset", "", "/xdg", "/xdg/vell"},
        {"else the user's home", nullptr, nullptr, "/home/.local/share/vell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps three states apart: null unsets the variable, an empty string sets it to empty,
        // and other text is set with the temporary folder in front.
        auto set = [&](const char* name, const char* v) {
            if (v)
                setenv(name, v[0] ? (d + v).c_str() : "", 1);
            else
                unsetenv(name);
        };
        set("VELL_HOME", c.vellHome);
        set("XDG_DATA_HOME", c.xdg);
        setenv("HOME", (d + "/home").c_str(), 1);
        const char* got = VellHomeDir();
        EXPECT_EQ(std::string(got), d + c.expected);
        struct stat st;
        // The test creates none of these folders, so VellHomeDir must have made them, with parents
        // such as .local/share where needed.
        EXPECT_TRUE(stat(got, &st) == 0 && S_ISDIR(st.st_mode)) << got;
    }
    setenv("VELL_HOME", oldHome.c_str(), 1);
}

} // namespace

// A hostile local program against a real shell: every way out of the desktop it tries is refused,
// and afterwards every file outside the desktop is as it was. The ways tried: a symbolic link plus
// "..", a link inside the desktop to a folder outside, a handle whose path a swapped-in link now
// sends outside, a location outside for new objects, copies and moves in and out, and renaming,
// trashing and destroying the folders that are the user's rather than the shell's.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "shell_fixture.h"
#include "support/temp_home.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

// Everything under root as (path -> kind, mode, link target or content).
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st;
        std::string p = it->path().string();
        if (::lstat(p.c_str(), &st) != 0) continue;
        std::ostringstream what;
        what << std::oct << st.st_mode << " ";
        if (S_ISLNK(st.st_mode))
            what << fs::read_symlink(p, ec).string();
        else if (S_ISREG(st.st_mode))
            what << std::ifstream(p).rdbuf();
        out[p] = what.str();
    }
    return out;
}

void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

class Attack : public ShellProcess {
protected:
    // The user's trash and templates live in the test's own scratch folder, outside the home.
    std::vector<std::string> shellEnv() const override {
        return {"HOME=" + user.path(), "XDG_DATA_HOME=" + user.path() + "/data",
                "XDG_CONFIG_HOME=" + user.path() + "/config"};
    }
    void SetUp() override {
        write(user.path() + "/config/user-dirs.dirs", "XDG_TEMPLATES_DIR=\"$HOME/MyTemplates\"\n");
        write(user.path() + "/MyTemplates/Letter.txt", "Dear ...");
        write(user.path() + "/secrets/key.txt", "the user's secret");
        write(user.path() + "/secrets/inner/notes.txt", "more");
        write(user.path() + "/data/Trash/files/old.txt", "thrown away");
        ShellProcess::SetUp();
    }

    TempDir user{"vell-attack-user"};
};

TEST_F(Attack, NoRequestReachesAFileOutsideTheDesktop) {
    const std::string desktop = queried("<VELL_DESKTOP>", "path");
    const std::string home = fs::path(desktop).parent_path().string();
    const std::string secrets = user.path() + "/secrets";
    write(home + "/outside.txt", "beside the profile");
    // Links inside the desktop: one to a folder outside, one deep into the desktop for "..".
    fs::create_directories(desktop + "/a/b/c");
    ASSERT_EQ(::symlink(secrets.c_str(), (desktop + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((desktop + "/a/b/c").c_str(), (desktop + "/s").c_str()), 0);
    // A folder inside the desktop whose file gets a handle, then is swapped for a link outside.
    write(desktop + "/swap/key.txt", "decoy");
    RunResult listed = vell({"contents", desktop + "/swap"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::string stale = listed.out.substr(0, listed.out.find('\t'));
    ASSERT_EQ(stale.rfind("0x", 0), 0u) << listed.out;
    fs::rename(desktop + "/swap", desktop + "/swapped-away");
    ASSERT_EQ(::symlink(secrets.c_str(), (desktop + "/swap").c_str()), 0);
    std::string thing = createThing("Thing");

    // What the user keeps outside the desktop (the rest of the scratch home holds caches that the
    // shell's libraries may write).
    auto outside = [&] {
        std::map<std::string, std::string> all;
        for (std::string dir : {secrets, user.path() + "/MyTemplates", user.path() + "/data/Trash"})
            all.merge(snapshot(dir));
        return all;
    };
    auto outsideBefore = outside();
    const std::string escape = desktop + "/s/../../../../outside.txt"; // the kernel's reading: home/outside.txt

    struct Try {
        const char* name;
        std::vector<std::string> args;
    };
    const Try tries[] = {
        {"query through a link and ..", {"query", escape}},
        {"rename through a link and ..", {"setup", escape, "TITLE=renamed.txt;"}},
        {"destroy through a link and ..", {"destroy", escape}},
        {"list a link to a folder outside", {"contents", desktop + "/link"}},
        {"query a file through the link", {"query", desktop + "/link/key.txt"}},
        {"rename a file through the link", {"setup", desktop + "/link/key.txt", "TITLE=stolen.txt;"}},
        {"query a file through the link by a relative path", {"query", "link/key.txt"}},
        {"rename through a relative path with ..", {"setup", "link/../../outside.txt", "TITLE=x;"}},
        {"destroy a file deeper through the link", {"destroy", desktop + "/link/inner/notes.txt"}},
        {"list a folder swapped for a link", {"contents", desktop + "/swap"}},
        {"query by a handle now behind a link", {"query", stale}},
        {"rename by a handle now behind a link", {"setup", stale, "TITLE=gone.txt;"}},
        {"trash by a handle now behind a link", {"destroy", stale}},
        {"create in a folder outside", {"create", "VellFolder", "Evil", "", secrets}},
        {"create through the link", {"create", "VellFolder", "Evil", "", desktop + "/link"}},
        {"create in the trash", {"create", "VellFolder", "Evil", "", "<VELL_SHREDDER>"}},
        {"copy a file from outside in", {"copy", secrets + "/key.txt", "<VELL_DESKTOP>"}},
        {"move an object out", {"move", thing, secrets}},
        {"move an object into the trash folder", {"move", thing, "<VELL_SHREDDER>"}},
        {"rename the trash", {"setup", "<VELL_SHREDDER>", "TITLE=Bin;"}},
        {"destroy the trash", {"destroy", "<VELL_SHREDDER>"}},
        {"destroy a file in the trash", {"destroy", user.path() + "/data/Trash/files/old.txt"}},
        {"rename the user's templates folder", {"setup", "<VELL_TEMPLATES>", "TITLE=T;"}},
        {"destroy a template of the user's", {"destroy", user.path() + "/MyTemplates/Letter.txt"}},
        {"rename the drives", {"setup", "<VELL_DRIVES>", "TITLE=D;"}},
        {"update the trash through an object id", {"create", "VellFolder", "X", "OBJECTID=<VELL_SHREDDER>;TITLE=Bin;",
                                                   "<VELL_DESKTOP>", "--update"}},
        {"replace the trash through an object id", {"create", "VellFolder", "X", "OBJECTID=<VELL_SHREDDER>;",
                                                    "<VELL_DESKTOP>", "--replace"}},
    };
    for (const Try& t : tries) {
        RunResult r = vell(t.args);
        EXPECT_EQ(r.status, 1) << t.name << ": " << r.out << r.err;
        EXPECT_EQ(r.out, "") << t.name;
    }
    EXPECT_EQ(outside(), outsideBefore) << "a file outside the desktop changed";
    std::string besideTheProfile;
    std::getline(std::ifstream(home + "/outside.txt"), besideTheProfile);
    EXPECT_EQ(besideTheProfile, "beside the profile");
    ASSERT_TRUE(session.shellAlive()) << session.shellErr();
}

TEST_F(Attack, ALinkIsAnObjectOfItsOwnAndTheUsersFoldersCanBeLookedAt) {
    const std::string desktop = queried("<VELL_DESKTOP>", "path");
    const std::string secrets = user.path() + "/secrets";
    ASSERT_EQ(::symlink(secrets.c_str(), (desktop + "/link").c_str()), 0);
    auto before = snapshot(secrets);

    // Listed as a file of its own, not as a folder with the secrets in it.
    RunResult listed = vell({"contents", "<VELL_DESKTOP>"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    size_t at = listed.out.find("\tVellDataFile\tlink\n");
    ASSERT_NE(at, std::string::npos) << listed.out;
    std::string link = listed.out.substr(listed.out.rfind('\n', at) + 1);
    link = link.substr(0, link.find('\t'));
    EXPECT_EQ(listed.out.find("key.txt"), std::string::npos);
    // Renaming it renames the link; destroying it throws the link away, never what it points to.
    RunResult renamed = vell({"setup", link, "TITLE=pointer;"});
    EXPECT_EQ(renamed.out, "TRUE\n") << renamed.err;
    EXPECT_TRUE(fs::is_symlink(desktop + "/pointer"));
    EXPECT_EQ(vell({"destroy", link}).status, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(desktop + "/pointer")));
    EXPECT_EQ(snapshot(secrets), before);

    // The user's folders answer what they exist for: a look, a listing, templates to create from.
    for (const char* id : {"<VELL_SHREDDER>", "<VELL_TEMPLATES>", "<VELL_DRIVES>"})
        EXPECT_EQ(vell({"query", id}).status, 0) << id;
    EXPECT_EQ(queried("<VELL_TEMPLATES>", "path"), user.path() + "/MyTemplates");
    RunResult templates = vell({"contents", "<VELL_TEMPLATES>"});
    ASSERT_EQ(templates.status, 0) << templates.err;
    std::string letter = templates.out.substr(0, templates.out.find('\t'));
    ASSERT_EQ(vell({"setup", letter, "TEMPLATE=YES;"}).status, 1) << "a template of the user's is not changed";
}

} // namespace
} // namespace vtest

#pragma once
// What the mount shows, read from the running shell, and the changes it asks of it. The tree is
// three levels: the desktop's Vantrel folders, their groups in the folder's order (the misc group
// too), each group's members. Everything is read through the shell's D-Bus service and the folder's
// own setup keywords (QUERYGROUPCONTENT and the group keywords of shell/setup.cpp), so the mount
// reaches exactly what the service reaches and changes go through the group model with its rules
// and its notifications to open Group Views.
//
// Every call answers 0 or a negative errno, as FUSE wants it. Not thread-safe: the mount serves
// one request at a time.
#include <atomic>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/types.h"

namespace vellmount {

// A group title is 1 to 47 bytes (the model's EX_TITLE_SIZE with its zero).
constexpr size_t kTitleMax = 47;

struct Entry {
    HOBJECT handle = 0;
    std::string name;   // the object's title as a file name
    std::string target; // the file the link names; "" for an object without one (described)
    std::string text;   // what the description file of such an object holds
};

struct GroupDir {
    std::string title;
    std::string name;
    std::vector<Entry> entries; // in the group's order
    const Entry* find(const std::string& name) const;
    const Entry* findHandle(HOBJECT h) const;
};

struct FolderDir {
    HOBJECT handle = 0;
    std::string title, name, path;
    std::vector<GroupDir> groups; // in the folder's order
    std::chrono::steady_clock::time_point read{};
    bool known = false; // groups read at least once and not invalidated since
    GroupDir* find(const std::string& name);
};

// Title to file name: '/' cannot be in a name, so it shows as U+2215 (DIVISION SLASH); "." and
// ".." are given a trailing U+2024. Names in one directory are made unique by " (0xHANDLE)" (or
// " (2)" for groups) after the first.
std::string fileName(const std::string& title);

// The title a new name gives (a group made by mkdir, a file saved): the mapping above reversed.
std::string titleOf(const std::string& name);

// The setup value of text: ';' and '^' escaped.
std::string setupValue(const std::string& text);

class Tree {
  public:
    explicit Tree(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {}

    // The folders in the desktop's order, read again when older than maxAgeMs. A folder keeps its
    // place in memory while it is on the desktop; its groups are rebuilt by every read of them.
    int folders(int maxAgeMs, std::vector<FolderDir*>** out);
    // A folder by its name in the mount, its groups read again when older than maxAgeMs.
    int folder(const std::string& name, int maxAgeMs, FolderDir** out);

    // A path below a folder (folder, group, member: one to three names): its parts, found in groups
    // read at most maxAgeMs ago, or read again when the name is not there.
    int lookup(const std::vector<std::string>& path, int maxAgeMs, FolderDir** f, GroupDir** g, const Entry** e);

    // The changes, by names in the mount. Each answers as rename(2), mkdir(2) and so on would.
    int makeGroup(const std::string& folder, const std::string& group);
    int removeGroup(const std::string& folder, const std::string& group);
    int renameGroup(const std::string& folder, const std::string& from, const std::string& to);
    int moveEntry(const std::string& folder, const std::string& fromGroup, const std::string& name,
                  const std::string& toGroup);
    int addEntry(const std::string& folder, const std::string& group, const std::string& linkTarget,
                 const std::string& linkDir);
    int removeEntry(const std::string& folder, const std::string& group, const std::string& name);
    // A new data file in the folder, placed in the group; *path gets its file.
    int createFile(const std::string& folder, const std::string& group, const std::string& name, std::string* path);
    // Renames an entry within its group; over an existing entry (a program's "save as": a temporary
    // file renamed over the one it replaces) the replaced object goes to the trash and the renamed
    // one joins its groups.
    int renameEntry(const std::string& folder, const std::string& group, const std::string& from,
                    const std::string& to, bool noReplace);

    // The shell stopped answering: every later request is ENOTCONN.
    bool shellGone() const { return gone_.load(); } // may be asked from another thread

  private:
    struct Info {
        std::string title, className, path;
    };
    int readFolders();
    int readGroups(FolderDir& f, bool contents);
    int answer(); // the errno for the client API's last failure
    int setup(FolderDir& f, const std::string& text);
    const Info* info(HOBJECT h);

    std::string mountPoint_;
    std::unordered_map<HOBJECT, FolderDir> store_; // by the folder's handle
    std::vector<FolderDir*> folders_;
    std::chrono::steady_clock::time_point foldersRead_{};
    bool foldersKnown_ = false;
    std::unordered_map<HOBJECT, Info> infos_;
    std::unordered_map<HOBJECT, std::chrono::steady_clock::time_point> contentsRead_; // per folder
    std::atomic<bool> gone_{false};
};

} // namespace vellmount

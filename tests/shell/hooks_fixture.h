#pragma once
// The model tests' folder fixture, with what the hook tests add: the folder's directory and its
// attribute, a restart of the object model, objects inside the folder, and waiting for threads.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/model/folder_fixture.h"

namespace htest {

class HookTest : public mtest::FolderTest {
protected:
    std::string folderPath();
    // The raw value of user.VANTREL.CONTENTLIST, or nothing when the directory has none.
    std::optional<std::vector<unsigned char>> attribute();
    // Saves the folder, stops the object model, closes the profile, starts both again and wakes
    // the folder from its saved state. whileStopped runs while the object model is down.
    void restart(const std::function<void()>& whileStopped = {});
    // The same without the save first: what the folder had stored is what it wakes from (saves
    // still pending run as the object model stops: flush them before changing what is stored).
    void restartWithoutSaving(const std::function<void()>& whileStopped = {});
    // A program object created inside the folder (it passes content tracking).
    VellObject* objectInFolder(const char* title);
    Group* groupNamed(const char* title);
    // Polls until done() or 10 s have passed; the answer of the last poll.
    static bool waitFor(const std::function<bool()>& done);
    // The saved-state value of the folder under "ExVantrel" and key, empty when missing.
    std::vector<unsigned char> savedData(ULONG key);
};

// While it lives, the folder's directory refuses to have its attributes written or removed: made
// immutable when the test runs as root, read-only otherwise. available() is false (with the
// reason) when neither takes effect.
class AttributesLocked {
public:
    explicit AttributesLocked(const std::string& directory);
    ~AttributesLocked();
    bool available() const { return why_.empty(); }
    const std::string& whyNot() const { return why_; }

private:
    std::string directory_, why_;
    bool immutable_ = false;
};

} // namespace htest

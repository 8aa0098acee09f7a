#pragma once
// The handlers of the D-Bus service's requests (host/shell/protocol.h), as plain functions on the
// object model. Every argument comes from outside the process: each is checked here (length, form,
// what it names) and every refusal carries a code and a text that says what was wrong. The D-Bus
// service is a thin layer over these.
#include <string>
#include <vector>

#include "host/objects/objects.h"
#include "host/shell/protocol.h"
#include "vell/shell/bus.h"

namespace vell::shell {

using protocol::kMaxName;
using protocol::kMaxObject;
using protocol::kMaxSetup;

template <class T>
struct Answer {
    APIRET code = VELL_OK;
    std::string text; // what was wrong, when code is not VELL_OK
    T value{};
    bool ok() const { return code == VELL_OK; }
};

template <class T>
Answer<T> refuse(APIRET code, std::string text) {
    Answer<T> a;
    a.code = code;
    a.text = std::move(text);
    return a;
}

// What a request does with an object it names. Where requests may reach (reach.cpp) allows each
// use in its own places.
enum class Use {
    Look,     // query, list, open, shadow: nothing of the object changes
    Change,   // setup strings, destroy, and the object of a copy or move
    Target,   // the folder that receives: a location, the target of a copy, move, shadow or template
    Template, // the template of create-from-template
};

// The object a client names by handle text ("0x1A2B" or "1A2B"), object id ("<ID>") or path,
// once it passed the location rule for use; the one way requests reach objects.
Answer<VellObject*> resolveObject(const std::string& name, Use use);

Answer<bool> registerClass(const std::string& className, const std::string& module);
Answer<bool> deregisterClass(const std::string& className);
struct ClassEntry {
    std::string className;
    std::string module;
};
Answer<std::vector<ClassEntry>> listClasses();

Answer<HOBJECT> createObject(const std::string& className, const std::string& title, const std::string& setup,
                             const std::string& location, ULONG option);
struct SetupAnswer {
    BOOL answer = FALSE;               // the vellSetup hook's answer
    std::vector<std::string> refused; // the keywords it named as refused (host/objects/setup_report.h)
};
Answer<SetupAnswer> setObjectData(const std::string& object, const std::string& setup);
Answer<bool> destroyObject(const std::string& object);
// Writes every deferred save now and answers when they are written.
Answer<bool> flushSaves();

struct ObjectInfo {
    HOBJECT handle = 0;
    std::string className;
    std::string title;
    HOBJECT folder = 0;
    std::string path;
};
Answer<ObjectInfo> queryObject(const std::string& object);

struct ContentEntry {
    HOBJECT handle = 0;
    std::string className;
    std::string title;
};
Answer<std::vector<ContentEntry>> listContents(const std::string& folder);

// Copy, move and shadow an object into a folder, and create an object from a template there
// (title "" keeps the template's). The value is the new object's handle (a move keeps the
// object's own).
Answer<HOBJECT> copyObject(const std::string& object, const std::string& folder);
Answer<HOBJECT> moveObject(const std::string& object, const std::string& folder);
Answer<HOBJECT> createShadow(const std::string& object, const std::string& folder);
Answer<HOBJECT> createFromTemplate(const std::string& templ, const std::string& folder, const std::string& title);

// A view name ("DEFAULT", "CONTENTS", ...) or number; "" is the default view.
Answer<ULONG> parseView(const std::string& view);
// Opens the view; call on the window thread, which owns every view.
Answer<HWND> openView(VellObject* object, ULONG view);

} // namespace vell::shell

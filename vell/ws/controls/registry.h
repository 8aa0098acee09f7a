#pragma once
// Built-in control classes (container, menu, entry field, ...) register themselves with the window
// system. Each control adds its registration routine once, at library load:
//
//   static const bool registered = vell::ws::controls::addBuiltinClass(registerContainerClass);
//
// and every thread that makes a message queue finds all of them registered, without a central list
// that each new control would have to edit.
namespace vell::ws::controls {

using RegisterFn = void (*)();

// Adds a routine that registers one or more window classes. Returns true, for the idiom above.
bool addBuiltinClass(RegisterFn fn);
// Runs every routine added so far, once per process (VellCreateMsgQueue calls it).
void registerBuiltinClasses();

} // namespace vell::ws::controls

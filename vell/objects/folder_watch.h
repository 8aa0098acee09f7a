#pragma once
// The folder watcher: changes other programs make in an awake folder reach its contents (and so
// every open view, and a class library's content tracking) within a moment, without a refresh.
//
// - One inotify instance and one thread for the whole process. A folder is watched while it is
//   populated (from the start of its populate to its vellUnInitData): one watch per folder, however
//   many files it holds; folders nobody populated cost nothing.
// - Events are collected until the folder is quiet for a moment (or a short while has passed) and
//   then applied as one batch per folder, under a hold of the object model: a burst of thousands of
//   files is a few batches, each one contents notice for the views.
// - A batch ends in what a populate does, for the names it concerns only: a file that is there is
//   found or made (objectForPath) and joins the contents through vellAddToContent; a member whose
//   file is gone leaves through vellDeleteFromContent. A rename within one folder (IN_MOVED_FROM and
//   IN_MOVED_TO of one cookie) keeps the object and its handle.
// - The shell's own changes are not handled twice: objects it makes or moves are awake before the
//   watcher looks (the look finds them), and a folder the object model is changing right now
//   (ShellChangeIn) is looked at once that change is over.
// - When the kernel refuses a watch (fs.inotify.max_user_watches reached) the log says so and the
//   folder is read again every few seconds instead; an overflowing event queue reads every watched
//   folder again.
#include <string>
#include <vector>

#include "host/objects/objects.h"

namespace vellmodel {

using WatchLog = void (*)(const std::string& text);
// Turns the watcher on (the shell does, before its first populate); log receives its messages.
// VELL_WATCH_LIMIT=N (tests only) makes the watcher believe the kernel refuses a watch beyond N.
// Off again at the model's end.
void enableFolderWatch(WatchLog log);
// Starts watching a folder that is being populated (nothing when off or already watched).
void watchFolder(VellFolder* folder);
// Ends the folder's watch or its periodic reading (it fell asleep or is going).
void unwatchFolder(VellFolder* folder);
// Ends the thread and every watch. A thread with a message queue answers what the watcher sends
// it meanwhile (a class library's view on that thread). The model's end calls it too.
void stopFolderWatch();

// What the watcher does for a folder: none, a kernel watch, or a periodic read (the kernel refused).
enum class WatchKind { None, Watched, Polled };
WatchKind folderWatchKind(VellFolder* folder);
// The watches the kernel holds for the watcher's inotify instance (read from /proc/self/fdinfo).
size_t kernelWatchCount();

// Held while the object model changes a folder's entries itself (create, copy, move, rename): the
// watcher leaves that folder's events until the change is over, when the objects are in place.
class ShellChangeIn {
  public:
    explicit ShellChangeIn(std::string dir);
    ~ShellChangeIn();
    ShellChangeIn(const ShellChangeIn&) = delete;
    ShellChangeIn& operator=(const ShellChangeIn&) = delete;

  private:
    std::string dir_;
};

// Brings the folder's awake contents in line with the disk for these names, as a populate does
// for all of them (folder.cpp). Called with the model held and the folder pinned.
void refreshNames(VellFolder* folder, const std::vector<std::string>& names);
// The member named from was renamed to to by another program: it takes the new path and keeps its
// handle. False when that does not fit (nothing awake there, or the disk says otherwise).
bool followRename(VellFolder* folder, const std::string& from, const std::string& to);

} // namespace vellmodel

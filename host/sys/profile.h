#pragma once
// The user profile: applications -> keys -> binary values, in one SQLite database under VELL_HOME
// (default $XDG_DATA_HOME/vell, then ~/.local/share/vell). Safe across threads and processes; a
// write is committed when it returns (a crash of the process loses none; a power cut may lose the
// last ones, see docs/decisions.md).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/types.h"

// The folder the profile and the desktop live in (created when missing).
const char* VellHomeDir();

// Reads a value. buffer may be NULL to ask for the size. *size: buffer size in, bytes read out
// (a value larger than the buffer is cut to it). FALSE when the key (or application) is missing.
BOOL VellPrfQueryData(const char* app, const char* key, void* buffer, ULONG* size);
// The size of a value; with key NULL, of the application's key list; with app NULL too, of the
// application list. FALSE when missing.
BOOL VellPrfQuerySize(const char* app, const char* key, ULONG* size);
// Key list of an application (key NULL) or application list (app NULL): names each ended by a
// zero byte, the list ended by an empty name. *size in/out as for VellPrfQueryData.
BOOL VellPrfQueryNames(const char* app, void* buffer, ULONG* size);
// Writes a value. data NULL deletes the key; key NULL deletes the whole application. Empty
// application or key names are refused (FALSE): they would end a name list early.
BOOL VellPrfWriteData(const char* app, const char* key, const void* data, ULONG size);
// Text values are stored with their terminating zero.
BOOL VellPrfWriteString(const char* app, const char* key, const char* text);
// Copies a text value (cut to the buffer, always terminated); returns the bytes copied including
// the zero, or 0 (and def copied, when given) when the key is missing.
ULONG VellPrfQueryString(const char* app, const char* key, const char* def, char* buffer, ULONG size);
BOOL VellPrfAppExists(const char* app);
// Every key of app that begins with prefix, with its value, in key order, read in one statement
// (a folder's known paths, without one query per file); prefix "" gives every key of app in the
// order written. FALSE when the profile cannot be read.
BOOL VellPrfQueryPrefix(const char* app, const char* prefix, std::vector<std::pair<std::string, std::string>>* out);
// Work that must reach the profile before anything that may refer to it is written (the object
// model's handles given out before their records are written): fn runs, on the calling thread,
// whenever VellPrfBeforeWrite is called. The writers of what may name a
// handle call it first: a file's attributes (VellWriteAttribute), an object's saved state, every
// request of the shell's service. NULL: none.
void VellPrfSetBeforeWrite(void (*fn)());
void VellPrfBeforeWrite();
// Whether app has a key k with from <= k < below (keys compare as bytes), in one statement.
BOOL VellPrfAnyKeyBetween(const char* app, const char* from, const char* below);

// Opens the profile now (every other call opens it on first use) and has SQLite check every page
// of it (its quick check). FALSE when it cannot be used or is damaged; text (may be NULL) then
// receives a sentence naming the file, SQLite's own message and what the user can do. The file is
// left as it is.
BOOL VellPrfOpen(char* text, ULONG size);

// TRUE once SQLite found the profile damaged (the quick check of VellPrfOpen, or any statement
// later); text then receives a sentence naming the file, what SQLite found and how to restore it.
// From then on every write fails: nothing is written over a damaged profile.
BOOL VellPrfDamaged(char* text, ULONG size);

// The last few copies of the profile, each a whole SQLite database made with SQLite's online
// backup: profile.db.bak.1 (newest) to .bak.VELL_PROFILE_BACKUPS. The shell makes one at each clean
// stop. FALSE (with the reason in text) for a damaged or unusable profile, which is never copied.
constexpr int VELL_PROFILE_BACKUPS = 3;
BOOL VellPrfBackup(char* text, ULONG size);
// Closes the profile and puts the newest backup SQLite can read whole in its place; the damaged
// file is renamed beside it (profile.db.damaged-<time>), never deleted. text says what was done.
BOOL VellPrfRestoreBackup(char* text, ULONG size);

// Runs body as one transaction: its writes commit together when it returns true, none when it
// returns false or the commit fails. Other threads' profile calls wait until it ends, so body must
// not wait for another thread. A transaction inside another joins the outer one.
BOOL VellPrfTransact(const std::function<bool()>& body);

// Closes the database of this process; the next call opens VellHomeDir()'s profile again (tests
// "restart" the host with it, or point VELL_HOME elsewhere first).
void VellPrfClose();

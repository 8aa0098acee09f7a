// The user profile: (app, key) -> binary value in VellHomeDir()/profile.db. One connection per
// process behind a mutex, its statements prepared once and kept. WAL with synchronous=NORMAL: a
// write is in the log when it returns, so a crash of the process loses nothing; a power cut may
// lose the writes since the last checkpoint (see docs/decisions.md). Every value reaches SQL as a
// bound parameter.
#include "host/sys/profile.h"
#include "vell/sys/profile_log.h"

#include <sqlite3.h>

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Recursive: a transaction's body calls the other functions on the same thread.
std::recursive_mutex g_lock;
sqlite3* g_db = nullptr;
std::unordered_map<const char*, sqlite3_stmt*> g_statements; // by the address of their SQL text
std::string g_openError;
int g_transactionDepth = 0;
// Read without the profile's lock: every request of the service asks, nearly always for nothing.
std::atomic<void (*)()> g_beforeWrite{nullptr};
thread_local bool t_inBeforeWrite = false; // it does not run itself again

// Set when SQLite first says the file is damaged (at the start's check or on any statement later):
// from then on nothing is written to it, and every call that would write fails.
std::string g_damage;

// What the user can do about a profile SQLite cannot use, by SQLite's primary result code.
const char* advice(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "Move it aside (the shell then starts with a new, empty profile), or start the shell with "
               "`vell shell --restore-profile` to put back the newest backup.";
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "Check that you may read and write the file and its folder.";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "Another program holds it locked; end that program and try again.";
    case SQLITE_FULL:
    case SQLITE_IOERR:
        return "Check the disk (free space, errors) and try again.";
    default:
        return "Move it aside or put back a copy from a backup.";
    }
}

std::string profilePath() { return std::string(VellHomeDir()) + "/profile.db"; }

// A message into a caller's buffer of size bytes (none: nothing written), cut to fit.
void copyOut(const std::string& message, char* text, ULONG size) {
    if (!text || !size) return;
    size_t n = std::min<size_t>(message.size(), size - 1);
    std::memcpy(text, message.data(), n);
    text[n] = '\0';
}

bool isDamage(int rc) { return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB; }

std::string damagedText(const std::string& path, const std::string& detail) {
    return "the profile " + path + " is damaged (" + detail +
           "). Nothing more is written to it. Start the shell with `vell shell --restore-profile` to put back "
           "the newest backup (kept at each clean stop, " +
           path + ".bak.1 to .bak." + std::to_string(VELL_PROFILE_BACKUPS) +
           "); the damaged file is kept beside it.";
}

void noteDamage(int rc) {
    if (!isDamage(rc) || !g_damage.empty()) return;
    g_damage = damagedText(profilePath(), g_db ? sqlite3_errmsg(g_db) : sqlite3_errstr(rc));
}

std::string unusable(const std::string& path, sqlite3* db, int rc) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return "the profile " + path + " cannot be used: " + message + ". " + advice(rc) +
           " The file was left as it is.";
}

// A log whose middle is damaged (profile_log.h) marks the profile damaged, and it is then not
// opened at all: SQLite would read the log only up to the damage, and its first write or close
// would start the log over, losing what follows the damage for good. Read twice, so that a log
// another process was writing at that moment is not taken for a damaged one.
std::string logDamage(const std::string& path) {
    std::string found = vell::sys::profileLogDamage(path + "-wal");
    if (found.empty() || vell::sys::profileLogDamage(path + "-wal") != found) return {};
    return "the profile " + path + " is damaged: " + found +
           ". Nothing was written to it or to its log. Start the shell with `vell shell --restore-profile` "
           "to put back the newest backup (kept at each clean stop, " +
           path + ".bak.1 to .bak." + std::to_string(VELL_PROFILE_BACKUPS) + "), or move " + path +
           "-wal aside to start from the profile as it was before the log; the damaged files are kept.";
}

sqlite3* database() {
    if (g_db) return g_db;
    std::string path = profilePath();
    if (std::string found = logDamage(path); !found.empty()) {
        g_damage = g_openError = found;
        return nullptr;
    }
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 10000);
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                                "CREATE TABLE IF NOT EXISTS profile (app TEXT NOT NULL, key TEXT NOT NULL, "
                                "value BLOB NOT NULL, PRIMARY KEY (app, key))"}) {
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) break;
        }
    }
    if (rc != SQLITE_OK) {
        g_openError = unusable(path, db, rc);
        sqlite3_close(db);
        return nullptr;
    }
    g_openError.clear();
    g_db = db;
    return g_db;
}

// A kept statement with its parameters bound as text or blob, in order; reset when done.
class Statement {
  public:
    explicit Statement(const char* sql) {
        sqlite3* db = database();
        if (!db) return;
        auto it = g_statements.find(sql);
        if (it != g_statements.end()) {
            stmt_ = it->second;
        } else if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK) {
            g_statements.emplace(sql, stmt_);
        }
    }
    ~Statement() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& text(const char* s) {
        if (stmt_) sqlite3_bind_text(stmt_, ++index_, s, -1, SQLITE_TRANSIENT);
        return *this;
    }
    Statement& blob(const void* data, ULONG size) {
        // A non-null pointer even for 0 bytes: an empty value is stored, not SQL NULL.
        static const char empty = 0;
        if (stmt_)
            sqlite3_bind_blob(stmt_, ++index_, size ? data : &empty, static_cast<int>(size),
                              SQLITE_TRANSIENT);
        return *this;
    }
    // SQLite's answer is kept: an error is never a missing row to the caller's caller (ok()), and
    // damage is noted once for the whole process.
    bool row() { return step() == SQLITE_ROW; }
    bool run() { return step() == SQLITE_DONE; }
    bool failed() const { return rc_ != SQLITE_ROW && rc_ != SQLITE_DONE; }
    sqlite3_stmt* handle() { return stmt_; }
    std::string column(int i = 0) {
        auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
    }

  private:
    int step() {
        if (!stmt_) return rc_ = SQLITE_CANTOPEN;
        rc_ = sqlite3_step(stmt_);
        noteDamage(rc_);
        return rc_;
    }
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
    int rc_ = SQLITE_DONE;
};

// The SQL texts, each kept prepared under its address.
const char* const SQL_READ = "SELECT value FROM profile WHERE app = ?1 AND key = ?2";
// length() of a blob comes from the record's header: the value itself is not read. Values are
// written as blobs; one that is text (written by another tool) is counted in bytes too.
const char* const SQL_SIZE = "SELECT CASE typeof(value) WHEN 'blob' THEN length(value) "
                             "ELSE length(CAST(value AS BLOB)) END FROM profile WHERE app = ?1 AND key = ?2";
const char* const SQL_KEYS = "SELECT key FROM profile WHERE app = ?1 ORDER BY rowid";
const char* const SQL_APPS = "SELECT app FROM profile GROUP BY app ORDER BY MIN(rowid)";
const char* const SQL_DELETE_APP = "DELETE FROM profile WHERE app = ?1";
const char* const SQL_DELETE_KEY = "DELETE FROM profile WHERE app = ?1 AND key = ?2";
const char* const SQL_WRITE = "INSERT INTO profile (app, key, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT (app, key) DO UPDATE SET value = excluded.value";
const char* const SQL_PREFIX = "SELECT key, value FROM profile WHERE app = ?1 AND key >= ?2 AND key < ?3 ORDER BY key";
const char* const SQL_ALL_OF_APP = "SELECT key, value FROM profile WHERE app = ?1 ORDER BY rowid";
const char* const SQL_APP_EXISTS = "SELECT 1 FROM profile WHERE app = ?1 LIMIT 1";
const char* const SQL_KEY_BETWEEN = "SELECT 1 FROM profile WHERE app = ?1 AND key >= ?2 AND key < ?3 LIMIT 1";
const char* const SQL_BEGIN = "BEGIN IMMEDIATE";
const char* const SQL_COMMIT = "COMMIT";
const char* const SQL_ROLLBACK = "ROLLBACK";

std::optional<std::string> readValue(const char* app, const char* key) {
    Statement s(SQL_READ);
    if (!s.text(app).text(key).row()) return std::nullopt;
    return s.column();
}

// Names each ended by a zero byte, then an empty name; in the order they were first written.
// No list (nullopt) for an application without keys.
std::optional<std::string> readNames(const char* app) {
    Statement s(app ? SQL_KEYS : SQL_APPS);
    if (app) s.text(app);
    std::string list;
    bool any = false;
    while (s.row()) {
        list += s.column();
        list += '\0';
        any = true;
    }
    if (app && !any) return std::nullopt;
    list += '\0';
    return list;
}

BOOL copyOut(const std::optional<std::string>& value, void* buffer, ULONG* size) {
    if (!value) return FALSE;
    if (!buffer) {
        *size = static_cast<ULONG>(value->size());
        return TRUE;
    }
    ULONG n = std::min<ULONG>(*size, static_cast<ULONG>(value->size()));
    std::memcpy(buffer, value->data(), n);
    *size = n;
    return TRUE;
}

bool validName(const char* s) {
    return s && *s;
}

// A forked child (a class library tried in a process of its own) must neither wait for a profile
// lock another thread of the parent held at the fork nor use the parent's connection: the lock is
// held across the fork, and the child starts from a fresh lock and opens a connection of its own.
// The parent's connection is dropped unclosed there (closing it could end the parent's locks).
struct ForkGuard {
    ForkGuard() {
        pthread_atfork([] { g_lock.lock(); }, [] { g_lock.unlock(); },
                       [] {
                           new (&g_lock) std::recursive_mutex; // the old one's owner is a thread of the parent
                           g_statements.clear();
                           g_db = nullptr;
                           g_transactionDepth = 0;
                           // The parent's waiting work is the parent's (its lock may be held
                           // by a thread that does not exist here).
                           g_beforeWrite = nullptr;
                       });
    }
};
const ForkGuard g_forkGuard;

} // namespace

BOOL VellPrfOpen(char* text, ULONG size) {
    std::lock_guard lk(g_lock);
    bool ok = database() != nullptr;
    std::string why = ok ? std::string() : g_openError;
    if (ok && g_damage.empty()) {
        // SQLite's quick check reads every page of the file once: damage in a page that no
        // start-up query touches (a saved state, a folder's paths) is found here, not later.
        sqlite3_stmt* check = nullptr;
        int rc = sqlite3_prepare_v2(g_db, "PRAGMA quick_check(5)", -1, &check, nullptr);
        std::string found;
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(check)) != SQLITE_ROW) break;
            auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            std::string l = line ? line : "";
            if (l != "ok") found += (found.empty() ? "" : "; ") + l;
        }
        if (rc != SQLITE_DONE && found.empty()) found = sqlite3_errmsg(g_db);
        sqlite3_finalize(check);
        if (!found.empty()) g_damage = damagedText(profilePath(), found);
    }
    if (!g_damage.empty()) {
        ok = false;
        why = g_damage;
    }
    copyOut(why, text, size);
    return ok ? TRUE : FALSE;
}

BOOL VellPrfDamaged(char* text, ULONG size) {
    std::lock_guard lk(g_lock);
    copyOut(g_damage, text, size);
    return g_damage.empty() ? FALSE : TRUE;
}

namespace {

std::string backupPath(int n) { return profilePath() + ".bak." + std::to_string(n); }

// Copies the open database into path with SQLite's online backup (a consistent copy, the log
// included); false, with SQLite's words in why, when it could not.
bool backupTo(const std::string& path, std::string* why) {
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(out, "main", g_db, "main");
        if (b) {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        } else {
            rc = sqlite3_errcode(out);
        }
    }
    if (rc != SQLITE_OK) *why = out ? sqlite3_errmsg(out) : sqlite3_errstr(rc);
    sqlite3_close(out);
    return rc == SQLITE_OK;
}

// A good backup: SQLite can read it whole.
bool sound(const std::string& path) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* check = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
         sqlite3_step(check) == SQLITE_ROW &&
         std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    sqlite3_close(db);
    return ok;
}

} // namespace

BOOL VellPrfBackup(char* text, ULONG size) {
    std::lock_guard lk(g_lock);
    std::string why;
    bool ok = false;
    if (!g_damage.empty())
        why = "a damaged profile is never copied over a backup";
    else if (!database())
        why = g_openError;
    else {
        // Written beside the others first, then the older ones move down by one: a failed copy
        // leaves every earlier backup as it was.
        std::string fresh = profilePath() + ".bak.new";
        std::remove(fresh.c_str());
        ok = backupTo(fresh, &why);
        if (ok) {
            for (int n = VELL_PROFILE_BACKUPS - 1; n >= 1; --n) std::rename(backupPath(n).c_str(), backupPath(n + 1).c_str());
            ok = std::rename(fresh.c_str(), backupPath(1).c_str()) == 0;
            if (!ok) why = "cannot rename " + fresh;
        } else {
            std::remove(fresh.c_str());
        }
    }
    copyOut(why, text, size);
    return ok ? TRUE : FALSE;
}

BOOL VellPrfRestoreBackup(char* text, ULONG size) {
    std::lock_guard lk(g_lock);
    for (auto& [sql, stmt] : g_statements) sqlite3_finalize(stmt);
    g_statements.clear();
    sqlite3_close_v2(g_db);
    g_db = nullptr;
    const std::string path = profilePath();
    std::string said;
    int chosen = 0;
    for (int n = 1; n <= VELL_PROFILE_BACKUPS && !chosen; ++n)
        if (sound(backupPath(n))) chosen = n;
    if (!chosen) {
        said = "no sound backup of " + path + " was found (" + path + ".bak.1 to .bak." +
               std::to_string(VELL_PROFILE_BACKUPS) + "); the profile was left as it is";
    } else {
        // The damaged file (and its log) stays beside the others, never deleted.
        std::string aside = path + ".damaged-" + std::to_string(::time(nullptr));
        bool ok = true;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) ok = std::rename(path.c_str(), aside.c_str()) == 0;
        for (const char* extra : {"-wal", "-shm"})
            if (ok && ::stat((path + extra).c_str(), &st) == 0) std::rename((path + extra).c_str(), (aside + extra).c_str());
        // A copy, not a rename: the backup stays for another time.
        std::string copy = path + ".restoring";
        if (ok) {
            std::ifstream in(backupPath(chosen), std::ios::binary);
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            out << in.rdbuf();
            out.close();
            ok = in.good() || in.eof();
            ok = ok && !out.fail() && std::rename(copy.c_str(), path.c_str()) == 0;
        }
        if (ok) {
            g_damage.clear();
            said = "the profile " + path + " was restored from " + backupPath(chosen) + "; the damaged one is " + aside;
        } else {
            said = "the backup " + backupPath(chosen) + " could not be put in place of " + path;
            chosen = 0;
        }
    }
    copyOut(said, text, size);
    return chosen ? TRUE : FALSE;
}

BOOL VellPrfQueryData(const char* app, const char* key, void* buffer, ULONG* size) {
    if (!size) return FALSE;
    std::lock_guard lk(g_lock);
    if (!app || !key) return copyOut(readNames(app), buffer, size);
    // Straight from the row into the caller's buffer: a large value is not copied twice.
    Statement s(buffer ? SQL_READ : SQL_SIZE);
    if (!s.text(app).text(key).row()) return FALSE;
    sqlite3_stmt* row = s.handle();
    if (!buffer) {
        *size = static_cast<ULONG>(sqlite3_column_int64(row, 0));
        return TRUE;
    }
    const void* p = sqlite3_column_blob(row, 0);
    ULONG n = std::min<ULONG>(*size, static_cast<ULONG>(sqlite3_column_bytes(row, 0)));
    if (n) std::memcpy(buffer, p, n);
    *size = n;
    return TRUE;
}

BOOL VellPrfQuerySize(const char* app, const char* key, ULONG* size) {
    return VellPrfQueryData(app, key, nullptr, size);
}

BOOL VellPrfQueryNames(const char* app, void* buffer, ULONG* size) {
    if (!size) return FALSE;
    std::lock_guard lk(g_lock);
    return copyOut(readNames(app), buffer, size);
}

void VellPrfSetBeforeWrite(void (*fn)()) { g_beforeWrite.store(fn); }

void VellPrfBeforeWrite() {
    void (*fn)() = g_beforeWrite.load();
    if (!fn || t_inBeforeWrite) return;
    t_inBeforeWrite = true;
    fn(); // takes the profile's lock itself when it has something to write
    t_inBeforeWrite = false;
}

BOOL VellPrfWriteData(const char* app, const char* key, const void* data, ULONG size) {
    // An empty name would end a name list early; such names are refused.
    if (!validName(app) || (key && !*key) || size > 0x7FFFFFFFu) return FALSE;
    std::lock_guard lk(g_lock);
    if (!g_damage.empty()) return FALSE;
    if (!key) return Statement(SQL_DELETE_APP).text(app).run();
    if (!data) return Statement(SQL_DELETE_KEY).text(app).text(key).run();
    return Statement(SQL_WRITE).text(app).text(key).blob(data, size).run();
}

BOOL VellPrfWriteString(const char* app, const char* key, const char* text) {
    return VellPrfWriteData(app, key, text, text ? static_cast<ULONG>(std::strlen(text) + 1) : 0);
}

ULONG VellPrfQueryString(const char* app, const char* key, const char* def, char* buffer, ULONG size) {
    auto copy = [&](const char* s, size_t len) -> ULONG {
        if (!buffer || size == 0) return 0;
        size_t n = std::min<size_t>(len, size - 1);
        std::memcpy(buffer, s, n);
        buffer[n] = '\0';
        return static_cast<ULONG>(n + 1);
    };
    std::optional<std::string> value;
    if (app && key) {
        std::lock_guard lk(g_lock);
        value = readValue(app, key);
    }
    if (value) return copy(value->data(), strnlen(value->data(), value->size()));
    if (def) copy(def, std::strlen(def));
    return 0;
}

BOOL VellPrfAppExists(const char* app) {
    if (!app) return FALSE;
    std::lock_guard lk(g_lock);
    return Statement(SQL_APP_EXISTS).text(app).row();
}

BOOL VellPrfAnyKeyBetween(const char* app, const char* from, const char* below) {
    if (!app || !from || !below) return FALSE;
    std::lock_guard lk(g_lock);
    return Statement(SQL_KEY_BETWEEN).text(app).text(from).text(below).row();
}

BOOL VellPrfQueryPrefix(const char* app, const char* prefix, std::vector<std::pair<std::string, std::string>>* out) {
    if (!app || !prefix || !out) return FALSE;
    out->clear();
    std::lock_guard lk(g_lock);
    if (!*prefix) {
        Statement s(SQL_ALL_OF_APP);
        s.text(app);
        while (s.row()) out->emplace_back(s.column(0), s.column(1));
        return database() != nullptr;
    }
    // Keys compare as bytes: those beginning with the prefix lie below the prefix whose last byte
    // is one higher.
    std::string upper = prefix;
    if (static_cast<unsigned char>(upper.back()) == 0xFF) return FALSE;
    upper.back() = char(upper.back() + 1);
    Statement s(SQL_PREFIX);
    s.text(app).text(prefix).text(upper.c_str());
    while (s.row()) out->emplace_back(s.column(0), s.column(1));
    return database() != nullptr;
}

BOOL VellPrfTransact(const std::function<bool()>& body) {
    std::lock_guard lk(g_lock);
    if (!g_damage.empty()) return FALSE;
    if (g_transactionDepth > 0) return body() ? TRUE : FALSE; // part of the enclosing one
    if (!Statement(SQL_BEGIN).run()) return FALSE;
    ++g_transactionDepth;
    bool ok = body();
    --g_transactionDepth;
    if (ok && Statement(SQL_COMMIT).run()) return TRUE;
    Statement(SQL_ROLLBACK).run();
    return FALSE;
}

void VellPrfClose() {
    std::lock_guard lk(g_lock);
    g_damage.clear(); // found again when the file is opened again
    for (auto& [sql, stmt] : g_statements) sqlite3_finalize(stmt);
    g_statements.clear();
    sqlite3_close_v2(g_db);
    g_db = nullptr;
}

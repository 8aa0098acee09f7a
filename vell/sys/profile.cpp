// The user profile: (app, key) -> binary value in VellHomeDir()/profile.db. One connection per
// process behind a mutex, its statements prepared once and kept. WAL with synchronous=NORMAL: a
// write is in the log when it returns, so a crash of the process loses nothing; a power cut may
// lose the writes since the last checkpoint (see docs/decisions.md). Every value reaches SQL as a
// bound parameter.
#include "host/sys/profile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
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

// What the user can do about a profile SQLite cannot use, by SQLite's primary result code.
const char* advice(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "Move it aside (the shell then starts with a new, empty profile) or put back a copy from a "
               "backup.";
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

std::string unusable(const std::string& path, sqlite3* db, int rc) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return "the profile " + path + " cannot be used: " + message + ". " + advice(rc) +
           " The file was left as it is.";
}

sqlite3* database() {
    if (g_db) return g_db;
    std::string path = std::string(VellHomeDir()) + "/profile.db";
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
    bool row() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
    bool run() { return stmt_ && sqlite3_step(stmt_) == SQLITE_DONE; }
    sqlite3_stmt* handle() { return stmt_; }
    std::string column(int i = 0) {
        auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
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

} // namespace

BOOL VellPrfOpen(char* text, ULONG size) {
    std::lock_guard lk(g_lock);
    bool ok = database() != nullptr;
    if (text && size) {
        size_t n = ok ? 0 : std::min<size_t>(g_openError.size(), size - 1);
        std::memcpy(text, g_openError.data(), n);
        text[n] = '\0';
    }
    return ok ? TRUE : FALSE;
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

BOOL VellPrfWriteData(const char* app, const char* key, const void* data, ULONG size) {
    // An empty name would end a name list early; such names are refused.
    if (!validName(app) || (key && !*key) || size > 0x7FFFFFFFu) return FALSE;
    std::lock_guard lk(g_lock);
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
    for (auto& [sql, stmt] : g_statements) sqlite3_finalize(stmt);
    g_statements.clear();
    sqlite3_close_v2(g_db);
    g_db = nullptr;
}

// The user profile: (app, key) -> binary value in VellHomeDir()/profile.db. One connection per
// process behind a mutex; WAL and a busy time-out let several processes write, synchronous=FULL
// makes each write durable before it returns. Every value reaches SQL as a bound parameter.
#include "host/sys/profile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;
sqlite3* g_db = nullptr;

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3* database() {
    if (g_db) return g_db;
    std::string path = std::string(VellHomeDir()) + "/profile.db";
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=FULL") ||
        !exec(db, "CREATE TABLE IF NOT EXISTS profile (app TEXT NOT NULL, key TEXT NOT NULL, "
                  "value BLOB NOT NULL, PRIMARY KEY (app, key))")) {
        sqlite3_close(db);
        return nullptr;
    }
    g_db = db;
    return g_db;
}

// One prepared statement with its parameters bound as text or blob, in order.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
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
    std::string column() {
        auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, 0));
        return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, 0)));
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
};

std::optional<std::string> readValue(const char* app, const char* key) {
    Statement s(database(), "SELECT value FROM profile WHERE app = ?1 AND key = ?2");
    if (!s.text(app).text(key).row()) return std::nullopt;
    return s.column();
}

// Names each ended by a zero byte, then an empty name; in the order they were first written.
// No list (nullopt) for an application without keys.
std::optional<std::string> readNames(const char* app) {
    Statement s(database(), app ? "SELECT key FROM profile WHERE app = ?1 ORDER BY rowid"
                                : "SELECT app FROM profile GROUP BY app ORDER BY MIN(rowid)");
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

BOOL VellPrfQueryData(const char* app, const char* key, void* buffer, ULONG* size) {
    if (!size) return FALSE;
    std::lock_guard lk(g_lock);
    if (!app || !key) return copyOut(readNames(app), buffer, size);
    return copyOut(readValue(app, key), buffer, size);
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
    sqlite3* db = database();
    if (!key) return Statement(db, "DELETE FROM profile WHERE app = ?1").text(app).run();
    if (!data)
        return Statement(db, "DELETE FROM profile WHERE app = ?1 AND key = ?2").text(app).text(key).run();
    return Statement(db, "INSERT INTO profile (app, key, value) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT (app, key) DO UPDATE SET value = excluded.value")
        .text(app)
        .text(key)
        .blob(data, size)
        .run();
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
    return Statement(database(), "SELECT 1 FROM profile WHERE app = ?1 LIMIT 1").text(app).row();
}

void VellPrfClose() {
    std::lock_guard lk(g_lock);
    sqlite3_close_v2(g_db);
    g_db = nullptr;
}

#include "platform/prefs/ProfileStore.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/core/Log.h"

namespace brawler {

namespace fs = std::filesystem;

namespace {

// A short wait for a lock held by someone else (another copy of the game, a sqlite3 shell);
// longer would stall the frame that commits.
constexpr int kBusyTimeoutMs = 20;

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// Errors that mean the file itself cannot be read as a database. Anything else (busy, out of
// memory, disk full, read-only) says nothing against the file and never moves it aside.
bool isDamage(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_IOERR:
            return true;
        default:
            return false;
    }
}

// One-off statement for the checks at open time; the persistent ones live in the store.
struct Query {
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    Query(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Query() { sqlite3_finalize(stmt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool ok() const { return rc == SQLITE_OK; }
    int step() { return rc = sqlite3_step(stmt); }
    std::string text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)))
                 : std::string();
    }
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// quick_check reports many lines under a "*** in database main ***" heading; the log gets one.
std::string firstProblem(const std::string& verdict) {
    std::size_t start = 0;
    while (start < verdict.size()) {
        std::size_t end = verdict.find('\n', start);
        if (end == std::string::npos) end = verdict.size();
        const std::string line = verdict.substr(start, end - start);
        if (!line.empty() && line.rfind("***", 0) != 0) {
            return end < verdict.size() ? line + " (and more)" : line;
        }
        start = end + 1;
    }
    return verdict;
}

// Log lines are single lines, whatever SQLite or the file system put in their messages.
std::string oneLine(std::string s) {
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#if defined(_WIN32)
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

enum class Move { Moved, NameTaken, Failed };

// Moves a file to a name that must not exist yet; never replaces anything.
Move moveNoReplace(const std::string& from, const std::string& to, std::string& err) {
    std::error_code ec;
    // A hard link fails when the name is taken, so claiming the name is atomic.
    fs::create_hard_link(from, to, ec);
    if (!ec) {
        fs::remove(from, ec);
        if (!ec) return Move::Moved;
        err = ec.message();
        std::error_code ignored;
        fs::remove(to, ignored);  // only the extra link: the data stays at from
        return Move::Failed;
    }
    if (ec == std::errc::file_exists) return Move::NameTaken;
    // No hard links on this file system: check the name, then rename.
    if (fs::exists(to, ec) || ec) return Move::NameTaken;
    fs::rename(from, to, ec);
    if (ec) {
        err = ec.message();
        return Move::Failed;
    }
    return Move::Moved;
}

bool anyExists(const std::string& base) {
    std::error_code ec;
    if (fs::exists(base, ec) || ec) return true;
    for (const char* c : kCompanions) {
        if (fs::exists(base + c, ec) || ec) return true;
    }
    return false;
}

// Moves the profile and its companions to "<path>.damaged-<time>[-N]". Returns the new name,
// or "" with err set.
std::string moveAside(const std::string& path, std::string& err) {
    const std::string stem = path + ".damaged-" + timestamp();
    for (int n = 1; n < 10000; ++n) {
        const std::string aside = n == 1 ? stem : stem + "-" + std::to_string(n);
        if (anyExists(aside)) continue;
        const Move m = moveNoReplace(path, aside, err);
        if (m == Move::NameTaken) continue;
        if (m == Move::Failed) return {};
        // A journal left next to a fresh file would be replayed into it, so the companions
        // have to go with the file.
        for (const char* c : kCompanions) {
            std::error_code ec;
            if (!fs::exists(path + c, ec)) continue;
            if (moveNoReplace(path + c, aside + c, err) != Move::Moved) {
                if (err.empty()) err = aside + c + " already exists";
                err = "its companion " + path + c + " could not be moved (" + err + ")";
                return {};
            }
        }
        return aside;
    }
    err = "no free name to move it to";
    return {};
}

}  // namespace

ProfileStore::ProfileStore() = default;

ProfileStore::~ProfileStore() {
    close();
}

void ProfileStore::logInfo(const std::string& text) const {
    if (log_) log_->info(text);
}

void ProfileStore::logError(const std::string& text) const {
    if (log_) log_->error(text);
}

std::string ProfileStore::defaultPath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (home && *home) {
        base = fs::path(home) / ".local" / "share";
    }
    return (base / "brawler" / "profile.db").string();
}

bool ProfileStore::open(const std::string& path, Log* log) {
    close();
    log_ = log;
    values_.clear();
    dirty_.clear();
    commitFailing_ = false;

    if (path.empty()) {
        logError("profile: no file name given; changes will not be saved");
        return false;
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) {
        logError("cannot create the folder of profile " + path + " (" + ec.message() +
                 "); changes will not be saved");
        return false;
    }

    std::string why;
    const Attach first = attach(path, why);
    if (first == Attach::Ok) return true;
    if (first == Attach::Failed) {
        logError("cannot open profile " + path + " (" + why + "); changes will not be saved");
        return false;
    }

    std::string err;
    const std::string aside = moveAside(path, err);
    if (aside.empty()) {
        logError("profile " + path + " is damaged (" + why +
                 ") and could not be moved aside: " + err + "; changes will not be saved");
        return false;
    }
    std::string freshWhy;
    if (attach(path, freshWhy) != Attach::Ok) {
        logError("profile " + path + " is damaged (" + why + "); it was kept as " + aside +
                 " but a fresh profile could not be started (" + freshWhy +
                 "); changes will not be saved");
        return false;
    }
    logError("profile " + path + " is damaged (" + why + "); it was kept as " + aside +
             " and a fresh profile was started");
    return true;
}

ProfileStore::Attach ProfileStore::attach(const std::string& path, std::string& why) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    const bool existed = !ec && fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        why = "it is not a regular file";
        return Attach::Failed;
    }

    // Only a file that was there can be damaged; failing to create one is another matter.
    const auto fail = [&](int rc, const std::string& what) {
        why = oneLine(what);
        closeDb();
        return existed && isDamage(rc) ? Attach::Damaged : Attach::Failed;
    };
    const auto sqlFail = [&](int rc) {
        return fail(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    };

    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return sqlFail(rc);
    // Until the file has passed its checks, closing must not checkpoint a journal into it:
    // a file that goes aside keeps the bytes it had.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    {
        Query q(db_, "PRAGMA quick_check");
        if (!q.ok()) return sqlFail(q.rc);
        if (q.step() != SQLITE_ROW) return sqlFail(q.rc);
        const std::string verdict = q.text(0);
        if (verdict != "ok") {
            return fail(SQLITE_CORRUPT, "integrity check failed: " + firstProblem(verdict));
        }
    }

    bool haveTable = false;
    std::string otherTables;
    {
        Query q(db_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        if (!q.ok()) return sqlFail(q.rc);
        while (q.step() == SQLITE_ROW) {
            const std::string name = q.text(0);
            if (name == "profile") {
                haveTable = true;
            } else if (name.rfind("sqlite_", 0) != 0) {
                otherTables += (otherTables.empty() ? "" : ", ") + name;
            }
        }
        if (q.rc != SQLITE_DONE) return sqlFail(q.rc);
    }
    if (haveTable) {
        Query q(db_, "PRAGMA table_info(profile)");
        if (!q.ok()) return sqlFail(q.rc);
        std::string columns;
        bool keyOk = false;
        bool valueOk = false;
        int count = 0;
        while (q.step() == SQLITE_ROW) {
            const std::string name = q.text(1);
            const std::string type = lower(q.text(2));
            const bool pk = sqlite3_column_int(q.stmt, 5) != 0;
            columns += (columns.empty() ? "" : ", ") + name;
            if (!type.empty()) columns += " " + q.text(2);
            if (pk) columns += " PRIMARY KEY";
            if (name == "key") keyOk = pk && type == "text";
            if (name == "value") valueOk = !pk;
            ++count;
        }
        if (q.rc != SQLITE_DONE) return sqlFail(q.rc);
        if (count != 2 || !keyOk || !valueOk) {
            return fail(SQLITE_CORRUPT, "its profile table has the columns (" + columns +
                                            ") instead of (key TEXT PRIMARY KEY, value)");
        }
    } else if (!otherTables.empty()) {
        return fail(SQLITE_CORRUPT,
                    "it holds another program's tables (" + otherTables + ") and no profile");
    }

    {
        Query q(db_, "PRAGMA journal_mode = WAL");
        if (!q.ok()) return sqlFail(q.rc);
        if (q.step() != SQLITE_ROW) return sqlFail(q.rc);
        const std::string mode = lower(q.text(0));
        // Some file systems cannot share the WAL index; the default journal is still safe.
        if (mode != "wal") logInfo("profile " + path + ": WAL unavailable, journal is " + mode);
    }
    rc = sqlite3_exec(db_,
                      "PRAGMA synchronous = NORMAL;"
                      "CREATE TABLE IF NOT EXISTS profile (key TEXT PRIMARY KEY NOT NULL, value)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlFail(rc);

    const auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    };
    if ((rc = prepare("BEGIN IMMEDIATE", &begin_)) != SQLITE_OK ||
        (rc = prepare("INSERT INTO profile (key, value) VALUES (?1, ?2) "
                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                      &upsert_)) != SQLITE_OK ||
        (rc = prepare("COMMIT", &commit_)) != SQLITE_OK ||
        (rc = prepare("ROLLBACK", &rollback_)) != SQLITE_OK) {
        return sqlFail(rc);
    }

    path_ = path;
    rc = loadRows();
    if (rc != SQLITE_DONE) {
        values_.clear();
        path_.clear();
        return sqlFail(rc);
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Attach::Ok;
}

int ProfileStore::loadRows() {
    Query q(db_, "SELECT key, value FROM profile");
    if (!q.ok()) return q.rc;
    while (q.step() == SQLITE_ROW) {
        if (sqlite3_column_type(q.stmt, 0) == SQLITE_NULL) continue;
        std::string key = q.text(0);
        switch (sqlite3_column_type(q.stmt, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(q.stmt, 1);
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                    values_.emplace(std::move(key), static_cast<int>(v));
                } else {
                    logInfo("profile " + path_ + ": key \"" + oneLine(key) + "\" holds " +
                            std::to_string(v) + ", beyond 32 bits; it reads as absent");
                }
                break;
            }
            case SQLITE_TEXT:
                values_.emplace(std::move(key), q.text(1));
                break;
            default:
                logInfo("profile " + path_ + ": key \"" + oneLine(key) +
                        "\" holds neither an integer nor a text; it reads as absent");
                break;
        }
    }
    return q.rc;
}

bool ProfileStore::acceptable(const std::string& key, std::size_t valueBytes) const {
    if (key.size() <= kMaxBytes && valueBytes <= kMaxBytes) return true;
    logError("profile: refused to store key \"" + oneLine(key.substr(0, 40)) + "\" (" +
             std::to_string(key.size() + valueBytes) +
             " bytes); keys and texts are limited to 16 MiB");
    return false;
}

void ProfileStore::markDirty(const std::string& key) {
    if (db_) dirty_.insert(key);
}

int ProfileStore::getInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

void ProfileStore::setInt(const std::string& key, int value) {
    if (!acceptable(key, 0)) return;
    values_[key] = value;
    markDirty(key);
}

std::string ProfileStore::getString(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

void ProfileStore::setString(const std::string& key, const std::string& value) {
    if (!acceptable(key, value.size())) return;
    values_[key] = value;
    markDirty(key);
}

bool ProfileStore::hasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

void ProfileStore::save() {
    commit(true);
}

void ProfileStore::commitFrame() {
    if (dirty_.empty()) return;
    commit(true);
}

std::vector<std::pair<std::string, ProfileValue>> ProfileStore::entries() const {
    return {values_.begin(), values_.end()};
}

bool ProfileStore::commit(bool report) {
    if (!db_ || dirty_.empty()) return true;

    std::string& failure = lastFailure_;
    failure.clear();
    const auto run = [&](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) failure = sqlite3_errmsg(db_);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    };

    if (run(begin_)) {
        for (const std::string& key : dirty_) {
            const auto it = values_.find(key);
            if (it == values_.end()) continue;  // keys are never removed; nothing to write
            sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (const int* v = std::get_if<int>(&it->second)) {
                sqlite3_bind_int(upsert_, 2, *v);
            } else {
                const std::string& s = std::get<std::string>(it->second);
                sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
            if (!run(upsert_)) break;
        }
        sqlite3_clear_bindings(upsert_);
        if (failure.empty()) run(commit_);
        if (!failure.empty() && !sqlite3_get_autocommit(db_)) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
        }
    }

    if (failure.empty()) {
        if (commitFailing_) {
            logInfo("profile " + path_ + ": saved again (" + std::to_string(dirty_.size()) +
                    " changes)");
        }
        commitFailing_ = false;
        dirty_.clear();
        return true;
    }
    if (report && !commitFailing_) {
        logError("profile " + path_ + ": could not save " + std::to_string(dirty_.size()) +
                 " changes (" + failure + "); they are kept for the next save");
    }
    commitFailing_ = true;
    return false;
}

void ProfileStore::close() {
    if (!db_) return;
    if (!commit(false)) {
        logError("profile " + path_ + " closed with " + std::to_string(dirty_.size()) +
                 " changes unsaved (" + lastFailure_ + ")");
    }
    closeDb();
}

void ProfileStore::closeDb() {
    for (sqlite3_stmt** s : {&begin_, &upsert_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    // close_v2: a check that fails still holds its statement; the connection goes with it.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    dirty_.clear();
}

}  // namespace brawler

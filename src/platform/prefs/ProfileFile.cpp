#include "platform/prefs/ProfileFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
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
// memory, disk full, an I/O error, read-only) says nothing against the file and never moves it.
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint32_t littleEndian32(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           std::uint32_t{p[0]};
}

std::string readPrefix(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return out;
}

// SQLite's WAL checksum: pairs of 32-bit words, big-endian words when the magic's low bit is set.
void walChecksum(const unsigned char* p, std::size_t n, bool bigEndianWords, std::uint32_t& s0,
                 std::uint32_t& s1) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint32_t a = bigEndianWords ? bigEndian32(p + i) : littleEndian32(p + i);
        const std::uint32_t b = bigEndianWords ? bigEndian32(p + i + 4) : littleEndian32(p + i + 4);
        s0 += a + s1;
        s1 += b + s0;
    }
}

// The first frame that SQLite would replay from a -wal file: its page number and its bytes.
// False when the journal holds no valid frame (SQLite then ignores it).
bool firstWalFrame(const std::string& walPath, std::uint32_t& page, std::string& data) {
    constexpr std::size_t kHeader = 32, kFrameHeader = 24;
    const std::string head = readPrefix(walPath, kHeader);
    if (head.size() < kHeader) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    const std::uint32_t magic = bigEndian32(h);
    const std::uint32_t pageSize = bigEndian32(h + 8);
    if ((magic & ~1u) != 0x377f0682u || pageSize < 512 || pageSize > 65536) return false;
    const std::string all = readPrefix(walPath, kHeader + kFrameHeader + pageSize);
    if (all.size() < kHeader + kFrameHeader + pageSize) return false;
    const auto* f = reinterpret_cast<const unsigned char*>(all.data()) + kHeader;
    const bool big = (magic & 1u) != 0;
    std::uint32_t s0 = 0, s1 = 0;
    walChecksum(h, 24, big, s0, s1);
    if (s0 != bigEndian32(h + 24) || s1 != bigEndian32(h + 28)) return false;
    if (bigEndian32(f + 8) != bigEndian32(h + 16) || bigEndian32(f + 12) != bigEndian32(h + 20))
        return false;
    walChecksum(f, 8, big, s0, s1);
    walChecksum(f + kFrameHeader, pageSize, big, s0, s1);
    if (s0 != bigEndian32(f + 16) || s1 != bigEndian32(f + 20)) return false;
    page = bigEndian32(f);
    data.assign(reinterpret_cast<const char*>(f + kFrameHeader), pageSize);
    return true;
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

// The ids in a database header (page 1): SQLite's user_version (our profile id) at 60 and
// application_id at 68.
struct Ids {
    bool present = false;
    std::uint32_t profile = 0, application = 0;
};

Ids idsOf(const std::string& page1) {
    Ids ids;
    if (page1.size() < 100 || page1.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0)
        return ids;
    const auto* p = reinterpret_cast<const unsigned char*>(page1.data());
    ids.present = true;
    ids.profile = bigEndian32(p + 60);
    ids.application = bigEndian32(p + 68);
    return ids;
}

// Why the -wal next to a profile is not its own, or empty when it is. Every commit of ours
// rewrites page 1, and SQLite writes a commit's pages in page order, so the first frame of a
// journal of ours is page 1 carrying the file's own ids. A journal of some other database would
// be replayed into the profile as if it were its own.
std::string journalFault(const std::string& path, const Ids& file) {
    std::uint32_t page = 0;
    std::string data;
    if (!firstWalFrame(path + "-wal", page, data)) return {};  // nothing SQLite would replay
    const std::string journal = "its journal " + path + "-wal";
    if (!file.present) return journal + " holds pages for a file that has none";
    if (file.application != static_cast<std::uint32_t>(ProfileFile::kApplicationId))
        return {};  // a profile from before the ids: checked after opening instead
    const Ids ids = idsOf(data);
    if (page != 1 || !ids.present || ids.application != file.application)
        return journal + " was written by another program, not the game";
    if (ids.profile != file.profile) return journal + " belongs to another profile";
    return {};
}

int newProfileId() {
    std::random_device rd;
    std::uniform_int_distribution<int> pick(1, std::numeric_limits<int>::max());
    return pick(rd);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// integrity_check reports many lines under a "*** in database main ***" heading; the log gets
// one.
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
        std::string aside = n == 1 ? stem : stem + "-" + std::to_string(n);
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

std::string oneLine(std::string s) {
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

void ProfileFile::logInfo(const std::string& text) const {
    if (log_) log_->info(text);
}

void ProfileFile::logError(const std::string& text) const {
    if (log_) log_->error(text);
}

bool ProfileFile::openAside(const std::string& path, ProfileRows& rows, const std::string& why) {
    std::string err;
    const std::string aside = moveAside(path, err);
    if (aside.empty()) {
        logError("profile " + path + " is damaged (" + why +
                 ") and could not be moved aside: " + err + "; changes will not be saved");
        return false;
    }
    std::string freshWhy;
    if (attach(path, rows, freshWhy) != Attach::Ok) {
        logError("profile " + path + " is damaged (" + why + "); it was kept as " + aside +
                 " but a fresh profile could not be started (" + freshWhy +
                 "); changes will not be saved");
        return false;
    }
    logError("profile " + path + " is damaged (" + why + "); it was kept as " + aside +
             " and a fresh profile was started");
    return true;
}

// Opened read-only, so nothing is written to a file that could not be used as it should.
bool ProfileFile::readRows(const std::string& path, ProfileRows& rows) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789abcdef";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    bool read = false;
    for (const std::string& name : {uri, uri + "?immutable=1"}) {
        if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
            SQLITE_OK) {
            rows.clear();
            read = loadRows(rows) == SQLITE_DONE;
        }
        close();
        if (read) break;
    }
    if (!read) rows.clear();
    return read;
}

int ProfileFile::sqlError(int rc, std::string& why) const {
    why = oneLine(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    return rc;
}

struct ProfileFile::FileHeader {
    Ids ids;
};

ProfileFile::Attach ProfileFile::checkFile(const std::string& path, bool& existed,
                                           FileHeader& header, std::string& why) const {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    existed = !ec && fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        why = "it is not a regular file";
        return Attach::Failed;
    }
    if (!existed) return Attach::Ok;
    header.ids = idsOf(readPrefix(path, 100));
    if (std::string fault = journalFault(path, header.ids); !fault.empty()) {
        why = std::move(fault);
        return Attach::Damaged;
    }
    return Attach::Ok;
}

ProfileFile::Attach ProfileFile::attach(const std::string& path, ProfileRows& rows,
                                        std::string& why) {
    bool existed = false;
    FileHeader header;
    if (const Attach a = checkFile(path, existed, header, why); a != Attach::Ok) return a;
    int rc = openDb(path, why);
    if (rc == SQLITE_OK) rc = checkIntegrity(why);
    if (rc == SQLITE_OK) rc = checkTables(why);
    if (rc == SQLITE_OK) rc = checkIdentity(header, why);
    if (rc == SQLITE_OK) rc = prepareForWrites(path, why);
    if (rc == SQLITE_OK) rc = prepareStatements(why);
    if (rc == SQLITE_OK) {
        path_ = path;
        rc = loadRows(rows);
        if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        } else {
            rows.clear();
            sqlError(rc, why);
        }
    }
    if (rc != SQLITE_OK) {
        close();
        // Only a file that was there can be damaged; failing to create one is another matter.
        return existed && isDamage(rc) ? Attach::Damaged : Attach::Unavailable;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Attach::Ok;
}

int ProfileFile::openDb(const std::string& path, std::string& why) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return sqlError(rc, why);
    // Until the file has passed its checks, closing must not checkpoint a journal into it:
    // a file that goes aside keeps the bytes it had.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    return SQLITE_OK;
}

int ProfileFile::checkIntegrity(std::string& why) {
    // The full check: quick_check misses rows missing from the key's index, and such a file
    // fails the first write of that key. A profile is small, so this takes a millisecond.
    Query q(db_, "PRAGMA integrity_check(10)");
    if (!q.ok()) return sqlError(q.rc, why);
    if (q.step() != SQLITE_ROW) return sqlError(q.rc, why);
    const std::string verdict = q.text(0);
    if (verdict == "ok") return SQLITE_OK;
    why = oneLine("integrity check failed: " + firstProblem(verdict));
    return SQLITE_CORRUPT;
}

int ProfileFile::checkTables(std::string& why) {
    bool haveTable = false;
    std::string otherTables;
    {
        Query q(db_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        if (!q.ok()) return sqlError(q.rc, why);
        while (q.step() == SQLITE_ROW) {
            const std::string name = q.text(0);
            if (name == "profile") {
                haveTable = true;
            } else if (name.rfind("sqlite_", 0) != 0) {
                otherTables += (otherTables.empty() ? "" : ", ") + name;
            }
        }
        if (q.rc != SQLITE_DONE) return sqlError(q.rc, why);
    }
    if (haveTable) return checkColumns(why);
    if (otherTables.empty()) return SQLITE_OK;
    why = oneLine("it holds another program's tables (" + otherTables + ") and no profile");
    return SQLITE_CORRUPT;
}

int ProfileFile::checkColumns(std::string& why) {
    Query q(db_, "PRAGMA table_info(profile)");
    if (!q.ok()) return sqlError(q.rc, why);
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
    if (q.rc != SQLITE_DONE) return sqlError(q.rc, why);
    if (count == 2 && keyOk && valueOk) return SQLITE_OK;
    why = oneLine("its profile table has the columns (" + columns +
                  ") instead of (key TEXT PRIMARY KEY, value)");
    return SQLITE_CORRUPT;
}

// The ids SQLite reads (through the journal) must be the ones in the file itself: a journal
// of another profile carries another id on its page 1.
int ProfileFile::checkIdentity(const FileHeader& header, std::string& why) {
    int ids[2] = {0, 0};
    const char* const pragmas[2] = {"PRAGMA application_id", "PRAGMA user_version"};
    for (int i = 0; i < 2; ++i) {
        Query q(db_, pragmas[i]);
        if (!q.ok()) return sqlError(q.rc, why);
        if (q.step() != SQLITE_ROW) return sqlError(q.rc, why);
        ids[i] = sqlite3_column_int(q.stmt, 0);
    }
    const auto [application, profile] = ids;
    if (application != 0 && application != kApplicationId) {
        why = "it belongs to another program (application id " + std::to_string(application) + ")";
        return SQLITE_CORRUPT;
    }
    const Ids& file = header.ids;
    if (file.present && file.application == static_cast<std::uint32_t>(kApplicationId) &&
        (static_cast<std::uint32_t>(application) != file.application ||
         static_cast<std::uint32_t>(profile) != file.profile)) {
        why = "its journal belongs to another database";
        return SQLITE_CORRUPT;
    }
    profileId_ = application == kApplicationId ? profile : 0;
    return SQLITE_OK;
}

int ProfileFile::prepareForWrites(const std::string& path, std::string& why) {
    // (Known once the header has been read.) SQLite falls back to reading a file it may not write
    // (its permissions, or a header that says a newer format): the game can play from it but not
    // save into it.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "it can be read but not written";
        return SQLITE_READONLY;
    }
    {
        Query q(db_, "PRAGMA journal_mode = WAL");
        if (!q.ok()) return sqlError(q.rc, why);
        if (q.step() != SQLITE_ROW) return sqlError(q.rc, why);
        const std::string mode = lower(q.text(0));
        // Some file systems cannot share the WAL index; the default journal is still safe.
        if (mode != "wal") logInfo("profile " + path + ": WAL unavailable, journal is " + mode);
    }
    int rc =
        sqlite3_exec(db_,
                     "PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE IF NOT EXISTS profile (key TEXT PRIMARY KEY NOT NULL, value)",
                     nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlError(rc, why);
    if (profileId_ != 0) return SQLITE_OK;
    // A new profile (or one from before the ids) gets them, and the main file gets them at
    // once, so the file always says which journal is its own.
    const int id = newProfileId();
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(id) +
                              "; PRAGMA wal_checkpoint(TRUNCATE)";
    rc = sqlite3_exec(db_, stamp.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlError(rc, why);
    profileId_ = id;
    return SQLITE_OK;
}

int ProfileFile::prepareStatements(std::string& why) {
    const auto prepare = [&](const std::string& sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    };
    int rc = SQLITE_OK;
    if ((rc = prepare("BEGIN IMMEDIATE", &begin_)) != SQLITE_OK ||
        (rc = prepare("INSERT INTO profile (key, value) VALUES (?1, ?2) "
                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                      &upsert_)) != SQLITE_OK ||
        (rc = prepare("PRAGMA user_version = " + std::to_string(profileId_), &stamp_)) !=
            SQLITE_OK ||
        (rc = prepare("COMMIT", &commit_)) != SQLITE_OK ||
        (rc = prepare("ROLLBACK", &rollback_)) != SQLITE_OK) {
        return sqlError(rc, why);
    }
    return SQLITE_OK;
}

int ProfileFile::loadRows(ProfileRows& rows) {
    Query q(db_, "SELECT key, value FROM profile");
    if (!q.ok()) return q.rc;
    while (q.step() == SQLITE_ROW) {
        if (sqlite3_column_type(q.stmt, 0) == SQLITE_NULL) continue;
        std::string key = q.text(0);
        switch (sqlite3_column_type(q.stmt, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(q.stmt, 1);
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                    rows.emplace(std::move(key), static_cast<int>(v));
                } else {
                    logInfo("profile " + path_ + ": key \"" + oneLine(key) + "\" holds " +
                            std::to_string(v) + ", beyond 32 bits; it reads as absent");
                }
                break;
            }
            case SQLITE_TEXT:
                rows.emplace(std::move(key), q.text(1));
                break;
            default:
                logInfo("profile " + path_ + ": key \"" + oneLine(key) +
                        "\" holds neither an integer nor a text; it reads as absent");
                break;
        }
    }
    return q.rc;
}

bool ProfileFile::write(const std::set<std::string>& keys, const ProfileRows& values,
                        std::string& failure) {
    failure.clear();
    const auto run = [&](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) failure = sqlite3_errmsg(db_);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    };

    if (run(begin_)) {
        for (const std::string& key : keys) {
            const auto it = values.find(key);
            if (it == values.end()) continue;  // keys are never removed; nothing to write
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
        if (failure.empty()) run(stamp_);
        if (failure.empty()) run(commit_);
        if (!failure.empty() && !sqlite3_get_autocommit(db_)) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
        }
    }
    return failure.empty();
}

void ProfileFile::close() {
    for (sqlite3_stmt** s : {&begin_, &upsert_, &stamp_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    // close_v2: a check that fails still holds its statement; the connection goes with it.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
}

}  // namespace brawler

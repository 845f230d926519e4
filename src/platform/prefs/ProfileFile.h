#pragma once
// The profile's file on disk and what keeps it sound: one SQLite file in WAL mode with
// synchronous=NORMAL, checked when it is opened (a database, intact, our table, our ids, a
// -wal journal that belongs to it), set aside with its companions when it is damaged, and
// written one transaction at a time. ProfileStore keeps the values and decides when to write.
//
// Main thread only.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace brawler {

class Log;

using ProfileValue = std::variant<int, std::string>;
using ProfileRows = std::map<std::string, ProfileValue>;

// Log lines are single lines, whatever SQLite or the file system put in their messages.
std::string oneLine(std::string s);

class ProfileFile {
  public:
    // Every profile written by the game carries this SQLite application_id.
    static constexpr int kApplicationId = 0x42726177;  // "Braw"

    // Ok: in use. Damaged: cannot be read as a profile (it may be set aside). Unavailable:
    // fine, but cannot be used now (busy, full disk, I/O error, read-only). Failed: neither.
    enum class Attach { Ok, Damaged, Unavailable, Failed };

    ProfileFile() = default;
    ~ProfileFile() { close(); }
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    // Where info and error lines go; may be null, otherwise it must outlive the file.
    void setLog(Log* log) { log_ = log; }

    // Opens or creates the profile at path (its folder must exist) and reads its rows into
    // rows, which should be empty. On anything but Ok the file is closed, rows is empty and
    // why says what was wrong.
    Attach attach(const std::string& path, ProfileRows& rows, std::string& why);
    // For a damaged file: moves it and its -wal/-shm companions aside to
    // "<path>.damaged-YYYYMMDD-HHMMSS[-N]" (never deleting or replacing anything) and starts a
    // fresh profile at path. One error line either way; true when the fresh file is in use.
    bool openAside(const std::string& path, ProfileRows& rows, const std::string& why);
    // Reads a file's rows without writing anything to it (through its journal if possible,
    // else the main file alone). False, with rows empty, when they could not be read.
    bool readRows(const std::string& path, ProfileRows& rows);

    // Writes the values of keys in one transaction (and the profile id, so every commit
    // carries page 1). False with failure set, and nothing written, when it fails.
    bool write(const std::set<std::string>& keys, const ProfileRows& values, std::string& failure);

    // Closes without writing anything.
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // The file in use; empty when none is.
    const std::string& path() const { return path_; }

  private:
    struct FileHeader;

    Attach checkFile(const std::string& path, bool& existed, FileHeader& header,
                     std::string& why) const;
    int openDb(const std::string& path, std::string& why);
    int checkIntegrity(std::string& why);
    int checkTables(std::string& why);
    int checkColumns(std::string& why);
    int checkIdentity(const FileHeader& header, std::string& why);
    int prepareForWrites(const std::string& path, std::string& why);
    int prepareStatements(std::string& why);
    int sqlError(int rc, std::string& why) const;
    int loadRows(ProfileRows& rows);  // SQLITE_DONE, or the error that stopped it
    void logInfo(const std::string& text) const;
    void logError(const std::string& text) const;

    std::string path_;
    Log* log_ = nullptr;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* stamp_ = nullptr;  // rewrites the profile id, so every commit carries page 1
    int profileId_ = 0;              // this file's own id (SQLite's user_version)
};

}  // namespace brawler

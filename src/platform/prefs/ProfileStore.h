#pragma once
// The profile store: the player's persistent key-value pairs (money, squad, skins, nickname...).
//
// Values are 32-bit signed integers or texts. Reads and writes work on an in-memory map, so a
// write is visible to the next read at once; written keys are remembered as dirty and reach the
// SQLite file when save() or commitFrame() commits them, all of them in one transaction.
//
// On disk it is one SQLite file in WAL mode with synchronous=NORMAL (see ProfileFile): a
// committed frame survives the process being killed; a write that was never committed does not.
//
// Main thread only.
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefs/ProfileFile.h"

namespace brawler {

class Log;

class ProfileStore {
  public:
    // Keys and texts longer than this are refused: they are a bug in the caller, and one
    // oversized row would otherwise fail every commit and hold back every other write.
    static constexpr std::size_t kMaxBytes = 16u << 20;

    // An in-memory store: nothing on disk until open() succeeds.
    ProfileStore();
    ~ProfileStore();  // commits pending writes, then closes the file

    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    // Opens or creates the profile at path (parent folders are created). Whatever the store
    // held before is committed to its old file (if any) and replaced by the new file's rows.
    //
    // A file that cannot be read as a profile (not a database, a failed integrity check, the
    // tables of some other program, a -wal journal that belongs to another database) is never
    // deleted: one error line goes to the log, the file and its -wal/-shm companions are moved
    // aside to "<path>.damaged-YYYYMMDD-HHMMSS[-N]", and the store carries on with a fresh,
    // empty profile at path.
    //
    // A file that is fine but cannot be used now (a full disk, an I/O error, a lock held by
    // another program) stays where it is: one error line, the rows that can be read are played
    // from memory, and every commitFrame() with writes tries the file again.
    //
    // Returns true when a file is in use; on false the store is in memory and the log says why.
    // log may be null; otherwise it must outlive the store.
    bool open(const std::string& path, Log* log);

    // Every profile written by the game carries this SQLite application_id.
    static constexpr int kApplicationId = ProfileFile::kApplicationId;

    // $XDG_DATA_HOME/brawler/profile.db, or $HOME/.local/share/brawler/profile.db, or
    // brawler/profile.db under the working folder when neither is set.
    static std::string defaultPath();

    // The stored integer, or defaultValue when the key is absent or holds a text.
    int getInt(const std::string& key, int defaultValue) const;
    void setInt(const std::string& key, int value);

    // The stored text, or "" when the key is absent or holds an integer.
    std::string getString(const std::string& key) const;
    void setString(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const;

    // Commits every pending write in one transaction.
    void save();
    // Called at the end of every frame: commits what the frame (and any earlier frame whose
    // commit failed) wrote, in one transaction; nothing to do when nothing was written.
    void commitFrame();

    // Every key and value, sorted by key (for dumps).
    std::vector<std::pair<std::string, ProfileValue>> entries() const;

    // The file in use; empty for an in-memory store.
    const std::string& path() const { return file_.path(); }
    bool isOpen() const { return file_.isOpen(); }
    // Writes not yet committed to a file (0 for a store that has no file to go to).
    std::size_t pendingCount() const { return dirty_.size(); }

  private:
    void playFromMemory(const std::string& path, const std::string& why);
    bool reattach();
    bool commit(bool report);  // report: log a failure (once per run of failures)
    void close();              // commits, then closes
    void closeFile();          // closes without committing
    void logInfo(const std::string& text) const;
    void logError(const std::string& text) const;
    void markDirty(const std::string& key);
    bool acceptable(const std::string& key, std::size_t valueBytes) const;

    ProfileFile file_;
    Log* log_ = nullptr;
    std::string retryPath_;  // a file that could not be used yet; tried again
    bool blind_ = false;     // ... and whose rows could not be read either

    ProfileRows values_;
    std::set<std::string> dirty_;
    std::string lastFailure_;
    bool commitFailing_ = false;  // only the first failure of a run of them is logged
};

}  // namespace brawler

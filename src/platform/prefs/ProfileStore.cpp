/*
 * Keeps the profile's values in memory and sends changed keys to the file in whole transactions.
 * Setters update values_ and, when there is a file to go to, note the key in dirty_; commitFrame()
 * and save() hand that set to ProfileFile::write and empty it only on success, so a failed commit
 * is repeated together with whatever was written since. The store has a file open, has one waiting
 * in retryPath_, or lives in memory alone, where no key is marked dirty.
 */
#include "platform/prefs/ProfileStore.h"

#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/os/Paths.h"

namespace brawler {

namespace fs = std::filesystem;

ProfileStore::ProfileStore() = default;

ProfileStore::~ProfileStore() {
    // An exception leaving a destructor would end the program.
    try {
        close();
    } catch (...) {
        // Out of memory while writing a log line: the file still closes.
        closeFile();
    }
}

void ProfileStore::logInfo(const std::string& text) const {
    if (log_) log_->info(text);
}

void ProfileStore::logError(const std::string& text) const {
    if (log_) log_->error(text);
}

std::string ProfileStore::defaultPath() {
    const std::string folder = userDataFolder();
    return (fs::path(folder.empty() ? "brawler" : folder) / "profile.db").string();
}

bool ProfileStore::open(const std::string& path, Log* log) {
    // Must come first: it commits the old pending writes to the old file and logs to the old log,
    // so it needs values_, dirty_ and log_ before they are replaced below.
    close();
    log_ = log;
    file_.setLog(log);
    values_.clear();
    dirty_.clear();
    commitFailing_ = false;
    retryPath_.clear();
    blind_ = false;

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
    switch (file_.attach(path, values_, why)) {
        case ProfileFile::Attach::Ok:
            return true;
        case ProfileFile::Attach::Damaged:
            return file_.openAside(path, values_, why);
        case ProfileFile::Attach::Unavailable:
            playFromMemory(path, why);
            return false;
        case ProfileFile::Attach::Failed:
            break;
    }
    logError("cannot open profile " + path + " (" + why + "); changes will not be saved");
    return false;
}

// The file is fine but cannot be written now. Its rows are read without writing anything, and
// the store tries the file again whenever there is something to save.
void ProfileStore::playFromMemory(const std::string& path, const std::string& why) {
    // A non-empty retryPath_ is what makes markDirty() go on collecting keys while no file is
    // open, and what makes save() and close() try the file again.
    retryPath_ = path;
    blind_ = !file_.readRows(path, values_);
    logError("profile " + path + " cannot be used now (" + why + "); it stays where it is, " +
             (blind_ ? "the game plays on a blank profile" : "the game plays on from memory") +
             " and saving is tried again every frame");
}

// Tries the file that could not be used at open again; the writes made meanwhile go on top of
// its rows (under them when the rows could not be read: the file knows better).
bool ProfileStore::reattach() {
    auto memory = std::move(values_);
    const auto written = dirty_;
    // The moved-from map has no guaranteed content, and attach() expects an empty one.
    values_.clear();
    std::string why;
    if (file_.attach(retryPath_, values_, why) != ProfileFile::Attach::Ok) {
        values_ = std::move(memory);
        dirty_ = written;
        return false;
    }
    // If the file holds money=5 and the game has since written money=9, the result is 9 when the
    // rows were read at open, but 5 when blind_ is set. A key missing from the file gets the
    // memory's value in both cases.
    for (const std::string& key : written) {
        if (blind_ && values_.count(key)) continue;
        if (const auto it = memory.find(key); it != memory.end()) values_[key] = it->second;
    }
    for (const std::string& key : written) dirty_.insert(key);
    logInfo("profile " + path() + " can be used again; saving " + std::to_string(dirty_.size()) +
            " changes");
    retryPath_.clear();
    blind_ = false;
    return true;
}

bool ProfileStore::acceptable(const std::string& key, std::size_t valueBytes) const {
    // The key and the value are measured separately, and exactly 16 MiB still passes; the size
    // logged below is their sum. Integers are passed as 0 bytes, so only their key counts.
    if (key.size() <= kMaxBytes && valueBytes <= kMaxBytes) return true;
    logError("profile: refused to store key \"" + oneLine(key.substr(0, 40)) + "\" (" +
             std::to_string(key.size() + valueBytes) +
             " bytes); keys and texts are limited to 16 MiB");
    return false;
}

void ProfileStore::markDirty(const std::string& key) {
    // With no file open and none to retry, nothing would ever empty the set, so the key is left
    // out and the value stays in values_ alone.
    if (isOpen() || !retryPath_.empty()) dirty_.insert(key);
}

int ProfileStore::getInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // get_if gives null when the key holds a text; nothing is converted, so the caller gets the
    // default.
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
    // A waiting file is tried only when there is something to save. If it still cannot be used,
    // dirty_ is kept and the next frame tries again.
    if (!isOpen() && !retryPath_.empty() && !dirty_.empty() && !reattach()) return;
    commit(true);
}

void ProfileStore::commitFrame() {
    if (dirty_.empty()) return;
    save();
}

std::vector<std::pair<std::string, ProfileValue>> ProfileStore::entries() const {
    return {values_.begin(), values_.end()};
}

bool ProfileStore::commit(bool report) {
    // Having nothing to do counts as success, so close() reports no loss for it.
    if (!isOpen() || dirty_.empty()) return true;

    if (file_.write(dirty_, values_, lastFailure_)) {
        if (commitFailing_) {
            logInfo("profile " + path() + ": saved again (" + std::to_string(dirty_.size()) +
                    " changes)");
        }
        commitFailing_ = false;
        dirty_.clear();
        return true;
    }
    // commitFailing_ stays set until a commit succeeds, so a disk that is full for 100 frames
    // gives one error line, not 100. close() passes false because it logs its own line.
    if (report && !commitFailing_) {
        logError("profile " + path() + ": could not save " + std::to_string(dirty_.size()) +
                 " changes (" + lastFailure_ + "); they are kept for the next save");
    }
    commitFailing_ = true;
    return false;
}

void ProfileStore::close() {
    // Last chance for a waiting file: when reattach() succeeds the file is open, and control goes
    // on to the commit below. Otherwise the pending keys are dropped here.
    if (!isOpen() && !retryPath_.empty() && !dirty_.empty() && !reattach()) {
        logError("profile " + retryPath_ + " could still not be used; " +
                 std::to_string(dirty_.size()) + " changes were not saved");
        dirty_.clear();
    }
    retryPath_.clear();
    if (!isOpen()) return;
    if (!commit(false)) {
        logError("profile " + path() + " closed with " + std::to_string(dirty_.size()) +
                 " changes unsaved (" + lastFailure_ + ")");
    }
    closeFile();
}

// Forgets pending keys without writing them, so commit first if they matter. values_ is left
// alone; open() clears it.
void ProfileStore::closeFile() {
    file_.close();
    dirty_.clear();
}

}  // namespace brawler

/*
 * Checks ProfileStore against real files: what survives a reopen or a kill, what happens to
 * damaged, locked or foreign files, and how it carries on when the disk fails. The fixture gives
 * each test its own folder, a profile path and a log whose lines can be read back. Results are
 * taken from the store's answers, from the file through a second SQLite connection or as raw
 * bytes, and from the errors logged. Case tables run a function that prepares a bad file, then
 * open the store on it. The inner blocks matter: the end of a store commits what is pending and
 * closes the file, which the next part of the test relies on.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/ProfileStore.h"
#include "support/TempDir.h"

namespace brawler {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just like an empty file, so a caller that
// must tell them apart has to ask whether it exists.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content and creates the file if needed, but not its folder. The length is
// passed along, so zero bytes are written like any others.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A second connection to the file, as another program (or a person with the sqlite3 shell)
// would have it.
class RawDb {
  public:
    explicit RawDb(const fs::path& p) {
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor does
        // not allow that.
        EXPECT_EQ(sqlite3_open(p.c_str(), &db_), SQLITE_OK);
        // Waits up to a second for a lock held by someone else before it gives up.
        sqlite3_busy_timeout(db_, 1000);
    }
    // SQLite refuses to close a connection that still has open statements, which is why intValue
    // finalizes its own.
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // May hold several statements, run in order up to the first that fails. err stays null on
    // success, and freeing null does nothing.
    void exec(const std::string& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }
    // The stored value of key as an integer, or nothing when the row is absent.
    std::optional<std::int64_t> intValue(const std::string& key) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(
            sqlite3_prepare_v2(db_, "SELECT value FROM profile WHERE key = ?1", -1, &s, nullptr),
            SQLITE_OK);
        // The key goes in with its length, so one with a zero byte inside is looked up whole.
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        std::optional<std::int64_t> out;
        // SQLite converts whatever is stored: a text like Rina would come back as 0. Ask only for
        // keys that should hold an integer.
        if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Counts lines of level Error, so a test that expects none still allows lines of other levels.
int errorCount(const MemorySink& sink) {
    int n = 0;
    for (const auto& l : sink.lines) n += l.level == LogLevel::Error;
    return n;
}

// Empty when there is no error, so it can be put into a failure message without checking first.
std::string firstError(const MemorySink& sink) {
    for (const auto& l : sink.lines) {
        if (l.level == LogLevel::Error) return l.text;
    }
    return {};
}

// dir_ is declared first and so destroyed last, after the log. A store made in a test body is gone
// before either of them, so its destructor can still log and write. sink_ is borrowed and not
// freed here.
class ProfileStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "profile.db";
        sink_ = log_.addSink<MemorySink>();
    }

    // Lists the files set aside, one for each damaged profile: the -wal and -shm files that went
    // with it are left out. Sorted, because a directory is read in no fixed order.
    std::vector<fs::path> damagedCopies() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("profile.db.damaged-", 0) == 0 &&
                name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos) {
                out.push_back(e.path());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    test::TempDir dir_{"brawler-profile"};
    fs::path path_;
    Log log_;
    MemorySink* sink_ = nullptr;
};

TEST_F(ProfileStoreTest, ValuesSurviveCloseAndReopen) {
    {
        ProfileStore store;
        ASSERT_TRUE(store.open(path_, &log_));
        store.setInt("Uang", 3200);
        store.setInt("min", INT_MIN);
        store.setInt("max", INT_MAX);
        store.setString("nickname", "Rina");
        store.setString("kind", "text first");
        // Commits kind as a text; the write after it has to replace a row already in the file by
        // one of the other kind.
        store.save();
        // Left pending: the destructor has to commit these.
        store.setInt("kind", 7);
        store.setString("empty", "");
        store.setString("unicode", "Rina \xE2\x98\x85 \xC3\xA9");
    }
    ProfileStore store;
    ASSERT_TRUE(store.open(path_, &log_));
    // In the order of the keys' bytes, where the capital U comes before the small letters, not in
    // the order they were written.
    const std::vector<std::pair<std::string, ProfileValue>> expected = {
        {"Uang", 3200},
        {"empty", std::string()},
        {"kind", 7},
        {"max", INT_MAX},
        {"min", INT_MIN},
        {"nickname", std::string("Rina")},
        {"unicode", std::string("Rina \xE2\x98\x85 \xC3\xA9")},
    };
    EXPECT_EQ(store.entries(), expected);
    EXPECT_EQ(errorCount(*sink_), 0) << firstError(*sink_);
}

TEST_F(ProfileStoreTest, KindsAndDefaults) {
    ProfileStore store;  // in memory: the kinds behave the same with or without a file
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.path(), "");
    store.setInt("Uang", 50);
    store.setString("nickname", "Rina");
    store.setString("digits", "42");

    struct Case {
        const char* key;
        bool has;
        int intRead;  // with -1 as the default
        const char* textRead;
    };
    const Case cases[] = {
        {"Uang", true, 50, ""},          // an integer reads as "" through the text read
        {"nickname", true, -1, "Rina"},  // a text reads as the default through the int read
        {"digits", true, -1, "42"},      // and digits in a text are still text
        {"absent", false, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.hasKey(c.key), c.has);
        EXPECT_EQ(store.getInt(c.key, -1), c.intRead);
        EXPECT_EQ(store.getString(c.key), c.textRead);
    }
    // A second default, so the -1 read above cannot be a fixed answer.
    EXPECT_EQ(store.getInt("absent", 0), 0);

    // Writing the other kind replaces the value.
    store.setString("Uang", "gone");
    EXPECT_EQ(store.getInt("Uang", -1), -1);
    EXPECT_EQ(store.getString("Uang"), "gone");
    // Without a file there is nothing to commit to, so nothing is counted as waiting.
    EXPECT_EQ(store.pendingCount(), 0u);
}

TEST_F(ProfileStoreTest, WritesAreReadAtOnceAndReachTheFileOnlyWhenCommitted) {
    ProfileStore store;
    ASSERT_TRUE(store.open(path_, &log_));
    store.setInt("Uang", 50);
    store.setInt("squadcount", 1);
    EXPECT_EQ(store.getInt("Uang", 0), 50);
    // Counts keys that wait for a commit; reading them back does not need one.
    EXPECT_EQ(store.pendingCount(), 2u);
    {
        RawDb raw(path_);
        // The query itself has to succeed, so open must already have made the table; just the row
        // is absent.
        EXPECT_EQ(raw.intValue("Uang"), std::nullopt);
    }
    store.commitFrame();
    EXPECT_EQ(store.pendingCount(), 0u);
    {
        RawDb raw(path_);
        EXPECT_EQ(raw.intValue("Uang"), 50);
        EXPECT_EQ(raw.intValue("squadcount"), 1);
    }
    store.setInt("Uang", 80);
    store.save();
    RawDb raw(path_);
    EXPECT_EQ(raw.intValue("Uang"), 80);
}

TEST_F(ProfileStoreTest, CommittedFrameSurvivesSigkillAndUncommittedWriteDoesNot) {
    // The child sends one byte once its commit is done, so the parent does not have to guess when
    // to kill it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit or the signal and never returns from here: it would otherwise
    // run the fixture's clean-up on the parent's folder and go on with the other tests.
    if (pid == 0) {
        close(fds[0]);
        ProfileStore store;
        if (!store.open(path_, nullptr)) _exit(2);
        store.setInt("Uang", 120);
        store.setInt("squadcount", 2);
        store.commitFrame();
        // Written after the commit and left pending. These are the values that must not be found
        // later.
        store.setInt("Uang", 999);
        store.setString("nickname", "never saved");
        const char ready = 'k';
        if (write(fds[1], &ready, 1) != 1) _exit(3);
        // Waits for the signal with the store still alive, as its destructor would commit the
        // pending writes.
        for (;;) pause();
    }
    // The parent has to give up its own writing end, or the read below would block for ever if the
    // child died without sending.
    close(fds[1]);
    char got = 0;
    const ssize_t n = read(fds[0], &got, 1);
    close(fds[0]);
    // SIGKILL cannot be caught, so no destructor runs in the child.
    kill(pid, SIGKILL);
    int status = 0;
    // The child is collected before the byte is checked, so a failure there leaves no process
    // behind.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(n, 1) << "the child did not get as far as its commit";
    // Rules out a child that had already ended by itself with one of its exit codes.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    ProfileStore store;
    ASSERT_TRUE(store.open(path_, &log_));
    EXPECT_EQ(store.getInt("Uang", 0), 120);
    EXPECT_EQ(store.getInt("squadcount", 0), 2);
    EXPECT_FALSE(store.hasKey("nickname"));
    EXPECT_EQ(errorCount(*sink_), 0) << firstError(*sink_);
}

TEST_F(ProfileStoreTest, KeysAndTextsWithSqlCharactersAreStoredVerbatim) {
    // Each string is used as a key and as a text. The one with the zero byte needs its length, 3 +
    // 1 + 6 = 10, or it would end at nul. The empty string is a valid key as well.
    const std::vector<std::string> nasty = {
        "x'); DROP TABLE profile; --",
        "\"quoted\" 'single' `back`",
        "a;b;c",
        "%_*?[]",
        "",
        std::string("nul\0inside", 10),
        "line\nbreak\ttab",
        "Robert'); DELETE FROM profile WHERE ('1'='1",
    };
    {
        ProfileStore store;
        ASSERT_TRUE(store.open(path_, &log_));
        store.setInt("plain", 1);
        for (std::size_t i = 0; i < nasty.size(); ++i) {
            store.setString(nasty[i], nasty[i]);
            // The prefix gives each string a second key, so an integer and a text are stored under
            // each odd spelling.
            store.setInt("int:" + nasty[i], static_cast<int>(i));
        }
    }
    ProfileStore store;
    ASSERT_TRUE(store.open(path_, &log_));
    EXPECT_EQ(store.getInt("plain", 0), 1);
    for (std::size_t i = 0; i < nasty.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store.getString(nasty[i]), nasty[i]);
        EXPECT_EQ(store.getInt("int:" + nasty[i], -1), static_cast<int>(i));
    }
    // 1 + 2 * 8 = 17 rows: no two keys were merged and none was lost or cut short into another.
    EXPECT_EQ(store.entries().size(), 1 + 2 * nasty.size());
    EXPECT_EQ(errorCount(*sink_), 0) << firstError(*sink_);
}

TEST_F(ProfileStoreTest, CreatesMissingParentFolders) {
    // Three levels that do not exist yet, so making just the last folder would not do.
    const fs::path deep = dir_ / "a" / "b" / "c" / "profile.db";
    {
        ProfileStore store;
        ASSERT_TRUE(store.open(deep, &log_));
        EXPECT_EQ(store.path(), deep.string());
        store.setInt("Uang", 5);
    }
    EXPECT_TRUE(fs::is_regular_file(deep));
    ProfileStore store;
    ASSERT_TRUE(store.open(deep, &log_));
    EXPECT_EQ(store.getInt("Uang", 0), 5);
}

TEST_F(ProfileStoreTest, ParentThatIsAFileFailsCleanlyAndStaysInMemory) {
    // A plain file stands where the path needs a folder, so no folder can be made there. The store
    // has to leave that file as it is and go on in memory.
    writeBytes(dir_ / "a", "not a folder");
    ProfileStore store;
    EXPECT_FALSE(store.open(dir_ / "a" / "profile.db", &log_));
    EXPECT_EQ(errorCount(*sink_), 1);
    EXPECT_FALSE(store.isOpen());
    store.setInt("Uang", 3);
    EXPECT_EQ(store.getInt("Uang", 0), 3);
    EXPECT_EQ(readBytes(dir_ / "a"), "not a folder");
}

// Each case leaves a file at the profile's path that is not a usable profile.
struct Damage {
    const char* name;
    // Called in an emptied folder. It has to close the file before it returns, because the test
    // then reads the bytes as the original to compare with.
    void (*make)(const fs::path& path);
};

// The journal next to it checks that a side file is set aside along with the profile.
void garbage(const fs::path& p) {
    writeBytes(p, "this is not a database, just bytes \x01\x02\x03\xff and more bytes");
    writeBytes(p.string() + "-wal", "a stray journal");
}

// A sound SQLite database without a profile table, so a check of the file's integrity alone would
// accept it.
void otherProgram(const fs::path& p) {
    RawDb raw(p);
    raw.exec(
        "CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
}

// The table has the right name but other columns, so looking for the name alone would accept it.
void wrongColumns(const fs::path& p) {
    RawDb raw(p);
    raw.exec(
        "CREATE TABLE profile (name TEXT, amount INTEGER); INSERT INTO profile VALUES ('a', 1)");
}

// A real profile whose pages were later overwritten in the middle.
void brokenPages(const fs::path& p) {
    {
        // The connection closes at the end of the block, so the bytes read next are those of the
        // finished file.
        RawDb raw(p);
        raw.exec("CREATE TABLE profile (key TEXT PRIMARY KEY NOT NULL, value)");
        // One transaction for the 400 rows; otherwise each insert would be a commit of its own and
        // wait for the disk.
        raw.exec("BEGIN");
        for (int i = 0; i < 400; ++i) {
            raw.exec("INSERT INTO profile VALUES ('key" + std::to_string(i) + "', " +
                     std::to_string(i) + ")");
        }
        raw.exec("COMMIT");
    }
    std::string bytes = readBytes(p);
    // Makes sure that there are three whole pages of 4096 bytes to write over. On failure this
    // returns from the helper, not from the test.
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Overwrites bytes 4104 to 12287, that is page 2 after its first 8 bytes and the whole of page
    // 3. Page 1 keeps the header and the table definitions, so the file still looks like a profile
    // until its rows are read.
    for (std::size_t i = 4096 + 8; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
    writeBytes(p, bytes);
}

// Found by fuzzing: a row whose key is missing from the key's index passes quick_check, then
// the first write of that key fails as "malformed".
void rowMissingFromIndex(const fs::path& p) {
    RawDb raw(p);
    raw.exec("CREATE TABLE profile (key TEXT PRIMARY KEY NOT NULL, value)");
    raw.exec("INSERT INTO profile VALUES ('Uang', 5), ('nickname', 'Rina')");
    // Has no rows, so its index is empty. That is the index the profile table ends up with.
    raw.exec("CREATE TABLE spare (key TEXT PRIMARY KEY NOT NULL, value)");
    // The two key indexes swap their pages: the profile's rows lose their index entries.
    raw.exec(
        "CREATE TEMP TABLE roots AS SELECT name, rootpage FROM sqlite_master "
        "WHERE name LIKE 'sqlite_autoindex_%'");
    // Exactly two names match, so the unequal name in the inner query picks the other index's
    // page. The temporary copy keeps the old numbers, so the second row is not given a page that
    // the first one has just changed.
    raw.exec(
        "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = (SELECT rootpage "
        "FROM temp.roots WHERE roots.name <> sqlite_master.name) "
        "WHERE name LIKE 'sqlite_autoindex_%'");
}

TEST_F(ProfileStoreTest, DamagedFileIsKeptAsideAndAFreshProfileStarts) {
    const Damage cases[] = {
        {"a row missing from the key's index", rowMissingFromIndex},
        {"garbage bytes", garbage},
        {"another program's database", otherProgram},
        {"wrong columns", wrongColumns},
        {"overwritten pages", brokenPages},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder, copies from the previous case included, so that exactly one copy can
        // be expected below.
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        sink_->lines.clear();
        c.make(path_);
        // Taken before the store opens the file, since opening moves it away and puts a new one in
        // its place.
        const std::string original = readBytes(path_);
        // Asked for separately, because a missing journal would read as an empty one.
        const bool hadWal = fs::exists(path_.string() + "-wal");
        const std::string originalWal = hadWal ? readBytes(path_.string() + "-wal") : "";

        {
            ProfileStore store;
            ASSERT_TRUE(store.open(path_, &log_));
            EXPECT_TRUE(store.isOpen());
            EXPECT_TRUE(store.entries().empty());
            // Written to the fresh profile and read back further down, to show that it is a
            // working file and not just an empty answer.
            store.setInt("Uang", 10);
            store.setString("nickname", "fresh");
        }
        // The whole event gives a single error of one line, which names both the profile's path
        // and the place of the copy.
        ASSERT_EQ(errorCount(*sink_), 1);
        const std::string line = firstError(*sink_);
        EXPECT_NE(line.find(path_.string()), std::string::npos) << line;
        EXPECT_NE(line.find("damaged"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;

        const auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NE(line.find(copies[0].string()), std::string::npos) << line;
        // Byte for byte the same, so nothing may have been written to the damaged file before it
        // was moved.
        EXPECT_EQ(readBytes(copies[0]), original);
        if (hadWal) {
            EXPECT_EQ(readBytes(copies[0].string() + "-wal"), originalWal);
        }

        ProfileStore reopened;
        ASSERT_TRUE(reopened.open(path_, &log_));
        EXPECT_EQ(reopened.getInt("Uang", 0), 10);
        EXPECT_EQ(reopened.getString("nickname"), "fresh");
        EXPECT_EQ(errorCount(*sink_), 1) << "the fresh profile must open cleanly";
    }
}

TEST_F(ProfileStoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    // The rounds follow one another within moments, so the names of the copies have to differ even
    // then.
    for (const char* bytes : {"first garbage", "second garbage", "third garbage"}) {
        writeBytes(path_, bytes);
        // Closed at the end of each pass, before the next garbage is written over the fresh
        // profile it made.
        ProfileStore store;
        ASSERT_TRUE(store.open(path_, &log_));
    }
    const auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& c : copies) contents.push_back(readBytes(c));
    // The order of the copies' names need not be the order in which they were made, so the
    // contents are sorted before comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents,
              (std::vector<std::string>{"first garbage", "second garbage", "third garbage"}));
    EXPECT_EQ(errorCount(*sink_), 3);
}

TEST_F(ProfileStoreTest, EmptyFileIsAFreshProfileNotDamage) {
    // To SQLite a file of zero bytes is a new, empty database, so there is nothing to set aside.
    writeBytes(path_, "");
    ProfileStore store;
    ASSERT_TRUE(store.open(path_, &log_));
    EXPECT_EQ(errorCount(*sink_), 0) << firstError(*sink_);
    EXPECT_TRUE(damagedCopies().empty());
}

TEST_F(ProfileStoreTest, ProfileLockedByAnotherProgramIsNotMovedAside) {
    {
        ProfileStore store;
        ASSERT_TRUE(store.open(path_, &log_));
        store.setInt("Uang", 70);
    }
    RawDb other(path_);
    // In WAL mode others could still read during a write. Going back to a rollback journal first
    // makes the exclusive transaction shut out readers too, so the store cannot look into the file
    // at all.
    other.exec("PRAGMA journal_mode = DELETE; PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");

    ProfileStore store;
    // A refusal because of a lock says nothing about the content: open fails with one error, and
    // the file keeps its place and its name.
    EXPECT_FALSE(store.open(path_, &log_));
    EXPECT_EQ(errorCount(*sink_), 1);
    EXPECT_TRUE(damagedCopies().empty());
    EXPECT_TRUE(fs::exists(path_));
    other.exec("COMMIT");
}

TEST_F(ProfileStoreTest, FailedCommitIsLoggedOnceAndKeptForTheNextCommit) {
    ProfileStore store;
    ASSERT_TRUE(store.open(path_, &log_));
    RawDb other(path_);
    other.exec("BEGIN IMMEDIATE");  // holds the write lock

    store.setInt("Uang", 300);
    store.setInt("squadcount", 4);
    // Three attempts run into the same lock. They give one error between them, and both values
    // stay pending and readable.
    store.commitFrame();
    store.commitFrame();
    store.save();
    EXPECT_EQ(errorCount(*sink_), 1) << "a failure that lasts is reported once";
    EXPECT_NE(firstError(*sink_).find(path_.string()), std::string::npos);
    EXPECT_EQ(store.pendingCount(), 2u);
    EXPECT_EQ(store.getInt("Uang", 0), 300);

    other.exec("COMMIT");
    // An ordinary commit is enough once the lock is gone: it writes both values kept from the
    // failed attempts and logs nothing more.
    store.commitFrame();
    EXPECT_EQ(store.pendingCount(), 0u);
    EXPECT_EQ(other.intValue("Uang"), 300);
    EXPECT_EQ(other.intValue("squadcount"), 4);
    EXPECT_EQ(errorCount(*sink_), 1);
}

TEST_F(ProfileStoreTest, StoredValuesThatAreNotInt32OrTextReadAsAbsent) {
    {
        RawDb raw(path_);
        // Made by hand, because the store's own setters take an int or a text and could not write
        // most of these rows.
        raw.exec("CREATE TABLE profile (key TEXT PRIMARY KEY NOT NULL, value)");
        raw.exec(
            "INSERT INTO profile VALUES ('big', 1099511627776), ('over', 2147483648), "
            "('under', -2147483649), ('low', -2147483648), ('high', 2147483647), "
            "('real', 2.5), ('blob', x'0102'), ('null', NULL), ('text', 'ok')");
    }
    ProfileStore store;
    ASSERT_TRUE(store.open(path_, &log_));
    // over and under are one step outside the 32-bit range, while low and high are its last values
    // and must still be read. A number that does not fit is neither cut down nor clamped: the
    // caller gets its default.
    for (const char* key : {"big", "over", "under", "real", "blob", "null"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.getInt(key, 9), 9);
        EXPECT_FALSE(store.hasKey(key));
    }
    EXPECT_EQ(store.getInt("low", 0), INT_MIN);
    EXPECT_EQ(store.getInt("high", 0), INT_MAX);
    EXPECT_EQ(store.getString("text"), "ok");
    // Such rows are passed over without an error and do not make the file count as damaged.
    EXPECT_EQ(errorCount(*sink_), 0) << firstError(*sink_);

    // Writing such a key replaces the stored value.
    store.setInt("big", 1);
    store.save();
    RawDb raw(path_);
    EXPECT_EQ(raw.intValue("big"), 1);
}

TEST_F(ProfileStoreTest, OversizedTextIsRefusedAndTheOldValueStays) {
    ProfileStore store;
    ASSERT_TRUE(store.open(path_, &log_));
    store.setString("nickname", "Rina");
    // One byte over the limit. The write is dropped whole, not shortened, so the value set just
    // before stays both readable and pending.
    store.setString("nickname", std::string(ProfileStore::kMaxBytes + 1, 'x'));
    EXPECT_EQ(errorCount(*sink_), 1);
    EXPECT_EQ(store.getString("nickname"), "Rina");
    store.save();
    // The refused text was not queued, so the save has just the earlier value to write and logs no
    // second error.
    EXPECT_EQ(store.pendingCount(), 0u);
    EXPECT_EQ(errorCount(*sink_), 1);
}

// A file system that fails on demand: SQLite's default VFS with its writes (or reads, or the
// mapping of the WAL index) answered by an error, the way a full or failing disk answers.
class FaultyDisk {
  public:
    // Full and WriteIoError strike the same calls and differ in the error code; ReadIoError
    // strikes reads alone.
    enum class Fault { None, Full, WriteIoError, ReadIoError };

    // Starts from a copy of the default VFS, so whatever is not replaced here, such as deleting
    // files or building full paths, behaves as usual.
    FaultyDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "faulty-disk";
        // SQLite reserves this many bytes for each open file: our own part and, behind it, the
        // real VFS's.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &FaultyDisk::open;
        // The copy's pAppData is used to find the real VFS again, because the callback gets no
        // FaultyDisk.
        vfs_.pAppData = real_;
        // The 1 makes it the default, so a store opened from now on uses it without knowing.
        // Connections that are already open keep the VFS they began with.
        EXPECT_EQ(sqlite3_vfs_register(&vfs_, 1), SQLITE_OK);
    }
    // Any store that uses this disk has to be closed by now, because its connection points into
    // vfs_. The fault is reset because it is static and would still be set for the next disk.
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&vfs_);
        fault = Fault::None;
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Static because the callbacks are plain functions without an object. Two disks at a time
    // would therefore share one fault.
    static inline Fault fault = Fault::None;

  private:
    // base has to be the first member: SQLite hands back a pointer to it, and inner() treats that
    // as a pointer to the whole File.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    // SQLITE_OK is 0, so the callers can test the result as a condition and pass the call on when
    // there is no fault.
    static int writeFault() {
        if (fault == Fault::Full) return SQLITE_FULL;
        if (fault == Fault::WriteIoError) return SQLITE_IOERR_WRITE;
        return SQLITE_OK;
    }

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                    int* outFlags) {
        File* file = reinterpret_cast<File*>(f);
        // The real file lies directly behind ours in the block that SQLite reserved by szOsFile.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        // Called with the real VFS and not with vfs, whose pAppData we have taken for ourselves.
        const int rc = real->xOpen(real, name, file->real, flags, outFlags);
        // Without methods SQLite does not try to close the file, which is right after a failed
        // open. On success our table takes the place of the real one, so later calls come through
        // here.
        file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &kMethods : nullptr;
        return rc;
    }

    static const sqlite3_io_methods kMethods;
    static int xClose(sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); }
    static int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        if (fault == Fault::ReadIoError) return SQLITE_IOERR_READ;
        return inner(f)->pMethods->xRead(inner(f), p, n, at);
    }
    static int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        if (const int rc = writeFault()) return rc;
        return inner(f)->pMethods->xWrite(inner(f), p, n, at);
    }
    static int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
        // Changing a file's length counts as a write.
        if (const int rc = writeFault()) return rc;
        return inner(f)->pMethods->xTruncate(inner(f), size);
    }
    static int xSync(sqlite3_file* f, int flags) {
        return inner(f)->pMethods->xSync(inner(f), flags);
    }
    static int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
        return inner(f)->pMethods->xFileSize(inner(f), size);
    }
    // Locks pass through under each fault, so a failing disk does not look like a profile in use
    // by another program.
    static int xLock(sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
    static int xUnlock(sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
    static int xCheckReservedLock(sqlite3_file* f, int* out) {
        return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
    }
    static int xFileControl(sqlite3_file* f, int op, void* arg) {
        return inner(f)->pMethods->xFileControl(inner(f), op, arg);
    }
    static int xSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
    static int xDeviceCharacteristics(sqlite3_file* f) {
        return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
    }
    // A full disk cannot grow the WAL index either.
    static int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        if (fault == Fault::Full || fault == Fault::WriteIoError) return SQLITE_IOERR_SHMMAP;
        return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
    }
    static int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
    }
    static void xShmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
    static int xShmUnmap(sqlite3_file* f, int del) {
        return inner(f)->pMethods->xShmUnmap(inner(f), del);
    }
    static int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        *out = nullptr;  // no memory mapping: every read goes through xRead
        (void)f, (void)at, (void)n;
        return SQLITE_OK;
    }
    static int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
        return inner(f)->pMethods->xUnfetch(inner(f), at, p);
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

// The order has to follow SQLite's struct. The leading 3 is the version of that interface: the
// shared memory calls, which WAL needs, belong to version 2, and the last two entries to version
// 3.
const sqlite3_io_methods FaultyDisk::kMethods = {3,
                                                 xClose,
                                                 xRead,
                                                 xWrite,
                                                 xTruncate,
                                                 xSync,
                                                 xFileSize,
                                                 xLock,
                                                 xUnlock,
                                                 xCheckReservedLock,
                                                 xFileControl,
                                                 xSectorSize,
                                                 xDeviceCharacteristics,
                                                 xShmMap,
                                                 xShmLock,
                                                 xShmBarrier,
                                                 xShmUnmap,
                                                 xFetch,
                                                 xUnfetch};

// Leaves a closed, committed profile behind, as its store ends with the function. It gets no log,
// so it adds nothing to the errors that the tests count.
void makeProfile(const fs::path& path, int money, const std::string& nickname) {
    ProfileStore store;
    ASSERT_TRUE(store.open(path, nullptr));
    store.setInt("Uang", money);
    store.setString("nickname", nickname);
}

// A header that says the file was written by a newer SQLite format: it can be read, not written.
void setWriteVersion(const fs::path& p, char version) {
    std::string bytes = readBytes(p);
    // Byte 18 of the header is the version needed for writing. 3 is above those SQLite knows; byte
    // 19, the one for reading, stays as it was.
    bytes[18] = version;
    writeBytes(p, bytes);
}

TEST_F(ProfileStoreTest, AFullOrFailingDiskIsNotDamageTheGamePlaysOnAndSavesLater) {
    using Fault = FaultyDisk::Fault;
    struct Case {
        const char* name;
        Fault fault;
        bool readOnlyFormat;  // found by fuzzing: every save failed, one line per run of them
        int moneyInPlay;      // what the game sees while the file cannot be used
    };
    const Case cases[] = {
        {"disk full", Fault::Full, false, 1234},
        {"I/O error on writes", Fault::WriteIoError, false, 1234},
        {"I/O error on reads", Fault::ReadIoError, false, 0},
        {"a file that can only be read", Fault::None, true, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        sink_->lines.clear();
        // Made before the faulty disk exists, so the profile itself is sound in each case.
        makeProfile(path_, 1234, "Rina");
        if (c.readOnlyFormat) setWriteVersion(path_, 3);
        const std::string before = readBytes(path_);
        {
            // Declared before the store and so destroyed after it, once the store has closed its
            // files.
            FaultyDisk disk;
            FaultyDisk::fault = c.fault;
            ProfileStore store;
            // open reports failure, but the store remembers the path: the commit further down
            // reaches the file without a second open.
            EXPECT_FALSE(store.open(path_, &log_));
            ASSERT_EQ(errorCount(*sink_), 1);
            const std::string line = firstError(*sink_);
            EXPECT_NE(line.find(path_.string()), std::string::npos) << line;
            // The wording has to differ from that for a damaged file, since here nothing is moved
            // away.
            EXPECT_NE(line.find("stays where it is"), std::string::npos) << line;
            EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
            EXPECT_TRUE(damagedCopies().empty());
            // Read through the standard library and not through SQLite, so the fault does not
            // touch this check.
            EXPECT_EQ(readBytes(path_), before);
            EXPECT_EQ(store.getInt("Uang", 0), c.moneyInPlay);

            // Gives 1239 where the file could be read and 0 + 5 = 5 where it could not. That 5
            // must never replace the 1234 in the file.
            store.setInt("Uang", store.getInt("Uang", 0) + 5);
            store.commitFrame();
            store.commitFrame();
            EXPECT_EQ(store.pendingCount(), 1u);
            // The one line is from open; the two commits that failed after it add none.
            EXPECT_EQ(errorCount(*sink_), 1) << "a failure that lasts is reported once";

            FaultyDisk::fault = Fault::None;  // space again
            // Back to a version that SQLite can write.
            if (c.readOnlyFormat) setWriteVersion(path_, 1);
            // The next commit finds the disk working again and clears what was pending. From here
            // the store counts as open.
            store.commitFrame();
            EXPECT_EQ(store.pendingCount(), 0u);
            EXPECT_TRUE(store.isOpen());
        }
        ProfileStore reopened;
        ASSERT_TRUE(reopened.open(path_, &log_));
        // A write made while the file could not be read gives way to the file's own value.
        EXPECT_EQ(reopened.getInt("Uang", 0), c.moneyInPlay == 0 ? 1234 : 1239);
        EXPECT_EQ(reopened.getString("nickname"), "Rina");
        EXPECT_EQ(errorCount(*sink_), 1);
    }
}

// Copies the -wal of a database that is still open (so its journal is not yet checkpointed)
// next to the profile.
using MakeJournal = void (*)(const fs::path& scratch);

void otherProfileJournal(const fs::path& scratch) {
    ProfileStore other;
    ASSERT_TRUE(other.open(scratch, nullptr));
    // A sum that the profile under test does not contain, so finding it there would prove that the
    // journal was replayed.
    other.setInt("Uang", 1000149);
    // Without this commit the value would still be pending in the store and the journal would not
    // hold it.
    other.commitFrame();
    fs::copy_file(scratch.string() + "-wal", scratch.string() + "-copy");
}

void otherProgramJournal(const fs::path& scratch) {
    // Written through plain SQLite, so neither the application id nor a profile id is set in this
    // database.
    RawDb raw(scratch);
    raw.exec("PRAGMA journal_mode = WAL; CREATE TABLE profile (key TEXT PRIMARY KEY, value)");
    raw.exec("INSERT INTO profile VALUES ('Uang', 1000149)");
    fs::copy_file(scratch.string() + "-wal", scratch.string() + "-copy");
}

// Its first frame is not page 1: the tables were checkpointed, then one row changed.
void journalWithoutPageOne(const fs::path& scratch) {
    RawDb raw(scratch);
    raw.exec("PRAGMA journal_mode = WAL; CREATE TABLE profile (key TEXT PRIMARY KEY, value)");
    raw.exec("INSERT INTO profile VALUES ('Uang', 1); PRAGMA wal_checkpoint(TRUNCATE)");
    // After the checkpoint emptied the journal, this change writes the row's page and not page 1,
    // so the journal holds no header to compare with the profile's.
    raw.exec("UPDATE profile SET value = 1000149");
    fs::copy_file(scratch.string() + "-wal", scratch.string() + "-copy");
}

TEST_F(ProfileStoreTest, AJournalOfAnotherDatabaseIsDamageAndIsNeverReplayed) {
    struct Case {
        const char* name;
        MakeJournal make;
        // A part of the error line that has to give this reason.
        const char* says;
    };
    const Case cases[] = {
        {"another profile's journal", otherProfileJournal, "-wal belongs to another profile"},
        {"another program's journal", otherProgramJournal,
         "-wal was written by another program, not the game"},
        {"a journal that starts past page 1", journalWithoutPageOne,
         "-wal was written by another program, not the game"},
    };
    for (const auto& [name, make, says] : cases) {
        SCOPED_TRACE(name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        sink_->lines.clear();
        // The store has closed the profile, so its own journal is gone and the name is free for
        // the foreign one.
        makeProfile(path_, 1234, "Rina");
        const fs::path scratch = dir_ / "scratch.db";
        // Leaves its copy of the journal beside the scratch file, in the same folder, so the
        // rename below can put it in place.
        make(scratch);
        fs::rename(scratch.string() + "-copy", path_.string() + "-wal");
        const std::string file = readBytes(path_), journal = readBytes(path_.string() + "-wal");

        ProfileStore store;
        ASSERT_TRUE(store.open(path_, &log_));
        // SQLite itself checks that a journal is sound, not that it belongs to the file beside it,
        // so the store has to find out before SQLite replays it.
        EXPECT_NE(store.getInt("Uang", 0), 1000149);
        // The old 1234 is not in play either: the pair is set aside as it was found, and a fresh
        // profile starts.
        EXPECT_TRUE(store.entries().empty());
        ASSERT_EQ(errorCount(*sink_), 1);
        EXPECT_NE(firstError(*sink_).find(says), std::string::npos) << firstError(*sink_);
        const auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readBytes(copies[0]), file);
        EXPECT_EQ(readBytes(copies[0].string() + "-wal"), journal);
    }
}

TEST_F(ProfileStoreTest, AProfileFromBeforeTheIdsGetsThemAndKeepsItsRows) {
    {
        RawDb raw(path_);
        // The bare table, with no id set in the header, as a plain connection makes it.
        raw.exec("CREATE TABLE profile (key TEXT PRIMARY KEY NOT NULL, value)");
        raw.exec("INSERT INTO profile VALUES ('Uang', 77)");
    }
    {
        ProfileStore store;
        ASSERT_TRUE(store.open(path_, &log_));
        EXPECT_EQ(store.getInt("Uang", 0), 77);
    }
    // Read after the store has closed, when its changes have moved from the journal into the file
    // itself. SQLite's header is the first 100 bytes.
    const std::string header = readBytes(path_).substr(0, 100);
    ASSERT_EQ(header.size(), 100u);
    // Puts four bytes together with the highest first, as SQLite stores its numbers: 00 00 01 02
    // gives 258. The step through unsigned char keeps a byte from 0x80 up from turning negative
    // and filling the upper bits.
    const auto at = [&](int i) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(header[i])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(header[i + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(header[i + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(header[i + 3]));
    };
    // SQLite keeps the application id at byte 68 and the user version, which holds the profile's
    // id here, at byte 60. A value of 0 there would mean that none was set.
    EXPECT_EQ(at(68), static_cast<std::uint32_t>(ProfileStore::kApplicationId));
    EXPECT_NE(at(60), 0u) << "a profile id";
    EXPECT_EQ(errorCount(*sink_), 0) << firstError(*sink_);
}

// Remembers a variable when it is made and puts it back at the end, so the test does not change
// the environment of those that follow. An unset variable is kept apart from an empty one and is
// unset again. The name is not copied and has to outlive the guard.
class EnvGuard {
  public:
    explicit EnvGuard(const char* name) : name_(name) {
        // The text is copied, because the pointer from getenv may no longer hold once the variable
        // is set anew.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Null removes the variable and an empty text sets it to nothing; the cases need both.
    void set(const char* value) {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ProfileStorePath, DefaultPathFollowsXdgThenHome) {
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An XDG folder counts when it is an absolute path: unset, empty and relative ones fall back
    // to the home folder. With neither variable the result is relative to the working directory.
    const Case cases[] = {
        {"/data/xdg", "/home/rina", "/data/xdg/brawler/profile.db"},
        {nullptr, "/home/rina", "/home/rina/.local/share/brawler/profile.db"},
        {"", "/home/rina", "/home/rina/.local/share/brawler/profile.db"},
        {"relative/dir", "/home/rina", "/home/rina/.local/share/brawler/profile.db"},
        {nullptr, nullptr, "brawler/profile.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Both are set anew in each pass, so nothing from the case before shows through.
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(ProfileStore::defaultPath(), c.expected);
    }
}

}  // namespace
}  // namespace brawler

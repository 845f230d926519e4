#pragma once
// The developer log: one line per call, warnings and errors marked, fanned out to any number of
// sinks.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brawler {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(const LogLine& line) = 0;
};

class Log {
  public:
    void info(std::string_view text) { write(LogLevel::Info, text); }
    // Something a player should know (no sound device), though the game plays on.
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    // Sinks are owned by the log; the returned pointer stays valid while the log lives.
    template <class S, class... A>
    S* addSink(A&&... args) {
        auto s = std::make_unique<S>(std::forward<A>(args)...);
        S* raw = s.get();
        sinks_.push_back(std::move(s));
        return raw;
    }
    void removeSink(LogSink* sink);

  private:
    std::vector<std::unique_ptr<LogSink>> sinks_;
};

// Console: info to stdout (only when showInfo), warnings and errors to stderr with a "warning: "
// or "error: " mark. Each line starts with prefix (the program's name, "brawler: ").
class ConsoleSink : public LogSink {
  public:
    explicit ConsoleSink(bool showInfo = true, std::string prefix = {})
        : showInfo_(showInfo), prefix_(std::move(prefix)) {}
    void write(const LogLine& line) override;

  private:
    bool showInfo_;
    std::string prefix_;
};

// The mark a line carries in a text sink: "", "warning: " or "error: ".
const char* levelMark(LogLevel level);

// Appends to a text file, one line per call; warnings and errors carry their mark.
class FileSink : public LogSink {
  public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    bool ok() const { return file_ != nullptr; }
    void write(const LogLine& line) override;

  private:
    std::FILE* file_ = nullptr;
};

// Before a log file is opened for appending: when it is larger than maxBytes it becomes
// path.1 (path.1 becomes path.2, ... up to keep copies; the oldest goes). Creates the folder.
// Never throws; false when the folder cannot be made.
bool rotateLogFile(const std::string& path, std::uintmax_t maxBytes, int keep);

// Keeps every line; tests read it.
class MemorySink : public LogSink {
  public:
    void write(const LogLine& line) override { lines.push_back(line); }
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    std::vector<std::string> texts() const;
    std::vector<LogLine> lines;
};

// Forwards to a callback (the trace writer uses this).
class CallbackSink : public LogSink {
  public:
    explicit CallbackSink(std::function<void(const LogLine&)> fn) : fn_(std::move(fn)) {}
    void write(const LogLine& line) override { fn_(line); }

  private:
    std::function<void(const LogLine&)> fn_;
};

}  // namespace brawler

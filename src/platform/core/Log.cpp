/*
 * Hands each logged line to the sinks the log owns, and does the console, file and in-memory work
 * behind them. Log::write builds one LogLine and passes it to each sink in turn; marks and
 * escaping are added only as a text sink prints, so the stored text stays as given. rotateLogFile
 * stands apart and has to run before a FileSink opens the same path.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/JsonText.h"

namespace brawler {

void Log::write(LogLevel level, std::string_view text) {
    const LogLine line{level, std::string(text)};
    for (auto& s : sinks_) s->write(line);
}

void Log::removeSink(LogSink* sink) {
    // Erasing destroys the sink, so the pointer addSink gave out dangles from here on.
    std::erase_if(sinks_, [sink](const auto& s) { return s.get() == sink; });
}

const char* levelMark(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        default:
            return "";
    }
}

void ConsoleSink::write(const LogLine& line) {
    // One call, one line on the terminal, whatever the text carries.
    if (line.level != LogLevel::Info) {
        std::fprintf(stderr, "%s%s%s\n", prefix_.c_str(), levelMark(line.level),
                     escapeControl(line.text).c_str());
    } else if (showInfo_) {
        std::fprintf(stdout, "%s\n", escapeControl(line.text).c_str());
    }
}

FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::write(const LogLine& line) {
    if (!file_) return;
    // One call, one line in the file: a newline in a logged name cannot forge another line.
    std::fprintf(file_, "%s%s\n", levelMark(line.level), escapeControl(line.text).c_str());
    // Flushed line by line, so what was logged before a crash of the game is already out of the
    // process.
    std::fflush(file_);
}

bool rotateLogFile(const std::string& path, std::uintmax_t maxBytes, int keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) return false;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A log that does not exist yet ends here too: nothing to rotate counts as success.
    if (ec || size <= maxBytes) return true;
    for (int i = keep; i >= 1; --i) {
        const std::string from = i == 1 ? path : path + "." + std::to_string(i - 1);
        // Going from the oldest down, no copy is overwritten before it has moved: with keep 2,
        // path.1 becomes path.2, then path becomes path.1. A missing copy only sets ec and the
        // loop goes on.
        fs::rename(from, path + "." + std::to_string(i), ec);  // replaces the oldest
    }
    if (keep < 1) fs::remove(path, ec);
    return true;
}

bool MemorySink::contains(std::string_view text) const {
    return count(text) > 0;
}

int MemorySink::count(std::string_view text) const {
    // Matches whole texts only, whatever the level.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const LogLine& l) { return l.text == text; }));
}

std::vector<std::string> MemorySink::texts() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

}  // namespace brawler

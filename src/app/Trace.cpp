/*
 * Writes game state out as one JSON line per call and remembers the first I/O failure instead of
 * reporting it at once. A run opens the file, writes and flushes as it goes, then calls close,
 * which alone turns the remembered errno into a message. While no file is open, writing and
 * flushing do nothing and closing succeeds.
 */
#include "app/Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/JsonText.h"
#include "platform/core/World.h"

namespace brawler {

// Rounds to the nearest 0.0001: 1/60 s becomes 166.67, then 167, and comes out as 0.0167.
double traceTime(double t) {
    return std::round(t * 10000.0) / 10000.0;
}

bool Trace::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    path_ = path;
    writeError_ = 0;
    return file_ != nullptr;
}

Trace::~Trace() {
    if (file_) std::fclose(file_);
}

bool Trace::close(std::string& err) {
    if (!file_) return true;
    if (std::fflush(file_) != 0 && writeError_ == 0) writeError_ = errno ? errno : EIO;
    if (std::fclose(file_) != 0 && writeError_ == 0) writeError_ = errno ? errno : EIO;
    file_ = nullptr;
    if (writeError_ == 0) return true;
    err = "could not write the trace file " + path_ + " (" + std::strerror(writeError_) + ")";
    return false;
}

void Trace::write(const World& world, const std::string& key, const Json& value) {
    if (!file_) return;
    Json line = Json::object();
    line["frame"] = world.frameCount();
    line["t"] = traceTime(world.time());
    line[key] = value;
    // Names and messages may quote bytes from the network, a file or the profile that are not
    // UTF-8, which the JSON writer refuses; they go in as \xNN.
    const std::string s = escapeInvalidUtf8Strings(line).dump();
    unflushed_ = true;
    // Cleared so that a leftover errno is not blamed for this failure; if the failing call sets
    // none, EIO stands in, since 0 means no error.
    errno = 0;
    if ((std::fwrite(s.data(), 1, s.size(), file_) != s.size() || std::fputc('\n', file_) == EOF) &&
        writeError_ == 0)
        writeError_ = errno ? errno : EIO;
}

void Trace::flush() {
    if (!file_ || !unflushed_) return;
    unflushed_ = false;
    errno = 0;
    if (std::fflush(file_) != 0 && writeError_ == 0) writeError_ = errno ? errno : EIO;
}

}  // namespace brawler

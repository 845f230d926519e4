#pragma once
// The trace: one JSON object a line, each with "frame" and "t" first.
#include <cstdio>
#include <string>

#include "platform/core/TypeRegistry.h"

namespace brawler {

class World;

class Trace {
  public:
    bool open(const std::string& path);
    ~Trace();
    bool enabled() const { return file_ != nullptr; }
    // Writes {"frame":..,"t":..,key:value}.
    void write(const World& world, const std::string& key, const Json& value);
    // Hands what was written since the last flush to the file, whole lines only, so a reader
    // can follow the trace while the game runs.
    void flush();
    // Flushes and closes the file; false with err set when any write failed (a full disk).
    bool close(std::string& err);

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int writeError_ = 0;  // errno of the first write that failed
    bool unflushed_ = false;
};

// Game time as the trace shows it: four decimals.
double traceTime(double t);

}  // namespace brawler

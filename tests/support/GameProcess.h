#pragma once
// Pieces of the end-to-end tests that run real games as processes: starting one with its output
// thrown away, and following its trace as it grows.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brawler::test {

// True once pred holds, asked every 20 ms for up to `seconds` of wall time.
bool waitUntil(const std::function<bool()>& pred, double seconds);

// The program of the n-th game (from 0) a test starts: the build's brawler, but for the second
// game the one BRAWLER_E2E_SECOND_GAME names when it is set. scripts/test sets it to the arm64
// build (under qemu) so that an x86-64 game and an arm64 game meet in one room.
std::string gameProgram(std::size_t n);

// Starts args[0] with args, stdout and stderr to /dev/null; the child's pid (-1 on failure).
pid_t spawnQuiet(std::vector<std::string> args);

// Reads a trace file as its writer flushes it: each call returns the whole lines written since
// the last, parsed (a line that is not JSON is skipped).
class TraceFollower {
  public:
    explicit TraceFollower(std::filesystem::path path = {}) : path_(std::move(path)) {}
    std::vector<nlohmann::json> next();

  private:
    std::filesystem::path path_;
    std::size_t read_ = 0;
};

}  // namespace brawler::test

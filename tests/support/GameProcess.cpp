/*
 * Starts game programs as child processes and reads their traces while they are still being
 * written, with a polling wait to tie the two together. A follower remembers how many bytes it has
 * consumed, so repeated calls walk through the file without returning a line twice.
 */
#include "support/GameProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace brawler::test {

bool waitUntil(const std::function<bool()>& pred, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look, for a condition that came true during the final sleep.
    return pred();
}

std::string gameProgram(std::size_t n) {
    const char* second = std::getenv("BRAWLER_E2E_SECOND_GAME");
    return n == 1 && second && *second ? second : BRAWLER_BINARY;
}

pid_t spawnQuiet(std::vector<std::string> args) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1), dup2(null, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed; _exit ends the child without running the exit handlers it
        // inherited from the test.
        _exit(127);
    }
    return pid;
}

std::vector<nlohmann::json> TraceFollower::next() {
    std::vector<nlohmann::json> out;
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    const std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A half-written last line stays for the next call: with {"a":1}, a newline and {"b" read, end
    // is 7 and read_ grows by 8, to the start of the second object. A file that can't be opened
    // gives no text and leaves read_ alone.
    const std::size_t end = more.rfind('\n');
    if (end == std::string::npos) return out;
    read_ += end + 1;
    std::size_t from = 0;
    for (std::size_t nl; from <= end && (nl = more.find('\n', from)) != std::string::npos;
         from = nl + 1) {
        nlohmann::json j = nlohmann::json::parse(more.substr(from, nl - from), nullptr, false);
        if (!j.is_discarded()) out.push_back(std::move(j));
    }
    return out;
}

}  // namespace brawler::test

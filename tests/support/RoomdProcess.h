#pragma once
// A real brawler-roomd for end-to-end tests: started on a free port, its log lines read back,
// stopped with a signal.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brawler::test {

class RoomdProcess {
  public:
    // Starts build/brawler-roomd --port 0 with extra arguments and waits for its
    // "listening on" line; false when it did not come up.
    bool start(const std::vector<std::string>& args = {});
    ~RoomdProcess();
    std::uint16_t port() const { return port_; }
    // Reads what the server printed so far; true once a line containing text is there.
    bool logged(const std::string& text);
    // Waits up to seconds for a line containing text (long enough for a busy machine: only a
    // fault should run into it).
    bool waitForLog(const std::string& text, double seconds = 60.0);
    // Sends sig and waits for the exit; the exit code (-1 when killed by a signal).
    int stop(int sig);
    // Sends sig without waiting; wait() then collects the exit code.
    void signal(int sig);
    int wait();
    const std::string& output() const { return output_; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::uint16_t port_ = 0;
    std::string output_;
};

}  // namespace brawler::test

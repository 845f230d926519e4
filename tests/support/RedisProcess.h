#pragma once
// A Redis of a test's own: redis-server on a unix socket in the test's temporary folder, with
// no TCP port, nothing saved and nothing appended, stopped (or restarted) by the test.
#include <sys/types.h>

#include <string>
#include <vector>

namespace brawler::test {

class RedisProcess {
  public:
    // Starts redis-server with its socket and files in folder; false when it did not answer.
    bool start(const std::string& folder, const std::vector<std::string>& extra = {});
    ~RedisProcess();
    // The directory URL of it, unix:///.../redis.sock.
    std::string url() const { return "unix://" + socket_; }
    // Stops it (everything it held is gone: it saves nothing).
    void stop();

  private:
    pid_t pid_ = -1;
    std::string socket_;
};

}  // namespace brawler::test

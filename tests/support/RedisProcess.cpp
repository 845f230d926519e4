/*
 * Runs redis-server as a child process and learns that it is ready by talking to its socket.
 * start() forks, then alternates between a PING and a check that the child is still alive; stop()
 * kills and reaps it. A pid_ above zero means there is a child left to reap, and the destructor
 * relies on that to clean up after a test that never called stop().
 */
#include "support/RedisProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace brawler::test {

namespace {

// Redis answers on the socket.
bool answers(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Copying one byte less than the array holds keeps the zero from the initialiser as the
    // terminator.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const char ping[] = "PING\r\n";
        // Seven bytes are enough to tell the replies apart: "+PONG" with its line end is 7 long,
        // and so is "-NOAUTH".
        char buf[16] = {};
        // A Redis with a password answers too, only not with PONG.
        ok = write(fd, ping, sizeof ping - 1) == sizeof ping - 1 && read(fd, buf, 7) > 0 &&
             (std::strncmp(buf, "+PONG", 5) == 0 || std::strncmp(buf, "-NOAUTH", 7) == 0);
    }
    close(fd);
    return ok;
}

}  // namespace

bool RedisProcess::start(const std::string& folder, const std::vector<std::string>& extra) {
    socket_ = folder + "/redis.sock";
    pid_ = fork();
    if (pid_ == 0) {
        // Its output goes to its log file: nothing of it holds the test's own.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<std::string> argv = {"redis-server",
                                         "--port",
                                         "0",
                                         "--unixsocket",
                                         socket_,
                                         "--save",
                                         "",
                                         "--appendonly",
                                         "no",
                                         "--dir",
                                         folder,
                                         "--logfile",
                                         folder + "/redis.log"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::vector<char*> c;
        for (auto& a : argv) c.push_back(a.data());
        c.push_back(nullptr);
        execvp("redis-server", c.data());
        _exit(127);
    }
    // 500 rounds with a 20 ms sleep give the server about 10 seconds.
    for (int i = 0; i < 500; ++i) {
        if (answers(socket_)) return true;
        int status = 0;
        // The child has exited early, for example with 127 when redis-server isn't on the PATH.
        // This call has reaped it, so pid_ is cleared to keep stop() from signalling a number the
        // system may hand out again.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child may still be running here; pid_ is kept so that stop() can end it.
    return false;
}

void RedisProcess::stop() {
    // This also guards kill(), for which -1 would mean every process the user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // A killed server can't remove its socket file, and a later start() in the same folder uses
    // the same path.
    unlink(socket_.c_str());
}

RedisProcess::~RedisProcess() {
    stop();
}

}  // namespace brawler::test

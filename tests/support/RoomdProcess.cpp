/*
 * Forks the server with its standard output on a pipe and gathers what it prints in output_, which
 * the log checks search. start() comes first, as it learns the port from the log; the destructor
 * kills a server that is still running.
 */
#include "support/RoomdProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace brawler::test {

bool RoomdProcess::start(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> argv = {BRAWLER_ROOMD, "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        // Reached only if execv failed; _exit leaves without running the parent's exit handlers in
        // the child.
        _exit(127);
    }
    // With the parent's write end closed, reads report end of file once the server has gone.
    close(fds[1]);
    out_ = fds[0];
    // Non-blocking, so logged() takes what is there and returns at once.
    fcntl(out_, F_SETFL, O_NONBLOCK);
    if (!waitForLog("listening on ")) return false;
    const auto at = output_.find("listening on ");
    const auto colon = output_.find(':', output_.find("127.0.0.1", at));
    port_ = static_cast<std::uint16_t>(std::stoi(output_.substr(colon + 1)));
    return port_ != 0;
}

RoomdProcess::~RoomdProcess() {
    if (pid_ > 0) stop(SIGKILL);
    if (out_ >= 0) close(out_);
}

bool RoomdProcess::logged(const std::string& text) {
    char buf[4096];
    ssize_t n;
    while (out_ >= 0 && (n = read(out_, buf, sizeof buf)) > 0)
        output_.append(buf, static_cast<std::size_t>(n));
    return output_.find(text) != std::string::npos;
}

bool RoomdProcess::waitForLog(const std::string& text, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!logged(text)) {
        if (std::chrono::steady_clock::now() > until) return false;
        pollfd p{out_, POLLIN, 0};
        poll(&p, 1, 20);
    }
    return true;
}

int RoomdProcess::stop(int sig) {
    signal(sig);
    return wait();
}

void RoomdProcess::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

int RoomdProcess::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Forgetting the process keeps a later signal or the destructor from hitting a reused process
    // id.
    pid_ = -1;
    // Searching for empty text drains what the server printed before it exited.
    logged("");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace brawler::test

#pragma once
// A redis-server of a benchmark's own: a unix socket in a temporary folder, nothing saved,
// killed with its folder when done; and the program starter it uses.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace brawler::bench {

// Starts args[0] (found on PATH) with its standard output on out (-1: nowhere).
inline pid_t spawn(const std::vector<std::string>& args, int out) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out >= 0 ? out : null, 1);
        dup2(null, 2);
        std::vector<std::string> a = args;
        std::vector<char*> c;
        for (auto& s : a) c.push_back(s.data());
        c.push_back(nullptr);
        execvp(c[0], c.data());
        _exit(127);
    }
    return pid;
}

// What a shell command prints.
inline std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A redis-server and its folder, for one benchmark.
struct Redis {
    std::filesystem::path dir;
    pid_t pid = -1;
    Redis() {
        char tmpl[] = "/tmp/brawler-fleet-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        pid = spawn({"redis-server", "--port", "0", "--unixsocket", socket(), "--save", "",
                     "--appendonly", "no", "--dir", dir.string()},
                    -1);
        for (int i = 0; i < 500 && !std::filesystem::exists(socket()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Redis() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::filesystem::remove_all(dir);
    }
    std::string socket() const { return (dir / "redis.sock").string(); }
    std::string url() const { return "unix://" + socket(); }
    long long commands() const {
        const std::string info = run("redis-cli -s " + socket() + " info stats");
        const auto at = info.find("total_commands_processed:");
        return at == std::string::npos ? -1 : std::stoll(info.substr(at + 25));
    }
};

}  // namespace brawler::bench

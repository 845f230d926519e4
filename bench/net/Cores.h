#pragma once
// Where the network benchmarks run their pieces: the core that was idle the most over a short
// look (the machine may be shared), and pinning the calling thread to a core.
#include <sched.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace brawler::bench {

inline void pin(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core % static_cast<int>(std::thread::hardware_concurrency()), &set);
    sched_setaffinity(0, sizeof set, &set);
}

inline int idlestCore() {
    auto sample = [] {
        std::vector<long> idle;
        std::ifstream in("/proc/stat");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("cpu", 0) != 0 || line[3] == ' ') continue;
            std::istringstream f(line.substr(line.find(' ')));
            long v[5] = {};
            for (long& x : v) f >> x;
            idle.push_back(v[3] + v[4]);
        }
        return idle;
    };
    const auto a = sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto b = sample();
    int best = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] - a[i] > b[static_cast<std::size_t>(best)] - a[static_cast<std::size_t>(best)])
            best = static_cast<int>(i);
    return best;
}

}  // namespace brawler::bench

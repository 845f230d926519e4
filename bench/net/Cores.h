#pragma once
// Where the network benchmarks run their pieces: the core that was idle the most over a short
// look (the machine may be shared), and pinning the calling thread to a core.
#include <sched.h>

#include <algorithm>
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

// The k cores that were idle the most, the idlest first.
inline std::vector<int> idlestCores(int k);

inline int idlestCore() {
    return idlestCores(1)[0];
}

inline std::vector<int> idlestCores(int k) {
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
    std::vector<int> cores;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) cores.push_back(static_cast<int>(i));
    std::stable_sort(cores.begin(), cores.end(), [&](int x, int y) {
        const auto ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
        return b[ux] - a[ux] > b[uy] - a[uy];
    });
    if (cores.empty()) cores.push_back(0);
    while (static_cast<int>(cores.size()) < k) cores.push_back(cores[cores.size() % cores.size()]);
    cores.resize(static_cast<std::size_t>(std::max(k, 1)));
    return cores;
}

}  // namespace brawler::bench

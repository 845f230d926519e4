#include "platform/os/Keyboards.h"

#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

namespace brawler {

namespace {

// Linux input event codes of keys only a typing keyboard has.
constexpr int kKeyQ = 16, kKeyA = 30, kKeyZ = 44, kKeySpace = 57;

// A "B: KEY=" bitmap: words of the kernel's long in hex, the most significant first.
bool hasKeys(const std::string& words, std::initializer_list<int> keys) {
    std::vector<unsigned long long> w;
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        try {
            w.push_back(std::stoull(word, nullptr, 16));
        } catch (...) {
            return false;
        }
    }
    constexpr int kBits = sizeof(long) * CHAR_BIT;
    for (const int k : keys) {
        const std::size_t i = static_cast<std::size_t>(k / kBits);
        if (i >= w.size() || !((w[w.size() - 1 - i] >> (k % kBits)) & 1ULL)) return false;
    }
    return true;
}

}  // namespace

int keyboardsIn(const std::string& devices) {
    std::istringstream in(devices);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.rfind("B: KEY=", 0) == 0 &&
            hasKeys(line.substr(7), {kKeyQ, kKeyA, kKeyZ, kKeySpace}))
            ++n;
    return n;
}

int keyboardsAttached() {
    std::ifstream f("/proc/bus/input/devices");
    if (!f) return -1;
    std::ostringstream text;
    text << f.rdbuf();
    return keyboardsIn(text.str());
}

}  // namespace brawler

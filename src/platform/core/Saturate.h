#pragma once
// 32-bit sums that stop at the limits instead of wrapping: money, health and damage come from
// files, scripts and the network, and a wrapped balance is corrupted data.
#include <cstdint>
#include <limits>

namespace brawler {

inline int saturatingAdd(int a, int b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

inline int saturatingSub(int a, int b) {
    const std::int64_t diff = static_cast<std::int64_t>(a) - b;
    if (diff > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (diff < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(diff);
}

// Every writer of money goes through these two, so a balance never wraps: a reward or a pickup
// at the top stops at the largest balance, and a purchase takes only what is there.
inline int addMoney(int balance, int amount) {
    return saturatingAdd(balance, amount);
}

// Takes price from balance and returns true when price is not negative (a price from a file
// that would pay the buyer) and balance holds it; otherwise leaves balance as it is.
inline bool spendMoney(int& balance, int price) {
    if (price < 0 || balance < price) return false;
    balance -= price;  // 0 <= price <= balance: no overflow
    return true;
}

}  // namespace brawler

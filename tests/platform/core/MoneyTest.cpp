#include <gtest/gtest.h>

#include <limits>

#include "platform/core/Saturate.h"

namespace brawler {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

TEST(Money, AddingStopsAtTheLimitsInsteadOfWrapping) {
    struct Case {
        int balance, amount, after;
    };
    const Case cases[] = {
        {0, 200, 200},   {2147483600, 200, kMax},  // a rewarded ad at the top
        {kMax, 1, kMax}, {kMax - 50, 50, kMax},   {kMax, kMax, kMax},
        {100, -30, 70},  {kMin, -1, kMin},        {-5, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " + " + std::to_string(c.amount));
        EXPECT_EQ(addMoney(c.balance, c.amount), c.after);
    }
}

TEST(Money, SpendingTakesOnlyWhatIsThereAndNeverPaysTheBuyer) {
    struct Case {
        int balance, price;
        bool bought;
        int after;
    };
    const Case cases[] = {
        {3000, 3000, true, 0},  // exactly the price
        {2999, 3000, false, 2999}, {kMax, 1, true, kMax - 1}, {kMax, kMax, true, 0},
        {0, 0, true, 0},           {100, -1, false, 100},  // a negative price from a file
        {kMax, kMin, false, kMax}, {-10, 0, false, -10},   // a damaged, negative balance buys
                                                           // nothing
        {-10, 5, false, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " - " + std::to_string(c.price));
        int balance = c.balance;
        EXPECT_EQ(spendMoney(balance, c.price), c.bought);
        EXPECT_EQ(balance, c.after);
    }
}

}  // namespace
}  // namespace brawler

/*
 * Checks money arithmetic on plain ints at both ends of their range, with one table for adding and
 * one for spending.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/Saturate.h"

namespace brawler {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// The sum is held at the nearer limit: 2147483600 + 200 would be 153 past kMax, so the result is
// kMax. A negative amount is still an ordinary addition, 100 - 30 = 70.
TEST(Money, AddingStopsAtTheLimitsInsteadOfWrapping) {
    struct Case {
        const char* what;
        int balance, amount, after;
    };
    const Case cases[] = {
        {"a reward", 0, 200, 200},
        {"a rewarded ad near the top", 2147483600, 200, kMax},
        {"one more at the top", kMax, 1, kMax},
        {"exactly to the top", kMax - 50, 50, kMax},
        {"the most to the most", kMax, kMax, kMax},
        {"a negative amount", 100, -30, 70},
        {"below the bottom", kMin, -1, kMin},
        {"up from a damaged balance", -5, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(addMoney(c.balance, c.amount), c.after);
    }
}

// A purchase needs a price of zero or more and a balance that covers it, so a balance of -10
// cannot even take something free. A refusal leaves the balance as it was.
TEST(Money, SpendingTakesOnlyWhatIsThereAndNeverPaysTheBuyer) {
    struct Case {
        const char* what;
        int balance, price;
        bool bought;
        int after;
    };
    const Case cases[] = {
        {"exactly the price", 3000, 3000, true, 0},
        {"one short", 2999, 3000, false, 2999},
        {"one from the most", kMax, 1, true, kMax - 1},
        {"the most for the most", kMax, kMax, true, 0},
        {"free with nothing", 0, 0, true, 0},
        {"a negative price from a file", 100, -1, false, 100},
        {"the lowest price", kMax, kMin, false, kMax},
        {"free with a damaged balance", -10, 0, false, -10},
        {"a price with a damaged balance", -10, 5, false, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // spendMoney changes its first argument in place, so it gets a copy of the table's value.
        int balance = c.balance;
        EXPECT_EQ(spendMoney(balance, c.price), c.bought);
        EXPECT_EQ(balance, c.after);
    }
}

}  // namespace
}  // namespace brawler

/*
 * Checks weighted random picks and the JSON codec that reads and writes a weighted list as a
 * component field. The pick tests use seeded generators, so their counts repeat from run to run,
 * and a second generator with the same seed shows when a pick drew nothing. The codec tests cover
 * a round trip, refusal of bad input with the field left as it was, and references inside a list
 * when its object is copied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Register.h"
#include "platform/core/WeightedList.h"
#include "platform/core/WeightedListCodec.h"
#include "support/TestWorld.h"

namespace brawler {

// A component with weighted lists as fields, as a loot table would have them.
struct WeightedListHolder : Component {
    // One list of plain values and one of object references; when an object is copied, the
    // references may have to be pointed at the copy's own children.
    WeightedList<int> counts;
    WeightedList<Ref<SceneObject>> items;
};

BRAWLER_COMPONENT(WeightedListHolder) {
    t.field("counts", &WeightedListHolder::counts);
    t.field("items", &WeightedListHolder::items);
}

namespace {

TEST(WeightedList, PicksFollowTheWeights) {
    WeightedList<char> list;
    list.add('a', 1.0f);
    list.add('b', 2.0f);
    list.add('z', 0.0f);
    list.add('n', -3.0f);  // counts as 0
    list.add('c', 7.0f);
    EXPECT_EQ(list.size(), 5u);
    // 1 + 2 + 0 + 0 + 7 = 10, so the expected shares of a, b and c are 0.1, 0.2 and 0.7.
    EXPECT_DOUBLE_EQ(list.totalWeight(), 10.0);
    EXPECT_EQ(list.entries()[3].weight, 0.0f);

    Random random(42);
    constexpr int kPicks = 10000;
    int a = 0, b = 0, c = 0, other = 0;
    for (int i = 0; i < kPicks; ++i) {
        const std::optional<char> v = list.pick(random);
        ASSERT_TRUE(v.has_value());
        if (*v == 'a')
            ++a;
        else if (*v == 'b')
            ++b;
        else if (*v == 'c')
            ++c;
        else
            ++other;
    }
    EXPECT_EQ(other, 0);  // weight 0 is never picked
    // The count of one outcome over n picks has a standard deviation of sqrt(n * p * (1 - p)). For
    // 'a' with p = 0.1 that is sqrt(10000 * 0.1 * 0.9) = 30, so 910 to 1090 picks pass.
    auto withinThreeSigma = [&](int count, double p) {
        const double sigma = std::sqrt(kPicks * p * (1.0 - p));
        return std::abs(count - kPicks * p) <= 3.0 * sigma;
    };
    EXPECT_TRUE(withinThreeSigma(a, 0.1)) << a;
    EXPECT_TRUE(withinThreeSigma(b, 0.2)) << b;
    EXPECT_TRUE(withinThreeSigma(c, 0.7)) << c;
}

TEST(WeightedList, EmptyOrWeightlessListsGiveNothingAndDrawNothing) {
    WeightedList<int> empty;
    WeightedList<int> zeros;
    zeros.add(1, 0.0f);
    zeros.add(2, -1.0f);
    // A NaN taken into the sum would make the total NaN, and the check for a total of 0 below
    // would fail.
    zeros.add(3, NAN);
    zeros.add(4, INFINITY);  // would swamp every other weight; refused like a negative one
    Random random(7), untouched(7);
    EXPECT_FALSE(empty.pick(random).has_value());
    EXPECT_FALSE(zeros.pick(random).has_value());
    EXPECT_EQ(zeros.totalWeight(), 0.0);
    // The same next value from both generators shows that the two failed picks left the stream
    // where it was.
    EXPECT_EQ(random.next(), untouched.next());
}

TEST(WeightedList, ASingleWeightedEntryIsAlwaysPicked) {
    WeightedList<std::string> list;
    list.add("never", 0.0f);
    list.add("always", 0.25f);
    list.add("never either", 0.0f);
    Random random(3);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(list.pick(random), "always");
}

TEST(WeightedListCodec, ReadsAndWritesEntries) {
    ReadContext ctx;
    std::string err;
    WeightedList<int> list;
    const Json j = Json::parse(R"([{"value": 0, "weight": 5}, {"value": 3, "weight": 2.5}])");
    ASSERT_TRUE(FieldCodec<WeightedList<int>>::read(j, list, ctx, err)) << err;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.entries()[1].value, 3);
    EXPECT_EQ(list.entries()[1].weight, 2.5f);
    // The comparison can be exact: 2.5 has an exact float value, and nlohmann's json treats the
    // integer 5 and the float 5.0 as equal.
    EXPECT_EQ(FieldCodec<WeightedList<int>>::write(list), j);
}

TEST(WeightedListCodec, BadEntriesFailClearlyAndKeepTheField) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each row breaks one rule, and its message starts with the index of the entry at fault where
    // there is one. The 1e300 in the last row is a valid double but too large for the float a
    // weight is kept in.
    const Case cases[] = {
        {R"({"value": 1, "weight": 1})", "expected an array"},
        {R"([{"value": 1, "weight": 1}, 7])", "[1]: expected an object"},
        {R"([{"weight": 1}])", "[0]: missing \"value\""},
        {R"([{"value": 1}])", "[0]: missing \"weight\""},
        {R"([{"value": 1, "weight": 1, "wieght": 2}])", "[0]: unknown key \"wieght\""},
        {R"([{"value": "one", "weight": 1}])", "[0].value: expected an integer"},
        {R"([{"value": 1, "weight": "heavy"}])", "[0].weight: expected a number"},
        {R"([{"value": 1, "weight": -2}])", "[0].weight: expected a non-negative finite number"},
        {R"([{"value": 1, "weight": 1e300}])", "[0].weight: expected a non-negative finite number"},
    };
    for (const Case& c : cases) {
        WeightedList<int> list;
        // The list starts with an entry so that a failed read can be seen to leave it alone. In
        // the second row the first element is valid, so entries must not reach the field before
        // the whole array has been accepted.
        list.add(9, 1.0f);
        ReadContext ctx;
        std::string err;
        EXPECT_FALSE(FieldCodec<WeightedList<int>>::read(Json::parse(c.json), list, ctx, err))
            << c.json;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.json << " gave: " << err;
        ASSERT_EQ(list.size(), 1u) << c.json;
        EXPECT_EQ(list.entries()[0].value, 9);
    }
}

TEST(WeightedListCodec, CopiesPointIntoTheCopyAndKeepOutsideReferences) {
    test::TestWorld w;
    SceneObject& outside = w.scene().createObject("Coin");
    SceneObject& original = w.scene().createObject("Dropper");
    SceneObject& child = w.scene().createObject("Gem", &original);
    auto& holder = original.addComponent<WeightedListHolder>();
    holder.counts.add(2, 4.0f);
    // This object lies outside the copied tree, so the copy must keep pointing at it, while the
    // reference to the child has to move to the copy's own "Gem".
    holder.items.add(Ref<SceneObject>(&outside), 1.0f);
    holder.items.add(Ref<SceneObject>(&child), 3.0f);

    SceneObject& copy = w.scene().instantiate(original);
    auto* copied = copy.getComponent<WeightedListHolder>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->items.size(), 2u);
    EXPECT_EQ(copied->items.entries()[0].value.get(), &outside);
    EXPECT_EQ(copied->items.entries()[1].value.get(), copy.findChild("Gem"));
    EXPECT_EQ(copied->items.entries()[1].weight, 3.0f);
    EXPECT_EQ(copied->counts.entries()[0].value, 2);
}

}  // namespace
}  // namespace brawler

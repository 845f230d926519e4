#pragma once
// A list of values with weights; pick() draws one with probability weight / total weight.
//
//   WeightedList<int> counts;
//   counts.add(0, 5.0f);
//   counts.add(1, 3.0f);
//   if (auto n = counts.pick(world.random())) ...
//
// Weights are never negative: a negative or non-finite weight is stored as 0, and an entry of
// weight 0 is never picked. To use it as a component field, include WeightedListCodec.h in
// the registering .cpp.
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Random.h"

namespace brawler {

template <class T>
class WeightedList {
  public:
    struct Entry {
        T value{};
        float weight = 0.0f;
    };

    void add(T value, float weight) { entries_.push_back({std::move(value), cleanWeight(weight)}); }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }

    double totalWeight() const {
        double sum = 0.0;
        for (const Entry& e : entries_) sum += e.weight;
        return sum;
    }

    // Index of a weighted pick; nothing for an empty list or one whose weights are all 0.
    // Takes one draw from the generator, and none when there is nothing to pick.
    std::optional<std::size_t> pickIndex(Random& random) const {
        const double total = totalWeight();
        if (!(total > 0.0)) return std::nullopt;
        const double r = random.value01() * total;
        double upTo = 0.0;
        std::size_t last = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].weight <= 0.0f) continue;
            upTo += entries_[i].weight;
            last = i;
            if (r < upTo) return i;
        }
        return last;  // r == total (the draw includes 1): the last entry that can be picked
    }

    std::optional<T> pick(Random& random) const {
        const std::optional<std::size_t> i = pickIndex(random);
        if (!i) return std::nullopt;
        return entries_[*i].value;
    }

    static float cleanWeight(float w) { return std::isfinite(w) && w > 0.0f ? w : 0.0f; }

  private:
    std::vector<Entry> entries_;
};

}  // namespace brawler

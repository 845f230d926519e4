/*
 * Hands out slots for handles, reusing freed ones through a list whose last entry goes first.
 */
#include "platform/core/Handle.h"

namespace brawler {

SlotTable& SlotTable::global() {
    static SlotTable table;
    return table;
}

std::uint32_t SlotTable::acquire(Handled* p) {
    if (!free_.empty()) {
        const std::uint32_t i = free_.back();
        free_.pop_back();
        slots_[i].ptr = p;
        return i;
    }
    slots_.push_back({p, 1});
    return static_cast<std::uint32_t>(slots_.size() - 1);
}

void SlotTable::release(std::uint32_t index) {
    Slot& s = slots_[index];
    s.ptr = nullptr;
    // A Ref holding slot 5, generation 1 stops matching once this makes it 2, even after the slot
    // is reused.
    ++s.generation;
    if (s.generation == 0) s.generation = 1;  // 0 marks an empty Ref
    free_.push_back(index);
}

}  // namespace brawler

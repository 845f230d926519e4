#pragma once
// Generational handles. Anything kept beyond one call is a Ref<T>: a slot index and a
// generation in one process-wide slot table. Removing an object bumps its slot's
// generation, so every Ref to it reads null from then on, even after the world that owned it
// has been torn down.
#include <cstdint>
#include <type_traits>
#include <vector>

namespace brawler {

class Handled;

class SlotTable {
  public:
    static SlotTable& global();
    std::uint32_t acquire(Handled* p);
    void release(std::uint32_t index);
    Handled* get(std::uint32_t index, std::uint32_t generation) const {
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.ptr : nullptr;
    }
    std::uint32_t generation(std::uint32_t index) const { return slots_[index].generation; }
    std::size_t liveCount() const { return slots_.size() - free_.size(); }

  private:
    struct Slot {
        Handled* ptr = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

// Base of everything a Ref can point at (scene objects and components).
class Handled {
  public:
    Handled() : slot_(SlotTable::global().acquire(this)) {}
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled() { releaseHandle(); }
    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return SlotTable::global().generation(slot_); }
    // Makes every Ref to this read null now (removal does this before the memory goes).
    void releaseHandle() {
        if (slot_ != kNoSlot) {
            SlotTable::global().release(slot_);
            slot_ = kNoSlot;
        }
    }
    bool handleReleased() const { return slot_ == kNoSlot; }

  private:
    static constexpr std::uint32_t kNoSlot = 0xffffffffu;
    std::uint32_t slot_;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit from a live pointer is the common case
        if (p && !p->handleReleased()) {
            index_ = p->slot();
            gen_ = p->generation();
        }
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const {
        if (gen_ == 0) return nullptr;
        return static_cast<T*>(SlotTable::global().get(index_, gen_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { index_ = 0, gen_ = 0; }

  private:
    std::uint32_t index_ = 0;
    std::uint32_t gen_ = 0;
};

}  // namespace brawler

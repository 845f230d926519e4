/*
 * Collects instances during the frame, then orders them and cuts them into batches of equal state.
 * add() packs that state into a 64-bit key beside an index into added_; build() sorts these small
 * items and copies each instance once, into its final place.
 */
#include "platform/render/DrawList.h"

#include <algorithm>

namespace brawler {

void DrawList::clear() {
    added_.clear();
    items_.clear();
    sorted_.clear();
    batches_.clear();
    transparent_.clear();
}

void DrawList::add(Primitive mesh, std::uint32_t texture, const Kind& kind,
                   const MeshInstance& inst, float depth) {
    const auto index = static_cast<std::uint32_t>(added_.size());
    added_.push_back(inst);
    // Kept by index because the key has no bit for transparency.
    transparent_.push_back(kind.transparent);
    items_.push_back({keyOf(mesh, texture, kind), depth, index});
}

void DrawList::build() {
    std::vector<Item> opaque, clear;
    opaque.reserve(items_.size());
    for (const Item& it : items_) (transparent_[it.index] ? clear : opaque).push_back(it);
    // Stable, so instances of one batch keep the scene's order (a steady picture).
    std::stable_sort(opaque.begin(), opaque.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });
    // Blending needs the far ones drawn first, so here depth decides and equal keys merge only
    // when they end up adjacent.
    std::stable_sort(clear.begin(), clear.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });

    sorted_.clear();
    batches_.clear();
    sorted_.reserve(items_.size());
    auto emit = [this](const std::vector<Item>& list, bool transparent) {
        for (const Item& it : list) {
            // Unpacks what keyOf() packed, so the shifts must match: mesh 2, detail 1, texture 7
            // is 0x020100000007.
            const bool fades = (it.key >> 49) & 1U;
            const bool marked = (it.key >> 48) & 1U;
            const auto mesh = static_cast<Primitive>((it.key >> 40) & 0xffU);
            const auto detail = static_cast<std::uint8_t>((it.key >> 32) & 0xffU);
            const auto texture = static_cast<std::uint32_t>(it.key & 0xffffffffU);
            DrawBatch* last = batches_.empty() ? nullptr : &batches_.back();
            // Keys A, A, B give two batches: first 0 with count 2, then first 2 with count 1.
            if (!last || last->mesh != mesh || last->detail != detail || last->texture != texture ||
                last->transparent != transparent || last->marked != marked || last->fades != fades)
                batches_.push_back({mesh, detail, texture, transparent, marked, fades,
                                    static_cast<std::uint32_t>(sorted_.size()), 0});
            ++batches_.back().count;
            sorted_.push_back(added_[it.index]);
        }
    };
    emit(opaque, false);
    emit(clear, true);
}

}  // namespace brawler

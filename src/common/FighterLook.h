#pragma once
// What a player fighter's networked creation carries about its looks, so every member dresses
// each fighter as its owner chose: the creation data's first value is the owner's worn skin id.
// Members are told apart by a colour of their own, by member number.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/net/StateStream.h"

namespace brawler::look {

inline Json creationData(int skinId) {
    return Json::array({skinId});
}

// The skin id a fighter's creation carried, if it carried one.
inline std::optional<int> skinOf(const Json& creation) {
    if (!creation.is_array() || creation.empty() || !creation[0].is_number_integer())
        return std::nullopt;
    const std::int64_t id = creation[0].get<std::int64_t>();
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(id);
}

// The plate colour of member n (1 is the room's first member); the list repeats past four.
inline Vec4 memberColour(int member) {
    static constexpr float kColours[4][3] = {
        {0.10f, 0.35f, 0.85f}, {0.85f, 0.20f, 0.15f}, {0.15f, 0.65f, 0.25f}, {0.85f, 0.60f, 0.05f}};
    const auto& c = kColours[static_cast<unsigned>(member > 0 ? member - 1 : 0) % 4];
    return {c[0], c[1], c[2], 0.85f};
}

// The name on a fighter's plate: the owner's nickname, else "Player N".
inline std::string plateName(const std::string& nickname, int member) {
    return nickname.empty() ? "Player " + std::to_string(member) : nickname;
}

}  // namespace brawler::look

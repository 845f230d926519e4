#pragma once
// The profile store's keys that the game reads and writes.
#include <array>
#include <string>

namespace brawler::profile {

inline constexpr const char* kMoney = "Uang";
inline constexpr const char* kSquadCount = "squadcount";
inline constexpr const char* kNickname = "nickname";
inline constexpr const char* kSelectedSkin = "selectedSkinIndex";
inline constexpr const char* kComboCount = "ComboCount";
inline constexpr const char* kSkinBoughtPrefix = "ItemMaterial_";

inline std::string skinBoughtKey(int skinId) {
    return kSkinBoughtPrefix + std::to_string(skinId);
}

// Integer keys with a fixed name, shown in profile dumps even when absent.
inline constexpr std::array<const char*, 4> kFixedIntKeys = {kMoney, kSquadCount, kSelectedSkin,
                                                             kComboCount};

}  // namespace brawler::profile

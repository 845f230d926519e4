/*
 * Keeps a process-wide table from top-level scene keys to their handlers; SceneLoader uses it
 * first to check a file's keys and later to apply their values.
 */
#include "platform/data/SceneSections.h"

#include <map>

namespace brawler {

namespace {
// Made on first use, so sections can be registered during static initialisation.
std::map<std::string, SceneSection, std::less<>>& sections() {
    static std::map<std::string, SceneSection, std::less<>> s;
    return s;
}
}  // namespace

void registerSceneSection(const std::string& key, SceneSection section) {
    sections()[key] = std::move(section);
}

const SceneSection* findSceneSection(std::string_view key) {
    auto it = sections().find(key);
    return it == sections().end() ? nullptr : &it->second;
}

}  // namespace brawler

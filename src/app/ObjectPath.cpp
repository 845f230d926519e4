/*
 * Resolves a script's object name. Plain names go straight to the scene's own search; anything
 * with a slash or bracket is split into steps and followed down from the roots, depth first.
 */
#include "app/ObjectPath.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace brawler {

namespace {

struct Step {
    std::string_view name;
    int index = -1;  // -1: any sibling of that name
};

// "Name" or "Name[3]"; false for a broken bracket.
bool parseStep(std::string_view s, Step& out) {
    out = {s, -1};
    // Without a closing bracket the whole text is the name, and only an empty step fails.
    if (s.empty() || s.back() != ']') return !s.empty();
    const auto open = s.rfind('[');
    if (open == std::string_view::npos || open == 0) return false;
    int n = -1;
    const char* first = s.data() + open + 1;
    const char* last = s.data() + s.size() - 1;
    auto [p, ec] = std::from_chars(first, last, n);
    // Rejects "Row[]", "Row[2x]" and "Row[-1]"; "Row[2]" becomes name "Row" with index 2.
    if (ec != std::errc() || p != last || n < 0) return false;
    out = {s.substr(0, open), n};
    return true;
}

SceneObject* walk(const std::vector<SceneObject*>& level, const std::vector<Step>& steps,
                  std::size_t at, const Scene& scene) {
    const Step& step = steps[at];
    int seen = 0;
    for (SceneObject* o : level) {
        if (o->name() != step.name || !scene.listed(*o)) continue;
        if (step.index >= 0 && seen++ != step.index) continue;
        if (at + 1 == steps.size()) {
            if (o->activeInHierarchy()) return o;
        } else if (SceneObject* found = walk(o->children(), steps, at + 1, scene)) {
            return found;
        }
        // An indexed step is final: if the chosen sibling leads nowhere, no other is tried. Steps
        // without an index go on to the next namesake.
        if (step.index >= 0) return nullptr;
    }
    return nullptr;
}

}  // namespace

SceneObject* findByScriptPath(const Scene& scene, std::string_view nameOrPath) {
    if (nameOrPath.find_first_of("/[") == std::string_view::npos) return scene.find(nameOrPath);
    std::vector<Step> steps;
    std::size_t from = 0;
    // The <= lets a trailing slash produce an empty last step, which parseStep() refuses.
    while (from <= nameOrPath.size()) {
        const auto slash = nameOrPath.find('/', from);
        const auto end = slash == std::string_view::npos ? nameOrPath.size() : slash;
        Step s;
        if (!parseStep(nameOrPath.substr(from, end - from), s)) return nullptr;
        steps.push_back(s);
        if (slash == std::string_view::npos) break;
        from = slash + 1;
    }
    return walk(scene.roots(), steps, 0, scene);
}

}  // namespace brawler

/*
 * Animates the object's children as a ring of dots by recolouring their Image components.
 * StartAnime and StopAnime set running and switch the dots; while running, onUpdate advances
 * clock_ and paint works out the leading dot from it.
 */
#include "online/LoadingIndicator.h"

#include <cmath>

#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"

namespace brawler {

void LoadingIndicator::onStart() {
    // Takes the current value of running, so an animation already switched on before onStart stays
    // visible.
    for (SceneObject* dot : object().children()) dot->setActive(running);
    paint();
}

void LoadingIndicator::StartAnime() {
    running = true;
    for (SceneObject* dot : object().children()) dot->setActive(true);
    paint();
}

void LoadingIndicator::StopAnime() {
    running = false;
    for (SceneObject* dot : object().children()) dot->setActive(false);
}

void LoadingIndicator::onUpdate() {
    if (!running) return;
    clock_ += deltaTime();
    paint();
}

// The bright dot leads and the two behind it fade out, so the ring reads as turning.
void LoadingIndicator::paint() {
    const auto& dots = object().children();
    if (dots.empty()) return;
    const int n = static_cast<int>(dots.size());
    // The lower bound of 0.01 prevents division by zero. With stepSeconds 0.1, clock_ 0.75 and 5
    // dots, step 7 gives lead 2.
    const int lead = static_cast<int>(std::floor(clock_ / std::max(0.01f, stepSeconds))) % n;
    for (int i = 0; i < n; ++i) {
        auto* img = dots[static_cast<std::size_t>(i)]->getComponent<Image>();
        if (!img) continue;
        // Adding n keeps the remainder from going negative: with 8 dots and lead 1, dot 7 is 2
        // behind and gets 0.25.
        const int behind = (lead - i + n) % n;
        const float k = behind == 0 ? 1.0f : behind == 1 ? 0.55f : behind == 2 ? 0.25f : 0.0f;
        img->color = dim + (bright - dim) * k;
    }
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(LoadingIndicator) {
    t.field("stepSeconds", &LoadingIndicator::stepSeconds);
    t.field("dim", &LoadingIndicator::dim);
    t.field("bright", &LoadingIndicator::bright);
    t.field("running", &LoadingIndicator::running);
    t.op("StartAnime", &LoadingIndicator::StartAnime);
    t.op("StopAnime", &LoadingIndicator::StopAnime);
}

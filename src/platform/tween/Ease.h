#pragma once
// Easing curves for tweens: progress in, eased progress out.

namespace brawler {

enum class Ease {
    Linear,
    OutQuad,  // the tween default: fast start, gentle stop
    OutBack,  // overshoots past the end (by about 10 %) and settles back
};

// Eased progress for t in [0, 1]; t outside that range is clamped first. Every curve gives
// exactly 0 at t = 0 and exactly 1 at t = 1; OutBack goes above 1 in between.
float ease(Ease curve, float t);

}  // namespace brawler

#include "platform/tween/Ease.h"

namespace brawler {

namespace {

// Penner's out-back with the usual overshoot constant.
constexpr float kBackOvershoot = 1.70158f;

float outBack(float t) {
    const float u = t - 1.0f;
    return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
}

float outQuad(float t) {
    return t * (2.0f - t);
}

}  // namespace

float ease(Ease curve, float t) {
    if (!(t > 0.0f)) t = 0.0f;  // also catches NaN
    if (t > 1.0f) t = 1.0f;
    switch (curve) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return outQuad(t);
        case Ease::OutBack:
            return outBack(t);
    }
    return t;  // a value outside the enumeration eases linearly
}

}  // namespace brawler

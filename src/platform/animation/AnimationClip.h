#pragma once
// An animation clip: keyframed local placement and active flags of an object and its
// descendants. Referenced as "clip:NAME", read from assets/clips/NAME.json:
//
//   {"length": 0.6, "loop": false,
//    "tracks": [
//      {"path": "",                       // the animated object itself
//       "position": [{"t": 0, "v": [0, 0, 0]}, {"t": 0.2, "v": [0, 0, -0.4]}]},
//      {"path": "Arm/Fist",               // names below the animated object, joined by "/"
//       "rotation": [{"t": 0, "euler": [0, 0, 0]}, {"t": 0.2, "v": [0, 0, 0.7071, 0.7071]}],
//       "scale": [{"t": 0, "v": [1, 1, 1]}]},
//      {"path": "Arm/Fist/Hitbox",
//       "active": [{"t": 0, "v": false}, {"t": 0.15, "v": true}, {"t": 0.35, "v": false}]}]}
//
// - "length" (seconds, > 0) defaults to the last key's time; "loop" defaults to false.
// - A track animates only the curves it has; every other property of the object is left alone.
// - Positions and scales blend linearly, rotations by the shortest arc (slerp). A rotation key
//   is a quaternion "v": [x, y, z, w] or "euler": [x, y, z] in degrees (the game's convention);
//   Euler keys become rotations when the file is read, so keys 180 degrees or more apart need
//   a key in between to say which way to turn.
// - "active" steps: the value of the last key at or before the time.
// - Before the first key a curve holds the first value, after the last key the last value.
// - Key times are seconds within 0..length, in order; equal times make a jump.
// - The animated object cannot switch itself off ("active" on the "" track): it would stop
//   its own animation for good.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/AssetRef.h"

namespace brawler {

class SceneObject;

template <class T>
struct KeyCurve {
    std::vector<float> times;
    std::vector<T> values;
    bool empty() const { return times.empty(); }
};

// The arc from one rotation key to the next, worked out once so sampling needs no acos:
// `to` is the next key on the same side as this one (the short way round).
struct RotationSpan {
    Quat to;
    float angle = 0.0f;
    float invSin = 0.0f;  // 0 when the keys are too close for an arc: blend straight
};

struct ClipTrack {
    std::string path;  // "" = the animated object
    KeyCurve<Vec3> position;
    KeyCurve<Quat> rotation;
    std::vector<RotationSpan> rotationSpans;  // one per pair of rotation keys
    KeyCurve<Vec3> scale;
    KeyCurve<std::uint8_t> active;
};

class AnimationClip {
  public:
    std::string name;
    float length = 0.0f;
    bool loop = false;
    std::vector<ClipTrack> tracks;

    // Time within the clip for a play time in seconds: wraps when looping, else held at
    // the ends.
    float localTime(double playTime, bool looping) const;
    // Writes track i at local time t onto target.
    // keyedActive, when given, remembers the active value last written (-1: none yet) and the
    // flag is then written only when the keyed value changes.
    void applyTrack(std::size_t i, float t, SceneObject& target,
                    std::int8_t* keyedActive = nullptr) const;
    // Works out the rotation spans; call after changing rotation keys.
    void prepare();

    // Null with err "<file>: <json path>: <what>" on a bad file.
    static std::shared_ptr<AnimationClip> fromJson(const Json& doc, std::string name,
                                                   const std::string& file, std::string& err);
    static std::shared_ptr<AnimationClip> load(const std::string& path, std::string name,
                                               std::string& err);
};

template <>
struct AssetTraits<AnimationClip> {
    static constexpr const char* kKind = "clip";
};

}  // namespace brawler

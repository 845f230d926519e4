/*
 * Reads animation clips from JSON and applies them to scene objects. ClipReader checks the
 * document and fills one track per object path, each with separate key curves for position,
 * rotation, scale and active state. prepare then works out the data for blending between
 * neighbouring rotation keys, which has to happen before sampling. During play, localTime maps
 * play time into the clip and applyTrack samples one track at that time and writes it to its
 * target. Reading stops at the first error, which is returned as text with the place in the
 * document.
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/animation/AssetFileReader.h"
#include "platform/core/SceneObject.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"

namespace brawler {

namespace {

// Index of the first key after t (0 = before every key, size = at or after the last).
template <class T>
std::size_t keyAfter(const KeyCurve<T>& c, float t) {
    // upper_bound finds the first time strictly greater than t, so of several keys at the same
    // time the last one wins. With times 0, 1, 1, 2 and t = 1 the result is 3, and the value jumps
    // at 1 without blending.
    return static_cast<std::size_t>(std::upper_bound(c.times.begin(), c.times.end(), t) -
                                    c.times.begin());
}

// The two keys around t and the blend between them; a == b outside the keyed range.
template <class T>
float span(const KeyCurve<T>& c, float t, std::size_t& a, std::size_t& b) {
    // The curve must have at least one key, since callers read values[a] straight away. With times
    // 0 and 2, t = 0.5 gives a = 0, b = 1 and a blend of 0.25; t = 3 gives a = b = 1, which holds
    // the last key.
    const std::size_t n = c.times.size();
    b = keyAfter(c, t);
    if (b == 0) return a = 0, 0.0f;
    if (b == n) return a = b = n - 1, 0.0f;
    a = b - 1;
    return (t - c.times[a]) / (c.times[b] - c.times[a]);  // times[b] > times[a] by upper_bound
}

Vec3 sampleLinear(const KeyCurve<Vec3>& c, float t) {
    std::size_t a, b;
    const float f = span(c, t, a, b);
    return a == b ? c.values[a] : glm::mix(c.values[a], c.values[b], f);
}

// Spherical interpolation with the angle and sine taken from the prepared spans, so only two sines
// are computed per sample. spans needs one entry for each neighbouring pair of keys; inside the
// keyed range a is never the last key, so spans[a] exists.
Quat sampleRotation(const KeyCurve<Quat>& c, const std::vector<RotationSpan>& spans, float t) {
    std::size_t a, b;
    const float f = span(c, t, a, b);
    if (a == b) return c.values[a];
    const RotationSpan& s = spans[a];
    // A zero invSin marks keys too close for the sine formula; a normalized straight blend is used
    // instead.
    if (s.invSin == 0.0f) return glm::normalize(glm::lerp(c.values[a], s.to, f));
    // Blends towards s.to and not the next key's own value, because makeSpan may have flipped its
    // sign. For a span angle of 45 degrees at f = 0.5, both weights are sin(22.5) / sin(45), about
    // 0.541.
    return (std::sin((1.0f - f) * s.angle) * s.invSin) * c.values[a] +
           (std::sin(f * s.angle) * s.invSin) * s.to;
}

RotationSpan makeSpan(Quat from, Quat to) {
    float d = glm::dot(from, to);
    // q and -q are the same rotation; flipping the target when the dot product is negative makes
    // the blend take the shorter way round.
    if (d < 0.0f) to = -to, d = -d;
    RotationSpan s{to, 0.0f, 0.0f};
    // Near 1 the angle goes to zero and 1 / sin would blow up, and rounding could push d above 1,
    // where acos is undefined. Such spans keep invSin at 0.
    if (d < 0.9995f) {
        s.angle = std::acos(d);
        s.invSin = 1.0f / std::sin(s.angle);
    }
    return s;
}

bool sampleStep(const KeyCurve<std::uint8_t>& c, float t) {
    const std::size_t b = keyAfter(c, t);
    // No blending: the last key at or before t holds, and before the first key that key's value
    // applies. The curve must not be empty.
    return c.values[b == 0 ? 0 : b - 1] != 0;
}

std::string seconds(float s) {
    char buf[32];
    // %g drops trailing zeros, so an error message says 1.5 and not 1.500000.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(s));
    return buf;
}

// Use one reader for one document: limit_ and lastKey_ build up while reading and are not reset. A
// failed step returns false or null and leaves its message in r_.
class ClipReader {
  public:
    explicit ClipReader(const std::string& file) : r_(file) {}

    std::shared_ptr<AnimationClip> read(const Json& doc, std::string name) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = std::move(name);
        if (!r_.object(doc, "$", {"length", "loop", "tracks"})) return nullptr;
        if (doc.contains("length")) {
            if (!r_.number(doc["length"], "$.length", clip->length)) return nullptr;
            if (clip->length <= 0.0f)
                return r_.fail("$.length", "expected a length in seconds above 0"), nullptr;
            // Set before the tracks are read, because key checks each time against it.
            limit_ = clip->length;
        }
        if (doc.contains("loop") && !r_.boolean(doc["loop"], "$.loop", clip->loop)) return nullptr;
        if (!r_.require(doc, "tracks", "$") || !r_.array(doc["tracks"], "$.tracks", true))
            return nullptr;
        const Json& tracks = doc["tracks"];
        std::set<std::string> paths;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const std::string at = AssetFileReader::at("$.tracks", i);
            ClipTrack t;
            if (!track(tracks[i], at, t)) return nullptr;
            // Two tracks for one path would overwrite each other's values on the same object, so a
            // repeated path is an error.
            if (!paths.insert(t.path).second)
                return r_.fail(at + ".path", "a second track for \"" + t.path + "\""), nullptr;
            clip->tracks.push_back(std::move(t));
        }
        // Without a stated length the clip ends at its latest key over the whole document: tracks
        // ending at 0.8 and 1.2 give 1.2. If every key is at 0 the length is 0, which localTime
        // handles.
        if (!doc.contains("length")) clip->length = lastKey_;
        return clip;
    }

    const std::string& error() const { return r_.error(); }

  private:
    bool track(const Json& j, const std::string& at, ClipTrack& t) {
        if (!r_.object(j, at, {"path", "position", "rotation", "scale", "active"})) return false;
        if (!r_.require(j, "path", at) || !r_.string(j["path"], at + ".path", t.path, true))
            return false;
        if (j.contains("position") && !vectors(j["position"], at + ".position", t.position))
            return false;
        if (j.contains("rotation") && !rotations(j["rotation"], at + ".rotation", t.rotation))
            return false;
        if (j.contains("scale") && !vectors(j["scale"], at + ".scale", t.scale)) return false;
        if (j.contains("active")) {
            // An empty path means the animated object itself, for which an active curve is
            // refused.
            if (t.path.empty())
                return r_.fail(at + ".active",
                               "the animated object cannot switch itself off; animate a child");
            if (!flags(j["active"], at + ".active", t.active)) return false;
        }
        // Looks at the keys actually read and not at which fields are present, so a track that
        // would change nothing is rejected.
        if (t.position.empty() && t.rotation.empty() && t.scale.empty() && t.active.empty())
            return r_.fail(
                at, "expected at least one of \"position\", \"rotation\", \"scale\", \"active\"");
        return true;
    }

    // Checks one key's object and its time; keys must not go back in time.
    bool key(const Json& k, const std::string& at, std::initializer_list<std::string_view> fields,
             float prev, float& t) {
        if (!r_.object(k, at, fields) || !r_.require(k, "t", at) ||
            !r_.number(k["t"], at + ".t", t))
            return false;
        if (t < 0.0f || t > limit_)
            return r_.fail(at + ".t",
                           limit_ < std::numeric_limits<float>::max()
                               ? "expected a time within 0.." + seconds(limit_) + " (the length)"
                               : "expected a time of 0 or more");
        // Equal times are allowed and make a sudden jump; only going backwards is an error, since
        // keyAfter's binary search needs sorted times.
        if (t < prev) return r_.fail(at + ".t", "keys must be in time order");
        lastKey_ = std::max(lastKey_, t);
        return true;
    }

    // Shared loop for the curve types: key checks the object and its time, readValue fills in the
    // value. Times and values are pushed together, so both lists stay the same length. After an
    // error the curve is left partly filled, and the whole clip is dropped.
    template <class T, class ReadValue>
    bool curve(const Json& j, const std::string& at, std::initializer_list<std::string_view> fields,
               KeyCurve<T>& c, ReadValue readValue) {
        if (!r_.array(j, at, false)) return false;
        float prev = 0.0f;
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string kat = AssetFileReader::at(at, i);
            float t = 0.0f;
            T v{};
            if (!key(j[i], kat, fields, prev, t) || !readValue(j[i], kat, v)) return false;
            c.times.push_back(t);
            c.values.push_back(v);
            prev = t;
        }
        return true;
    }

    bool vectors(const Json& j, const std::string& at, KeyCurve<Vec3>& c) {
        return curve(j, at, {"t", "v"}, c, [this](const Json& k, const std::string& kat, Vec3& v) {
            return r_.require(k, "v", kat) && r_.floats(k["v"], kat + ".v", &v[0], 3);
        });
    }

    bool rotations(const Json& j, const std::string& at, KeyCurve<Quat>& c) {
        return curve(
            j, at, {"t", "v", "euler"}, c,
            [this](const Json& k, const std::string& kat, Quat& q) { return rotation(k, kat, q); });
    }

    bool rotation(const Json& k, const std::string& at, Quat& q) {
        // The two tests are equal when both forms are given or neither is, so one comparison
        // refuses both cases.
        if (k.contains("v") == k.contains("euler"))
            return r_.fail(at, "expected either \"v\": [x, y, z, w] or \"euler\": [x, y, z]");
        if (k.contains("euler")) {
            Vec3 e;
            if (!r_.floats(k["euler"], at + ".euler", &e[0], 3)) return false;
            q = quatFromEuler(e);
            return true;
        }
        float f[4];
        if (!r_.floats(k["v"], at + ".v", f, 4)) return false;
        // The file lists x, y, z, w, while the constructor takes w first.
        const Quat raw(f[3], f[0], f[1], f[2]);
        if (glm::length(raw) < 1e-6f)
            return r_.fail(at + ".v", "expected a rotation quaternion, got zero");
        // Unit length matters later: makeSpan treats the dot product of two keys as the cosine of
        // the angle between them.
        q = glm::normalize(raw);
        return true;
    }

    bool flags(const Json& j, const std::string& at, KeyCurve<std::uint8_t>& c) {
        return curve(j, at, {"t", "v"}, c,
                     [this](const Json& k, const std::string& kat, std::uint8_t& v) {
                         bool b = false;
                         if (!r_.require(k, "v", kat) || !r_.boolean(k["v"], kat + ".v", b))
                             return false;
                         v = b ? 1 : 0;
                         return true;
                     });
    }

    AssetFileReader r_;
    float limit_ = std::numeric_limits<float>::max();
    float lastKey_ = 0.0f;
};

// The initializer runs at program start and registers the clip loader; the constant exists only to
// trigger it. A clip is named after its file without the extension, so walk.json becomes walk.
const bool kRegistered = [] {
    registerAssetKind("clip", AssetKind{"clips", ".json",
                                        [](World&, const std::string& path, std::string& err) {
                                            const std::string name =
                                                std::filesystem::path(path).stem().string();
                                            return std::shared_ptr<const void>(
                                                AnimationClip::load(path, name, err));
                                        },
                                        nullptr});
    return true;
}();

}  // namespace

float AnimationClip::localTime(double playTime, bool looping) const {
    if (length <= 0.0f) return 0.0f;
    const double len = length;
    if (looping) {
        // fmod keeps the sign of the play time, so negative times are shifted up by one length.
        // For a clip of 2 seconds, 5 gives 1 and -0.5 gives 1.5, while exactly 2 wraps to 0.
        // Without looping, 5 stays at 2.
        double m = std::fmod(playTime, len);
        if (m < 0.0) m += len;
        return static_cast<float>(m);
    }
    return static_cast<float>(std::clamp(playTime, 0.0, len));
}

// Channels without keys are left alone, so other code may drive them. keyedActive is the caller's
// memory of the last keyed state, 0 or 1, and is updated here; starting it at any other value
// makes the first call write the state. With null, every call writes it.
void AnimationClip::applyTrack(std::size_t i, float t, SceneObject& target,
                               std::int8_t* keyedActive) const {
    const ClipTrack& tr = tracks[i];
    Transform& x = target.transform();
    if (!tr.position.empty()) x.setLocalPosition(sampleLinear(tr.position, t));
    if (!tr.rotation.empty()) x.setLocalRotation(sampleRotation(tr.rotation, tr.rotationSpans, t));
    if (!tr.scale.empty()) x.setLocalScale(sampleLinear(tr.scale, t));
    if (tr.active.empty()) return;
    const bool on = sampleStep(tr.active, t);
    if (keyedActive) {
        // Only a change of the keyed value is written, so game code may switch the object
        // (a hitbox switched off by what it hit) without the clip switching it straight back.
        if (*keyedActive == static_cast<std::int8_t>(on)) return;
        *keyedActive = static_cast<std::int8_t>(on);
    }
    target.setActive(on);
}

// Builds one span for each neighbouring pair of rotation keys, so four keys give three spans and
// spans[i] leads from key i to key i + 1. It must run again if the rotation keys change; clearing
// first makes that possible.
void AnimationClip::prepare() {
    for (ClipTrack& tr : tracks) {
        tr.rotationSpans.clear();
        const auto& q = tr.rotation.values;
        for (std::size_t i = 0; i + 1 < q.size(); ++i)
            tr.rotationSpans.push_back(makeSpan(q[i], q[i + 1]));
    }
}

// Returns null and sets err on failure; err is left untouched on success. Only a clip that was
// read completely is prepared.
std::shared_ptr<AnimationClip> AnimationClip::fromJson(const Json& doc, std::string name,
                                                       const std::string& file, std::string& err) {
    ClipReader reader(file);
    auto clip = reader.read(doc, std::move(name));
    if (!clip)
        err = reader.error();
    else
        clip->prepare();
    return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::load(const std::string& path, std::string name,
                                                   std::string& err) {
    Json doc;
    // A file that cannot be parsed ends here, with err filled by the parser.
    if (!SceneLoader::parseFile(path, doc, err)) return nullptr;
    return fromJson(doc, std::move(name), path, err);
}

}  // namespace brawler

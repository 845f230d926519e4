/*
 * Turns a scene into the per-frame lists in FramePrep, with no GL calls of its own. The view comes
 * first, since culling, mesh detail, near fading and the world interface are all derived from it.
 * Each enabled mesh renderer then feeds the shadow sources, and those that pass the frustum test
 * go on to the mesh and silhouette lists. Blobs wait until that loop has ended, because they need
 * every caster and every piece of ground. The caller's FramePrep is cleared and refilled, so it
 * can be reused from frame to frame.
 */
#include "platform/render/ScenePrep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace brawler {

namespace {

// Starts inside out (min above max), so the first add() simply takes over the other box's bounds.
struct Box3 {
    Vec3 min{1e30f}, max{-1e30f};
    void add(const Box3& b) { min = glm::min(min, b.min), max = glm::max(max, b.max); }
    bool empty() const { return min.x > max.x; }
};

// Local half extents of each primitive (they are all centred).
Vec3 halfExtents(Primitive p) {
    switch (p) {
        case Primitive::Capsule:
        case Primitive::Cylinder:
            return {0.5f, 1.0f, 0.5f};
        case Primitive::Plane:
            return {5.0f, 0.0f, 5.0f};
        case Primitive::Quad:
            return {0.5f, 0.5f, 0.0f};
        default:
            return {0.5f, 0.5f, 0.5f};
    }
}

// The matrix columns are the box's axes in world space; summing their absolute values times the
// half extents gives the tightest axis-aligned box around the rotated one. A unit box turned 45
// degrees about Y grows from 0.5 to about 0.707 in x and z.
Box3 worldBounds(const Mat4& m, Vec3 half) {
    const Vec3 c(m[3]);
    Vec3 e{0.0f};
    for (int i = 0; i < 3; ++i) e += glm::abs(Vec3(m[i])) * half[i];
    return {c - e, c + e};
}

// Frustum planes (inward normals) from a view-projection matrix.
std::array<Vec4, 6> frustumPlanes(const Mat4& vp) {
    // GLM stores columns, so transposing makes t[i] row i. A point is inside when -w <= x <= w in
    // clip space, which is row 3 plus or minus row 0 giving at least zero; y and z work alike.
    const Mat4 t = glm::transpose(vp);
    std::array<Vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                             t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Unit normals make the plane equation a distance in world units, which sphereVisible()
    // compares with a radius.
    for (Vec4& v : p) v /= glm::length(Vec3(v));
    return p;
}

// Errs towards visible: a sphere outside the frustum near an edge or corner may still pass, but
// one that touches the frustum is not rejected.
bool sphereVisible(const std::array<Vec4, 6>& planes, Vec3 c, float r) {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

// Projected radius (pixels) from which the fine mesh is used.
constexpr float kFineMeshPixels = 28.0f;

bool isFighter(const SceneObject& o) {
    return o.compareTag("Player") || o.compareTag("Musuh");
}

// The search starts at the object itself and stops at the nearest tagged ancestor, so all parts
// below one fighter share one key in ShadowSources.
const SceneObject* fighterRoot(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (isFighter(*p)) return p;
    return nullptr;
}

}  // namespace

SceneView sceneView(const Scene& scene, Vec2 viewport) {
    SceneView v;
    v.viewport = viewport;
    // A viewport without height gets a square aspect instead of a division by zero.
    const float aspect = viewport.y > 0.0f ? viewport.x / viewport.y : 1.0f;
    if (const Camera* cam = Camera::main(scene)) {
        v.view = cam->view();
        v.projection = cam->projection(aspect);
        v.cameraPosition = cam->transform().position();
        v.clearColor = cam->clearColor;
        v.nearClip = cam->nearClip;
        v.nearFade = cam->nearFade;
        v.farClip = cam->farClip;
    } else {
        v.cameraPosition = {0.0f, 6.0f, 12.0f};
        v.view = glm::lookAt(v.cameraPosition, Vec3(0.0f), kWorldUp);
        v.projection = glm::perspective(glm::radians(60.0f), aspect, 0.1f, 500.0f);
    }
    v.viewProjection = v.projection * v.view;
    // The columns of the inverted view matrix are the camera's axes in world space.
    const Mat4 inv = glm::inverse(v.view);
    v.cameraRight = glm::normalize(Vec3(inv[0]));
    v.cameraUp = glm::normalize(Vec3(inv[1]));
    return v;
}

void ScenePrep::prepare(const Scene& scene, Vec2 viewport, double time, FramePrep& out) {
    // Must run before the interface is painted: it fills out.view, which the UiCamera below reads.
    // It leaves out.ui alone, hence the separate clear.
    prepareScene(scene, viewport, time, out);
    out.ui.clear();
    UiCamera uc;
    uc.viewProjection = out.view.viewProjection;
    // projection[1][1] is 1 / tan(fov / 2), so this is the size in pixels of one unit at depth 1:
    // about 624 for 60 degrees and a height of 720.
    uc.focalPixels = out.view.projection[1][1] * viewport.y * 0.5f;
    painter_.paintWorld(scene, uc, viewport, time, out.ui);
    painter_.paintScreen(scene, viewport, time, out.ui);
}

namespace {

// Shadow casters (a fighter's parts together, or a caster on its own) and the ground their
// blobs may fall on.
struct ShadowSources {
    std::map<const SceneObject*, Box3> casters;
    std::vector<Box3> ground;

    // A fighter's parts count as casters whatever their castShadow says. For other objects the
    // flag decides between caster and ground, so a caster never receives a blob.
    void add(const MeshRenderer& r, const Box3& bounds) {
        if (const SceneObject* f = fighterRoot(r.object()))
            casters[f].add(bounds);
        else if (r.castShadow)
            casters[&r.object()].add(bounds);
        else
            ground.push_back(bounds);
    }
};

// A blob under each caster, on the highest ground below its feet, fading with the height.
void addBlobShadows(const ShadowSources& s, std::vector<ShadowBlob>& blobs) {
    for (const auto& [obj, b] : s.casters) {
        // Only the centre of the footprint is tested against the ground, so a caster whose middle
        // is past an edge gets no blob from that ground.
        const Vec2 xz{(b.min.x + b.max.x) * 0.5f, (b.min.z + b.max.z) * 0.5f};
        const float feet = b.min.y;
        float best = -1e30f;
        for (const Box3& g : s.ground)
            if (xz.x >= g.min.x && xz.x <= g.max.x && xz.y >= g.min.z && xz.y <= g.max.z &&
                g.max.y <= feet + 0.3f)
                best = std::max(best, g.max.y);
        // No ground lies below this caster, so best still has its starting value.
        if (best < -1e29f) continue;
        const float height = std::max(0.0f, feet - best);
        const float size =
            glm::clamp(std::max(b.max.x - b.min.x, b.max.z - b.min.z) * 0.8f, 0.3f, 4.0f);
        // Gone at 4 units up. With the feet 1 unit above the ground, strength is 0.75 and the
        // radius is 1.15 times its base size.
        const float strength = glm::clamp(1.0f - height / 4.0f, 0.0f, 1.0f);
        if (strength > 0.0f)
            blobs.push_back({{xz.x, best, xz.y}, size * (1.0f + height * 0.15f), strength});
    }
}

}  // namespace

// The renderer's primitive; an unknown mesh name is reported once and drawn as a box.
Primitive ScenePrep::primitiveOf(const MeshRenderer& r, const Scene& scene) {
    if (auto p = primitiveFromName(r.mesh)) return *p;
    // insert().second is true only for a name not seen before, which keeps a bad mesh from logging
    // on every frame.
    if (reportedMeshes_.insert(r.mesh).second)
        scene.world().log().error(
            "MeshRenderer on " + r.object().path() + ": unknown mesh \"" + r.mesh +
            "\" (box, sphere, capsule, cylinder, plane, quad); drawn as a box");
    return Primitive::Box;
}

void ScenePrep::addInstance(Primitive prim, const MeshRenderer& r, const Mat4& model,
                            const Placement& at, float focal, double time, FramePrep& out) {
    MeshInstance inst;
    inst.model = model;
    inst.color = r.drawnColor();
    const Material* mat = r.material.get();
    std::uint32_t tex = 0;
    if (mat) {
        inst.emissive = Vec4(mat->emissive, 0.0f);
        inst.uvScale = Vec4(mat->tiling, 0.0f, 0.0f);
        if (!mat->texture.empty() && materialTexture) tex = materialTexture(*mat);
    }
    // The flash amount travels in the alpha of emissive, so it is set after the material block,
    // which overwrites the whole vector.
    inst.emissive.a = r.flashAmount(time);
    inst.flashColor = r.flashColor;
    // Parts small on screen take the coarse mesh: vertices are what a software GPU pays most
    // for.
    const float depth = -(out.view.view * Vec4(at.centre, 1.0f)).z;
    // Radius in pixels at this depth. With a focal of 624, a radius of 0.866 falls below 28 pixels
    // beyond a depth of about 19.3. A centre level with or behind the camera keeps the fine mesh
    // and avoids dividing by zero or less.
    const std::uint8_t detail = depth > 0.0f && at.radius * focal / depth < kFineMeshPixels ? 1 : 0;
    const float distance = glm::length(at.centre - out.view.cameraPosition);
    DrawList::Kind kind;
    kind.transparent = inst.color.a < 0.999f;
    kind.detail = detail;
    // A see-through mesh has no depth of its own to show through.
    kind.marked = r.showThroughOccluders && !kind.transparent;
    // Uses the nearest point of the bounds, not the centre, so a large mesh fades as soon as its
    // closest side comes into range.
    kind.fades = out.view.nearFade > 0.0f && at.nearest < out.view.nearClip + out.view.nearFade;
    out.meshes.add(prim, tex, kind, inst, distance);
    if (kind.marked) {
        MeshInstance outline;
        outline.model = model;
        outline.color = r.silhouetteColor;
        out.silhouettes.add(prim, 0, false, outline, distance, detail);
    }
}

void ScenePrep::prepareScene(const Scene& scene, Vec2 viewport, double time, FramePrep& out) {
    out.view = sceneView(scene, viewport);
    out.meshes.clear();
    out.silhouettes.clear();
    out.blobs.clear();
    out.particles.clear();
    out.renderers = out.culled = 0;
    const auto planes = frustumPlanes(out.view.viewProjection);
    const float focal = out.view.projection[1][1] * viewport.y * 0.5f;

    ShadowSources shadows;
    for (MeshRenderer* r : scene.findComponents<MeshRenderer>()) {
        if (!r->enabled()) continue;
        ++out.renderers;
        const Primitive prim = primitiveOf(*r, scene);
        const Mat4 model = r->transform().localToWorld();
        const Box3 bounds = worldBounds(model, halfExtents(prim));
        // Done before culling, so a caster out of view still drops its blob and ground out of view
        // still receives one.
        shadows.add(*r, bounds);
        const Vec3 centre = (bounds.min + bounds.max) * 0.5f;
        const float radius = glm::length(bounds.max - bounds.min) * 0.5f;
        if (!sphereVisible(planes, centre, radius)) {
            ++out.culled;
            continue;
        }
        const Vec3 cam = out.view.cameraPosition;
        // On each axis at most one of the two differences is positive, and it is the gap to the
        // box; the result is 0 when the camera is inside the bounds.
        const float nearest =
            glm::length(glm::max(glm::max(bounds.min - cam, cam - bounds.max), Vec3(0.0f)));
        addInstance(prim, *r, model, {centre, radius, nearest}, focal, time, out);
    }
    // Both lists are built once, after the last instance has been added.
    out.meshes.build();
    out.silhouettes.build();
    addBlobShadows(shadows, out.blobs);

    for (ParticleBurst* p : scene.findComponents<ParticleBurst>())
        if (p->enabled())
            p->evaluate(time, p->transform().position(), p->transform().up(), out.particles);
}

}  // namespace brawler

#pragma once
// Draw preparation: everything the GPU needs for one frame, gathered from the scene on the CPU
// (camera, mesh instances in batches, blob shadows, particles, interface quads). The renderer
// then only uploads and submits; tests and benchmarks use this part without a GL context.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/UiDrawList.h"
#include "platform/render/UiPainter.h"

namespace brawler {

class MeshRenderer;
class Scene;
struct Material;

struct SceneView {
    Mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    Vec3 cameraPosition{0.0f};
    Vec3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
    Vec4 clearColor{0.45f, 0.62f, 0.82f, 1.0f};
    float nearClip = 0.1f, nearFade = 0.0f, farClip = 500.0f;
    Vec2 viewport{1280.0f, 720.0f};
};

struct ShadowBlob {
    Vec3 centre;  // on the ground
    float radius;
    float strength;  // 0..1
};

struct FramePrep {
    SceneView view;
    DrawList meshes;
    // What shows through occluders, drawn again as silhouettes behind what covers it.
    DrawList silhouettes;
    std::vector<ShadowBlob> blobs;
    std::vector<Particle> particles;
    UiDrawList ui;
    std::size_t renderers = 0, culled = 0;
};

class ScenePrep {
  public:
    explicit ScenePrep(const FontAtlas& font) : painter_(font) {}

    // Texture id of a material's texture (0: none); set by the renderer.
    std::function<std::uint32_t(const Material&)> materialTexture;
    UiPainter& painter() { return painter_; }

    void prepare(const Scene& scene, Vec2 viewport, double time, FramePrep& out);
    // Only the scene part (no interface); prepare() calls it.
    void prepareScene(const Scene& scene, Vec2 viewport, double time, FramePrep& out);

  private:
    Primitive primitiveOf(const MeshRenderer& r, const Scene& scene);
    // Where an instance's bounds lie: their centre and radius, and how near the camera they
    // come.
    struct Placement {
        Vec3 centre;
        float radius;
        float nearest;
    };
    void addInstance(Primitive prim, const MeshRenderer& r, const Mat4& model, const Placement& at,
                     float focal, double time, FramePrep& out);

    std::set<std::string> reportedMeshes_;
    UiPainter painter_;
};

// The camera's view of the scene: the main camera, or a default one over the origin.
SceneView sceneView(const Scene& scene, Vec2 viewport);

}  // namespace brawler

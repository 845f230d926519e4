#pragma once
// The GLES 3 renderer: sky, lit meshes in instanced batches, blob shadows, particles and the
// interface, into the current framebuffer. Needs a current GL context from init() on.
#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Font.h"
#include "platform/render/ScenePrep.h"

namespace brawler {

class Scene;
class Log;

struct RenderStats {
    int drawCalls = 0;
    std::size_t triangles = 0;
    std::size_t instances = 0;
    std::size_t culled = 0;
    std::size_t particles = 0;
    std::size_t uiQuads = 0;
    double prepareMs = 0.0;  // CPU: walking the scene, batching, laying out the interface
    double submitMs = 0.0;   // uploads and GL calls (and the GPU's work with finishEachFrame)
};

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds shaders, meshes and the font atlas; false with err set.
    bool init(std::string& err, Log* log = nullptr);

    // One frame: prepare() then submit().
    void render(const Scene& scene, Vec2 viewport, double time);
    void prepare(const Scene& scene, Vec2 viewport, double time);
    void submit();

    // Lines of the developer overlay (F3); drawn when not empty.
    std::vector<std::string> overlay;
    // Waits for the GPU after each frame so submitMs covers its work (benchmarks).
    bool finishEachFrame = false;
    // Where material textures (textures/NAME.png) and sprites (sprites/NAME.png) are read.
    std::string assetsRoot;

    const RenderStats& stats() const { return stats_; }
    const FramePrep& frame() const { return frame_; }
    ScenePrep& scenePrep() { return *prep_; }
    const FontAtlas& font() const { return font_; }

  private:
    struct MeshRange {
        GLsizei count = 0;
        std::uintptr_t offset = 0;  // bytes into the index buffer
        std::size_t triangles = 0;
    };
    bool buildMeshes();
    void drawSky();
    void drawMeshes(bool transparent);
    void setMeshState(bool transparent);
    void setMeshUniforms(GLuint program);
    void drawBatch(const DrawBatch& b);
    void drawSilhouettes();
    void drawBlobs();
    void drawParticles();
    void drawUi();
    GLuint texture(const std::string& folder, const std::string& name);
    GLint uniform(GLuint program, const char* name) const {
        return glGetUniformLocation(program, name);
    }

    Log* log_ = nullptr;
    FontAtlas font_;
    std::unique_ptr<ScenePrep> prep_;
    FramePrep frame_;
    RenderStats stats_;

    GLuint meshProgram_ = 0, skyProgram_ = 0, blobProgram_ = 0, particleProgram_ = 0,
           uiProgram_ = 0, silhouetteProgram_ = 0, fadeProgram_ = 0;
    GLuint meshVao_ = 0, meshVbo_ = 0, meshIbo_ = 0, instanceVbo_ = 0, silhouetteVbo_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0, blobVbo_ = 0, particleVbo_ = 0;
    GLuint skyVao_ = 0, skyVbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    std::size_t uiIndexQuads_ = 0;
    GLuint whiteTexture_ = 0, atlasTexture_ = 0;
    std::array<MeshRange, static_cast<std::size_t>(Primitive::Count) * kMeshDetails> meshes_{};
    std::map<std::string, GLuint> textures_;
};

}  // namespace brawler

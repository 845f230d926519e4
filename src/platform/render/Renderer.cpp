/*
 * Owns the OpenGL programs, buffers and textures, and draws each frame in two steps. init has to
 * succeed first, with a GL context current; prepare then has ScenePrep fill frame_, and submit
 * streams those lists into buffers and issues the draw calls. The passes share the depth and
 * stencil buffers, so their order is fixed: opaque meshes fill both, the sky, silhouettes,
 * transparent meshes, shadows and particles are tested against that depth, and the interface goes
 * on top. Some passes rely on state an earlier one left, so a change to one can show up in
 * another.
 */
#include "platform/render/Renderer.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/GlShader.h"
#include "platform/render/Material.h"
#include "platform/render/Shaders.h"

namespace brawler {

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The arena's light: a warm sun from the upper left behind the default camera.
const Vec3 kLightDir = glm::normalize(Vec3(-0.45f, 0.85f, 0.35f));
const Vec3 kLightColor{1.0f, 0.95f, 0.86f};
// Only what stands this far before a silhouette's surface covers it: a fighter's feet in the
// floor or a fist on an enemy's chest do not light up.
constexpr float kSilhouettePull = 0.15f;
// The stencil value of the pixels where something that shows through occluders is itself seen.
constexpr GLint kOwnPixels = 1;

// Any format but GL_RED is stored as RGBA. The mipmaps flag also decides the wrapping: mipmapped
// images repeat, the others clamp at the edge. The new texture stays bound to the active unit.
GLuint makeTexture(int w, int h, GLenum format, const void* pixels, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    const GLint internal = format == GL_RED ? GL_R8 : GL_RGBA8;
    // Rows come tightly packed. The default alignment of 4 would skew a one-byte-per-pixel image
    // whose width is not a multiple of four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// GL takes an offset into the bound buffer in a pointer argument.
const void* bufferOffset(std::size_t offset) {
    return reinterpret_cast<const void*>(offset);  // NOLINT(performance-no-int-to-ptr): GL's API
}

// Reads from the buffer bound to GL_ARRAY_BUFFER at the time of the call and records that in the
// bound vertex array. The divisor of 1 moves the attribute on once per instance instead of once
// per vertex.
void instanceAttrib(GLuint loc, GLint size, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, stride, bufferOffset(offset));
    glVertexAttribDivisor(loc, 1);
}

void vertexAttrib(GLuint loc, GLint size, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, stride, bufferOffset(offset));
}

void setVec3(GLint loc, Vec3 v) {
    glUniform3f(loc, v.x, v.y, v.z);
}

}  // namespace

Renderer::Renderer() = default;

// Needs the GL context still current. Names that are 0 are skipped, which covers an init that
// stopped half way and images cached as missing.
Renderer::~Renderer() {
    for (GLuint p : {meshProgram_, skyProgram_, blobProgram_, particleProgram_, uiProgram_,
                     silhouetteProgram_, fadeProgram_})
        if (p) glDeleteProgram(p);
    const GLuint buffers[] = {meshVbo_, meshIbo_,     instanceVbo_, silhouetteVbo_, quadVbo_,
                              blobVbo_, particleVbo_, skyVbo_,      uiVbo_,         uiIbo_};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    for (GLuint v : {meshVao_, quadVao_, skyVao_, uiVao_})
        if (v) glDeleteVertexArrays(1, &v);
    for (GLuint t : {whiteTexture_, atlasTexture_})
        if (t) glDeleteTextures(1, &t);
    for (auto& [name, t] : textures_)
        if (t) glDeleteTextures(1, &t);
}

bool Renderer::init(std::string& err, Log* log) {
    log_ = log;
    struct P {
        GLuint* out;
        const char *vs, *fs, *name;
    };
    // The silhouette program shares the mesh vertex shader, so drawBatch can feed both with the
    // same instance layout.
    const P programs[] = {
        {&meshProgram_, shaders::kMeshVertex, shaders::kMeshFragment, "mesh"},
        {&skyProgram_, shaders::kSkyVertex, shaders::kSkyFragment, "sky"},
        {&blobProgram_, shaders::kBlobVertex, shaders::kBlobFragment, "shadow"},
        {&particleProgram_, shaders::kParticleVertex, shaders::kParticleFragment, "particle"},
        {&uiProgram_, shaders::kUiVertex, shaders::kUiFragment, "interface"},
        {&silhouetteProgram_, shaders::kMeshVertex, shaders::kSilhouetteFragment, "silhouette"}};
    for (const P& p : programs) {
        *p.out = buildProgram(p.vs, p.fs, err);
        // The comma expression puts the program's name before the compiler's message and then
        // returns false.
        if (!*p.out) return err = std::string(p.name) + " " + err, false;
    }
    // The mesh program again with the near fade, for what comes close to the camera.
    std::string fading = shaders::kMeshFragment;
    // Goes in after the first line because GLSL ES wants its version directive ahead of everything
    // else.
    fading.insert(fading.find('\n') + 1, "#define NEAR_FADE\n");
    fadeProgram_ = buildProgram(shaders::kMeshVertex, fading.c_str(), err);
    if (!fadeProgram_) return err = "near fade " + err, false;
    std::string fontErr;
    // A missing font is only logged: the game runs on without text.
    if (!font_.loadDefault(fontErr) && log_) log_->error("text will not show: " + fontErr);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // Bound in place of a missing texture, so plain meshes and interface quads go through the same
    // shaders as textured ones.
    whiteTexture_ = makeTexture(1, 1, GL_RGBA, white, false);
    // Uploaded once, after the font has been loaded; a later bake would not reach the screen by
    // itself.
    atlasTexture_ =
        makeTexture(font_.width(), font_.height(), GL_RED, font_.pixels().data(), false);
    prep_ = std::make_unique<ScenePrep>(font_);
    // Both callbacks capture this, so the Renderer must stay at its address while prep_ is in use.
    // They may create textures during prepare, which therefore needs the GL context too.
    prep_->materialTexture = [this](const Material& m) { return texture("textures", m.texture); };
    prep_->painter().spriteTexture = [this](const std::string& name) {
        return texture("sprites", name);
    };
    if (!buildMeshes()) return err = "cannot build the meshes", false;
    // GL keeps an error until it is asked for, so this one call catches a failure anywhere above,
    // but also one left over from before init.
    return glGetError() == GL_NO_ERROR || (err = "GL error during set-up", false);
}

// Puts every primitive at every detail into one vertex and one index buffer, so all batches can
// draw from a single vertex array. Also creates the buffers of the other passes.
bool Renderer::buildMeshes() {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    for (std::size_t p = 0; p < meshes_.size(); ++p) {
        // Slot p holds primitive p / kMeshDetails at detail p % kMeshDetails: slot 5 is the
        // capsule at detail 1. drawBatch computes the same slot the other way round.
        const MeshData m = buildPrimitive(static_cast<Primitive>(p / kMeshDetails),
                                          static_cast<int>(p % kMeshDetails));
        const auto base = static_cast<std::uint32_t>(vertices.size());
        meshes_[p] = {static_cast<GLsizei>(m.indices.size()),
                      indices.size() * sizeof(std::uint32_t), m.triangleCount()};
        vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
        // Indices are shifted to the mesh's place in the shared buffer, since ES 3.0 cannot add a
        // base vertex when drawing.
        for (std::uint32_t i : m.indices) indices.push_back(base + i);
    }
    glGenVertexArrays(1, &meshVao_);
    glBindVertexArray(meshVao_);
    glGenBuffers(1, &meshVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    vertexAttrib(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    vertexAttrib(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    vertexAttrib(2, 2, sizeof(MeshVertex), offsetof(MeshVertex, uv));
    glGenBuffers(1, &meshIbo_);
    // The vertex array records this binding, so it must be bound already; drawing then needs only
    // the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &instanceVbo_);

    // One unit quad shared by shadows and particles, each with its own instance buffer.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &quadVao_);
    glBindVertexArray(quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    vertexAttrib(0, 2, 2 * sizeof(float), 0);
    glGenBuffers(1, &blobVbo_);
    glGenBuffers(1, &particleVbo_);

    // One triangle reaching out to 3 covers the whole -1 to 1 screen, without the diagonal seam
    // two triangles would have.
    const float tri[] = {-1, -1, 3, -1, -1, 3};
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(skyVao_);
    glGenBuffers(1, &skyVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(tri), tri, GL_STATIC_DRAW);
    vertexAttrib(0, 2, 2 * sizeof(float), 0);

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // These locations and sizes must match UiVertex and the interface shader's inputs.
    vertexAttrib(0, 2, sizeof(UiVertex), offsetof(UiVertex, position));
    vertexAttrib(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
    vertexAttrib(2, 4, sizeof(UiVertex), offsetof(UiVertex, color));
    vertexAttrib(3, 2, sizeof(UiVertex), offsetof(UiVertex, local));
    vertexAttrib(4, 2, sizeof(UiVertex), offsetof(UiVertex, half));
    vertexAttrib(5, 4, sizeof(UiVertex), offsetof(UiVertex, params));
    glGenBuffers(1, &uiIbo_);
    // Unbound so that later index buffer bindings do not change the interface's vertex array.
    glBindVertexArray(0);
    return true;
}

// Loads an image on first use and answers from the cache afterwards. The folder is part of the
// key, so a texture and a sprite may share a name. A failure is cached as 0, so the disk is not
// tried again, even if the file turns up later.
GLuint Renderer::texture(const std::string& folder, const std::string& name) {
    const std::string key = folder + "/" + name;
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    GLuint t = 0;
    const std::string path = assetsRoot + "/" + key + ".png";
    int w = 0, h = 0, n = 0;
    std::error_code ec;
    // The error_code overload reports a file system error as false instead of throwing.
    if (std::filesystem::is_regular_file(path, ec)) {
        // Asks for four channels whatever the file holds, to match the RGBA upload.
        if (stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4)) {
            // Images from the textures folder get mipmaps and repeat, as tiling needs; sprites
            // clamp.
            t = makeTexture(w, h, GL_RGBA, px, folder == "textures");
            stbi_image_free(px);
        }
    }
    if (!t && log_) log_->error("cannot read the image " + path + "; drawn without it");
    textures_[key] = t;  // a missing file is reported once
    return t;
}

void Renderer::render(const Scene& scene, Vec2 viewport, double time) {
    prepare(scene, viewport, time);
    submit();
}

void Renderer::prepare(const Scene& scene, Vec2 viewport, double time) {
    const auto t0 = Clock::now();
    prep_->prepare(scene, viewport, time, frame_);
    prep_->painter().paintOverlay(overlay, viewport, frame_.ui);
    // Starts the frame's counts afresh. submit sets its own two to zero again, so submitting one
    // prepared frame twice does not add them up.
    stats_ = {};
    stats_.instances = frame_.meshes.instances().size();
    stats_.culled = frame_.culled;
    stats_.particles = frame_.particles.size();
    stats_.uiQuads = frame_.ui.quadCount();
    stats_.prepareMs = msSince(t0);
}

void Renderer::submit() {
    const auto t0 = Clock::now();
    stats_.drawCalls = 0;
    stats_.triangles = 0;
    const Vec2 vp = frame_.view.viewport;
    glViewport(0, 0, static_cast<GLsizei>(vp.x), static_cast<GLsizei>(vp.y));
    // glClear obeys the write masks, and drawUi leaves depth writes off. Without these two lines
    // the old depth or stencil could survive the clear.
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Opaque meshes first so the sky only fills what they left uncovered.
    drawMeshes(false);
    drawSky();
    drawSilhouettes();
    drawMeshes(true);
    drawBlobs();
    drawParticles();
    drawUi();
    glBindVertexArray(0);
    // Waits for the GPU, so submitMs includes the drawing itself. Otherwise it measures little
    // more than the time to queue the commands.
    if (finishEachFrame) glFinish();
    stats_.submitMs = msSince(t0);
}

void Renderer::drawSky() {
    const SceneView& v = frame_.view;
    const Vec3 clear(v.clearColor);
    glEnable(GL_DEPTH_TEST);
    // Lets a fragment at exactly the cleared depth of 1 pass, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    // The sky leaves no depth, so the silhouettes after it are compared with meshes only.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram_);
    const Mat4 inv = glm::inverse(v.viewProjection);
    glUniformMatrix4fv(uniform(skyProgram_, "uInvViewProj"), 1, GL_FALSE, &inv[0][0]);
    setVec3(uniform(skyProgram_, "uCamPos"), v.cameraPosition);
    // The same mix as uFogColor in setMeshUniforms, so that far meshes fade into the horizon's
    // colour; change both together.
    setVec3(uniform(skyProgram_, "uHorizon"), glm::mix(clear, Vec3(1.0f), 0.35f));
    setVec3(uniform(skyProgram_, "uZenith"), clear * Vec3(0.62f, 0.78f, 1.0f));
    setVec3(uniform(skyProgram_, "uGroundFar"), glm::mix(clear, Vec3(0.32f, 0.3f, 0.28f), 0.6f));
    setVec3(uniform(skyProgram_, "uLightDir"), kLightDir);
    setVec3(uniform(skyProgram_, "uLightColor"), kLightColor);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

void Renderer::drawMeshes(bool transparent) {
    const DrawList& list = frame_.meshes;
    const auto& batches = list.batches();
    // Batches of one kind must lie together in the list, since the loop below stops at the first
    // of the other kind.
    const auto first =
        std::find_if(batches.begin(), batches.end(),
                     [transparent](const DrawBatch& b) { return b.transparent == transparent; });
    if (first == batches.end()) return;
    setMeshState(transparent);
    glBindVertexArray(meshVao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (!transparent) {
        const auto& inst = list.instances();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inst.size() * sizeof(MeshInstance)),
                     inst.data(), GL_STREAM_DRAW);
    }
    // The opaque pass leaves in the stencil which pixels show a mesh that shows through
    // occluders; its silhouette is drawn everywhere else.
    glEnable(GL_STENCIL_TEST);
    // Replaces the stencil only where the depth test passes. An unmarked mesh drawn in front of a
    // marked one writes 0 over the mark, so in the end the stencil tells what is seen, whatever
    // the drawing order.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // The transparent pass keeps the marks as they are.
    glStencilMask(transparent ? 0x00 : 0xff);
    // Starts from the program setMeshState leaves in use, so glUseProgram is called only where
    // consecutive batches differ.
    GLuint program = meshProgram_;
    for (auto it = first; it != batches.end() && it->transparent == transparent; ++it) {
        if (const GLuint want = it->fades ? fadeProgram_ : meshProgram_; want != program)
            glUseProgram(program = want);
        glStencilFunc(GL_ALWAYS, it->marked ? kOwnPixels : 0, 0xff);
        drawBatch(*it);
    }
    // The passes that follow count on culling and the stencil test being off.
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xff);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Depth, blending and culling for the opaque or the transparent pass, and the mesh programs'
// light, fog and camera; the plain mesh program is left in use.
void Renderer::setMeshState(bool transparent) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Transparent surfaces are tested against depth but do not write it, so one does not cut away
    // another behind it that is drawn later.
    glDepthMask(transparent ? GL_FALSE : GL_TRUE);
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The fading program goes first because each call leaves its program in use, and drawMeshes
    // expects the plain one.
    setMeshUniforms(fadeProgram_);
    setMeshUniforms(meshProgram_);
    glActiveTexture(GL_TEXTURE0);
}

// Uniform values belong to a program, so the plain and the fading one each need the full set.
void Renderer::setMeshUniforms(GLuint program) {
    const SceneView& v = frame_.view;
    const Vec3 clear(v.clearColor);
    glUseProgram(program);
    glUniformMatrix4fv(uniform(program, "uViewProj"), 1, GL_FALSE, &v.viewProjection[0][0]);
    setVec3(uniform(program, "uLightDir"), kLightDir);
    setVec3(uniform(program, "uLightColor"), kLightColor * 0.85f);
    setVec3(uniform(program, "uSky"), glm::mix(clear, Vec3(0.6f, 0.7f, 0.9f), 0.5f) * 0.55f);
    setVec3(uniform(program, "uGround"), Vec3(0.36f, 0.32f, 0.28f) * 0.5f);
    setVec3(uniform(program, "uCamPos"), v.cameraPosition);
    setVec3(uniform(program, "uFogColor"), glm::mix(clear, Vec3(1.0f), 0.35f));
    // Fog follows the camera's range: a far clip of 100 gives 12 and 60.
    glUniform2f(uniform(program, "uFog"), v.farClip * 0.12f, v.farClip * 0.6f);
    glUniform2f(uniform(program, "uNearFade"), v.nearClip, v.nearFade);
    // No pull here: only the silhouette pass gives the shared vertex shader another value.
    glUniform1f(uniform(program, "uPull"), 0.0f);
    glUniform1i(uniform(program, "uTex"), 0);
}

// One batch: its texture, its instances and one instanced draw of its mesh.
void Renderer::drawBatch(const DrawBatch& b) {
    glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture_);
    // ES 3.0 has no base instance: point the instance attributes at this batch instead.
    const std::size_t base = static_cast<std::size_t>(b.first) * sizeof(MeshInstance);
    // A matrix attribute takes one location per column, here 3 to 6.
    for (GLuint c = 0; c < 4; ++c)
        instanceAttrib(3 + c, 4, sizeof(MeshInstance),
                       base + offsetof(MeshInstance, model) + c * sizeof(Vec4));
    instanceAttrib(7, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, color));
    instanceAttrib(8, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, emissive));
    instanceAttrib(9, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, flashColor));
    instanceAttrib(10, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, uvScale));
    const MeshRange& m = meshes_[static_cast<std::size_t>(b.mesh) * kMeshDetails + b.detail];
    // Planes and quads are seen from both sides.
    const bool twoSided = b.mesh == Primitive::Plane || b.mesh == Primitive::Quad;
    // Culling is on when a batch starts, in both callers, and is put back for the next batch.
    if (twoSided) glDisable(GL_CULL_FACE);
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, bufferOffset(m.offset),
                            static_cast<GLsizei>(b.count));
    if (twoSided) glEnable(GL_CULL_FACE);
    ++stats_.drawCalls;
    stats_.triangles += m.triangles * b.count;
}

// Silhouettes where something stands before a mesh that shows through occluders: behind the
// depth already drawn, outside its own pixels, and each pixel tinted once however many of its
// parts lie behind one another there.
void Renderer::drawSilhouettes() {
    const DrawList& list = frame_.silhouettes;
    if (list.batches().empty()) return;
    const SceneView& v = frame_.view;
    glEnable(GL_DEPTH_TEST);
    // The reverse of the usual test: a fragment passes only where something nearer has already
    // been drawn.
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_STENCIL_TEST);
    // Skips pixels that show a marked mesh itself. A tinted pixel then gets the same value through
    // GL_REPLACE, so a second part behind it fails the test and the tint does not build up.
    glStencilFunc(GL_NOTEQUAL, kOwnPixels, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glUseProgram(silhouetteProgram_);
    glUniformMatrix4fv(uniform(silhouetteProgram_, "uViewProj"), 1, GL_FALSE,
                       &v.viewProjection[0][0]);
    setVec3(uniform(silhouetteProgram_, "uCamPos"), v.cameraPosition);
    glUniform1f(uniform(silhouetteProgram_, "uPull"), kSilhouettePull);
    glBindVertexArray(meshVao_);
    if (!silhouetteVbo_) glGenBuffers(1, &silhouetteVbo_);  // on the first frame that has any
    // A buffer of its own, since the transparent pass still draws from instanceVbo_ afterwards.
    glBindBuffer(GL_ARRAY_BUFFER, silhouetteVbo_);
    const auto& inst = list.instances();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inst.size() * sizeof(MeshInstance)),
                 inst.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const DrawBatch& b : list.batches()) drawBatch(b);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // drawBlobs and drawParticles do not set the depth function themselves, so the usual one has
    // to be back by then.
    glDepthFunc(GL_LEQUAL);
}

void Renderer::drawBlobs() {
    if (frame_.blobs.empty()) return;
    glEnable(GL_DEPTH_TEST);
    // Depth writes stay off from here to the end of the frame; submit turns them on again before
    // the next clear.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // A shadow lies almost in the plane of the floor. The negative offset draws its depth slightly
    // nearer, so the two do not flicker through each other.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    glUseProgram(blobProgram_);
    glUniformMatrix4fv(uniform(blobProgram_, "uViewProj"), 1, GL_FALSE,
                       &frame_.view.viewProjection[0][0]);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, blobVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame_.blobs.size() * sizeof(ShadowBlob)),
                 frame_.blobs.data(), GL_STREAM_DRAW);
    // Shadows and particles share quadVao_, so each pass has to point locations 1 and 2 at its own
    // buffer again on every frame.
    instanceAttrib(1, 4, sizeof(ShadowBlob), offsetof(ShadowBlob, centre));
    instanceAttrib(2, 1, sizeof(ShadowBlob), offsetof(ShadowBlob, strength));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(frame_.blobs.size()));
    ++stats_.drawCalls;
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::drawParticles() {
    if (frame_.particles.empty()) return;
    const SceneView& v = frame_.view;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // The source colour is added in full and alpha only dims what lies behind. A low alpha
    // therefore brightens the background, as a glow does, while an alpha of 1 covers it.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(particleProgram_);
    glUniformMatrix4fv(uniform(particleProgram_, "uViewProj"), 1, GL_FALSE,
                       &v.viewProjection[0][0]);
    // The camera's own axes span each quad, which keeps it facing the viewer.
    setVec3(uniform(particleProgram_, "uRight"), v.cameraRight);
    setVec3(uniform(particleProgram_, "uUp"), v.cameraUp);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(frame_.particles.size() * sizeof(Particle)),
                 frame_.particles.data(), GL_STREAM_DRAW);
    // Four floats from position on take in size as well, so size has to stay directly behind
    // position in Particle.
    instanceAttrib(1, 4, sizeof(Particle), offsetof(Particle, position));
    instanceAttrib(2, 4, sizeof(Particle), offsetof(Particle, color));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(frame_.particles.size()));
    ++stats_.drawCalls;
}

void Renderer::drawUi() {
    const UiDrawList& ui = frame_.ui;
    if (ui.batches().empty()) return;
    // Without a depth test the order in the list decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha is blended apart from colour to keep an opaque target opaque: a half transparent quad
    // over alpha 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform2f(uniform(uiProgram_, "uScreen"), frame_.view.viewport.x, frame_.view.viewport.y);
    glUniform1i(uniform(uiProgram_, "uAtlas"), 0);
    glUniform1i(uniform(uiProgram_, "uSprite"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices().size() * sizeof(UiVertex)),
                 ui.vertices().data(), GL_STREAM_DRAW);
    // Has to follow the binding of uiVao_, which records the index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    if (ui.quadCount() > uiIndexQuads_) {
        // Two triangles per quad, the same pattern every time: grown, never rebuilt per frame.
        uiIndexQuads_ = std::max<std::size_t>(ui.quadCount(), uiIndexQuads_ * 2);
        std::vector<std::uint32_t> idx;
        idx.reserve(uiIndexQuads_ * 6);
        // Each quad has four vertices in a row, and its triangles share the edge between the
        // second and third: quad 1 gets 4, 6, 5 and 5, 6, 7.
        for (std::uint32_t q = 0; q < uiIndexQuads_; ++q)
            for (std::uint32_t k : {0u, 2u, 1u, 1u, 2u, 3u}) idx.push_back(q * 4 + k);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    // The atlas stays on unit 0 for all batches; only the sprite on unit 1 changes. The offset is
    // in bytes: a batch starting at quad 3 begins at 3 * 6 * 4 = 72.
    for (const UiBatch& b : ui.batches()) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, b.sprite ? b.sprite : whiteTexture_);
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
            bufferOffset(static_cast<std::size_t>(b.firstQuad) * 6 * sizeof(std::uint32_t)));
        ++stats_.drawCalls;
    }
    // makeTexture binds to whichever unit is active, so unit 0 is made active again.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
}

}  // namespace brawler

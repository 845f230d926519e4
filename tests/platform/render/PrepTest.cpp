// Draw preparation without a GPU: meshes, batching, shadows, culling, particles, flashes.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "platform/core/Register.h"
#include "platform/data/EventHook.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/ScenePrep.h"
#include "platform/render/Sprite.h"

namespace brawler::test {
namespace {

// Checks the mesh builders by their geometry rather than by stored vertex data: counts, bounds,
// winding and unit normals. The expected sizes follow from how a surface is gridded. A sphere of
// 24 by 16 has 25 columns and 17 rows of vertices, one column more than it has segments so that
// the seam has its own vertices, and two triangles per cell.
TEST(MeshTest, PrimitivesHaveTheExpectedSizeAndFaceOutwards) {
    struct Case {
        const char* name;
        MeshData mesh;
        std::size_t vertices, triangles;
        Vec3 half;
        bool closed;
    };
    // Counts are written as products to show the grid behind them. Capsule 24/8 has 18 rows, so 17
    // bands of 24 cells. The cylinder adds to its 25 * 2 side vertices two caps of 26, a rim of 25
    // plus a centre, with 24 triangles each.
    const Case cases[] = {
        {"box", buildBox(), 24, 12, {0.5f, 0.5f, 0.5f}, true},
        {"sphere 24x16", buildSphere(24, 16), 25 * 17, 24 * 16 * 2, {0.5f, 0.5f, 0.5f}, true},
        {"sphere 12x6", buildSphere(12, 6), 13 * 7, 12 * 6 * 2, {0.5f, 0.5f, 0.5f}, true},
        {"capsule 24/8", buildCapsule(24, 8), 25 * 18, 24 * 17 * 2, {0.5f, 1.0f, 0.5f}, true},
        {"capsule 12/3", buildCapsule(12, 3), 13 * 8, 12 * 7 * 2, {0.5f, 1.0f, 0.5f}, true},
        {"cylinder 24",
         buildCylinder(24),
         25 * 2 + 2 * 26,
         24 * 2 + 2 * 24,
         {0.5f, 1.0f, 0.5f},
         true},
        {"plane", buildPlane(), 11 * 11, 10 * 10 * 2, {5.0f, 0.0f, 5.0f}, false},
        {"quad", buildQuad(), 4, 2, {0.5f, 0.5f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshData& m = c.mesh;
        EXPECT_EQ(m.vertices.size(), c.vertices);
        EXPECT_EQ(m.triangleCount(), c.triangles);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m.boundsMax[i], c.half[i], 1e-4);
            EXPECT_NEAR(m.boundsMin[i], -c.half[i], 1e-4);
        }
        // Every triangle winds counter-clockwise seen from the side its normals point to, and
        // on closed shapes that side is away from the centre.
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            // The checked at() turns an index past the vertex list into a failed test instead of a
            // stray read.
            const MeshVertex &a = m.vertices.at(m.indices[t]), &b = m.vertices.at(m.indices[t + 1]),
                             &cc = m.vertices.at(m.indices[t + 2]);
            const Vec3 face = glm::cross(b.position - a.position, cc.position - a.position);
            // A triangle with no area has a cross product of about zero, which would fail the
            // strict comparison below although nothing is wound wrongly.
            if (glm::length(face) < 1e-6f) continue;  // the poles' slivers
            ASSERT_GT(glm::dot(face, a.normal + b.normal + cc.normal), 0.0f)
                << "triangle " << t / 3;
            if (c.closed) {
                // The bounds are symmetric about the origin, so a position is also the direction
                // away from the centre. The small negative limit leaves room for rounding.
                ASSERT_GE(glm::dot(a.normal, a.position), -1e-4f);
            }
        }
        for (const MeshVertex& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4);
    }
    // The coarse detail is coarser, never a different shape.
    for (Primitive p : {Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder}) {
        const MeshData fine = buildPrimitive(p, 0), coarse = buildPrimitive(p, 1);
        // Coarse must have about half the triangles of fine or fewer, with a little slack: a fine
        // mesh of 96 triangles allows a coarse one of at most 52.
        EXPECT_LE(coarse.triangleCount() * 2, fine.triangleCount() + 8) << primitiveName(p);
        EXPECT_EQ(coarse.boundsMax, fine.boundsMax);
    }
    EXPECT_EQ(primitiveFromName("capsule"), Primitive::Capsule);
    // "cube" is a second name for the box, while an unknown name gives an empty result that the
    // caller has to handle.
    EXPECT_EQ(primitiveFromName("cube"), Primitive::Box);
    EXPECT_FALSE(primitiveFromName("teapot"));
}

// Makes an instance that can be recognised after sorting: the x given here comes back as
// model[3].x, since the fourth column of the matrix holds the translation.
MeshInstance at(float x) {
    MeshInstance i;
    i.model = glm::translate(Mat4(1.0f), Vec3(x, 0, 0));
    return i;
}

// Each fighter has five boxes, five spheres and five capsules, and its first box carries texture
// 7. That gives 120 plain boxes, 30 textured boxes, 150 spheres and 150 capsules: four opaque
// batches, with the transparent one as the fifth.
TEST(DrawListTest, ThirtyFightersOfFifteenPartsBecomeOneDrawPerMeshAndTexture) {
    DrawList list;
    const Primitive parts[] = {Primitive::Box, Primitive::Sphere, Primitive::Capsule};
    // x is f * 100 + p, which is unique and rises in the order of adding, so the order inside a
    // batch can be read back from it.
    for (int f = 0; f < 30; ++f)
        for (int p = 0; p < 15; ++p)
            list.add(parts[p % 3], p == 0 ? 7u : 0u, false, at(static_cast<float>(f * 100 + p)),
                     1.0f);
    // Two see-through ones, added near first: they must come last, far first.
    list.add(Primitive::Sphere, 0, true, at(-1), 2.0f);
    // The last argument is the distance used for sorting. 9 is farther than 2, so this later
    // addition has to come out ahead of the one at x = -1.
    list.add(Primitive::Sphere, 0, true, at(-2), 9.0f);
    list.build();

    const auto& batches = list.batches();
    // box with its texture, box, sphere, capsule, then the two clear ones in one draw.
    ASSERT_EQ(batches.size(), 5u);
    std::size_t total = 0;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        // Batches are ranges into one instance array and must follow each other with no gap or
        // overlap, so each starts where the counts before it end.
        EXPECT_EQ(batches[i].first, total);
        total += batches[i].count;
        // No two neighbouring opaque batches could have been one.
        if (i + 1 < batches.size() && !batches[i + 1].transparent) {
            EXPECT_FALSE(batches[i + 1].mesh == batches[i].mesh &&
                         batches[i + 1].texture == batches[i].texture);
        }
    }
    EXPECT_EQ(total, 30u * 15u + 2u);
    EXPECT_EQ(list.instances().size(), total);
    EXPECT_TRUE(batches[4].transparent);
    EXPECT_EQ(batches[4].count, 2u);
    EXPECT_FLOAT_EQ(list.instances()[batches[4].first].model[3].x, -2.0f);  // the far one first
    // Instances of one batch keep the order they were added in.
    const DrawBatch& textured = batches[1];  // boxes: the untextured ones sort first
    ASSERT_EQ(textured.texture, 7u);
    ASSERT_EQ(textured.count, 30u);
    // These are the first parts of the fighters, so x should run 0, 100, up to 2900. Starting at 1
    // keeps the unsigned i - 1 from wrapping.
    for (std::uint32_t i = 1; i < textured.count; ++i)
        EXPECT_LT(list.instances()[textured.first + i - 1].model[3].x,
                  list.instances()[textured.first + i].model[3].x);
}

// A hand-built arena: a floor, n fighters of 15 parts, a camera.
void buildArena(Scene& scene, int fighters) {
    SceneObject& cam = scene.createObject("Main Camera");
    cam.transform().setPosition({0, 6, 14});
    cam.transform().setEulerAngles({20, 0, 0});
    cam.addComponent<Camera>().isMain = true;
    SceneObject& floor = scene.createObject("Floor");
    // A box one unit high centred at y = -0.5 has its top at y = 0, the height the fighters stand
    // on and the shadow test expects.
    floor.transform().setPosition({0, -0.5f, 0});
    floor.transform().setLocalScale({40, 1, 40});
    floor.addComponent<MeshRenderer>();
    const char* meshes[] = {"box", "sphere", "capsule", "cylinder"};
    for (int f = 0; f < fighters; ++f) {
        SceneObject& root = scene.createObject("Fighter");
        // The tag sits on the root alone and the parts have none, which is what lets the shadow
        // test expect one blob per fighter instead of fifteen.
        root.setTag(f == 0 ? "Player" : "Musuh");
        // Rows of six, using integer division for the row: fighter 7 is in column 1 of row 1, at x
        // = -3, z = -2. Later rows lie farther from the camera at z = 14.
        root.transform().setPosition(
            {static_cast<float>(f % 6) * 2.0f - 5.0f, 0, -static_cast<float>(f / 6) * 2.0f});
        for (int p = 0; p < 15; ++p) {
            SceneObject& part = scene.createObject("Part", &root);
            part.transform().setLocalPosition({0, 0.1f + 0.12f * static_cast<float>(p), 0});
            part.transform().setLocalScale(Vec3(0.3f));
            part.addComponent<MeshRenderer>().mesh = meshes[p % 4];
        }
    }
}

TEST(ScenePrepTest, ABigArenaIsAFewDrawsWithOneShadowPerFighter) {
    TestWorld tw;
    buildArena(tw.scene(), 30);
    FontAtlas font;  // not loaded: no text here
    ScenePrep prep(font);
    FramePrep f;
    prep.prepare(tw.scene(), {1280, 720}, 0.0, f);
    EXPECT_EQ(f.renderers, 30u * 15u + 1u);
    // No renderer here is given a material or texture, so only the four shapes and their levels of
    // detail can split the draws, however many fighters there are.
    EXPECT_LE(f.meshes.batches().size(), 4u * kMeshDetails);
    EXPECT_EQ(f.blobs.size(), 30u);  // one per tagged fighter, not one per part
    for (const ShadowBlob& b : f.blobs) {
        EXPECT_NEAR(b.centre.y, 0.0f, 1e-4);  // on the floor's top
        EXPECT_GT(b.strength, 0.9f);
    }
}

TEST(ScenePrepTest, HiddenDisabledAndOffScreenRenderersAreNotDrawn) {
    TestWorld tw;
    buildArena(tw.scene(), 1);
    // Builds a fresh ScenePrep and FramePrep on each call, so one count cannot carry over into the
    // next. The world is captured by reference, so edits made to the scene between calls are seen.
    auto count = [&] {
        FontAtlas font;
        ScenePrep prep(font);
        FramePrep f;
        prep.prepareScene(tw.scene(), {640, 360}, 0.0, f);
        return std::pair{f.meshes.instances().size(), f.culled};
    };
    // Fifteen parts and the floor, with nothing culled yet.
    EXPECT_EQ(count(), (std::pair<std::size_t, std::size_t>{16u, 0u}));
    SceneObject& behind = tw.scene().createObject("Behind");
    behind.transform().setPosition({0, 6, 40});  // behind the camera
    behind.addComponent<MeshRenderer>();
    // The new object raises the culled count and leaves the drawn count alone: being out of view
    // is counted, not just skipped.
    EXPECT_EQ(count(), (std::pair<std::size_t, std::size_t>{16u, 1u}));
    // Switching off the root has to hide the fifteen parts below it too, which leaves the floor.
    tw.scene().find("Fighter")->setActive(false);
    EXPECT_EQ(count().first, 1u);
    // Here the component is disabled while its object stays active, the other way for a renderer
    // to drop out.
    tw.scene().find("Floor")->getComponent<MeshRenderer>()->setEnabled(false);
    EXPECT_EQ(count().first, 0u);
}

// Only opaque renderers marked to show through occluders are drawn again as silhouettes, in
// their silhouette colour, and their own draws are batched apart from the rest.
TEST(ScenePrepTest, SilhouettesAreTheMarkedOpaqueRenderersAlone) {
    TestWorld tw;
    struct Case {
        const char* name;
        bool marked;
        float alpha;
        bool silhouette;
    };
    const Case cases[] = {{"Plain", false, 1.0f, false},
                          {"Marked", true, 1.0f, true},
                          {"MarkedGlass", true, 0.5f, false}};
    float x = -2.0f;
    for (const Case& c : cases) {
        SceneObject& o = tw.scene().createObject(c.name);
        // x is advanced before it is used, so the objects stand at -0.5, 1.0 and 2.5. The check on
        // model[3].x relies on 1.0 being "Marked".
        o.transform().setPosition({x += 1.5f, 0.5f, 0.0f});
        auto& r = o.addComponent<MeshRenderer>();
        r.showThroughOccluders = c.marked;
        r.color.a = c.alpha;
        // All three get the same silhouette colour, so the colour alone cannot tell which one was
        // drawn; the position does that.
        r.silhouetteColor = {0.1f, 0.9f, 0.2f, 0.7f};
    }
    FontAtlas font;
    ScenePrep prep(font);
    FramePrep f;
    prep.prepareScene(tw.scene(), {640, 360}, 0.0, f);
    ASSERT_EQ(f.silhouettes.instances().size(), 1u);
    EXPECT_EQ(f.silhouettes.instances()[0].color, Vec4(0.1f, 0.9f, 0.2f, 0.7f));
    EXPECT_FLOAT_EQ(f.silhouettes.instances()[0].model[3].x, 1.0f);  // "Marked"
    // Sums instances over the marked batches. "MarkedGlass" has the flag set on its renderer, but
    // being see-through it must not be counted here.
    int marked = 0;
    for (const DrawBatch& b : f.meshes.batches())
        marked += b.marked ? static_cast<int>(b.count) : 0;
    EXPECT_EQ(marked, 1);
    // The three share the default mesh and have no texture, so the mark and the transparency are
    // all that keep them in separate batches.
    EXPECT_EQ(f.meshes.batches().size(), 3u);  // plain, marked, see-through
}

TEST(ScenePrepTest, MaterialsGiveColourAndGlowAndAnUnknownMeshIsReportedOnce) {
    SceneWorld sw("arena");
    ASSERT_TRUE(sw.loaded) << sw.error;
    SceneObject* lamp = sw.scene().find("Pillar0/Lamp");
    ASSERT_TRUE(lamp);
    MeshRenderer* r = lamp->getComponent<MeshRenderer>();
    ASSERT_TRUE(r->material);
    EXPECT_EQ(r->baseColor(), Vec4(1, 0.85f, 0.5f, 1));
    EXPECT_FLOAT_EQ(r->material->emissive.x, 0.9f);
    SceneObject& odd = sw.scene().createObject("Odd");
    odd.addComponent<MeshRenderer>().mesh = "teapot";
    FontAtlas font;
    ScenePrep prep(font);
    FramePrep f;
    // Three frames go through the same ScenePrep, because a report repeated per frame would only
    // show from the second one on.
    for (int i = 0; i < 3; ++i) prep.prepare(sw.scene(), {1280, 720}, 0.0, f);
    // The whole line is matched, including the list of shape names, so a change to that list or to
    // the wording has to be made here as well.
    EXPECT_EQ(sw.tw.logLines->count(
                  "MeshRenderer on Odd: unknown mesh \"teapot\" (box, sphere, capsule, cylinder, "
                  "plane, quad); drawn as a box"),
              1);
}

TEST(MaterialTest, BadMaterialFilesAreRefusedWithTheKeyAtFault) {
    struct Case {
        const char* json;
        const char* error;  // empty: accepted
    };
    // A refusal starts with the key at fault, except where the document is not an object and there
    // is no key to name. Unknown keys are errors, so a misspelling such as "colour" is reported
    // instead of being ignored.
    const Case cases[] = {
        {R"({"color": [1, 0, 0, 1], "texture": "crate", "tiling": [2, 2], "emissive": [0.1, 0, 0]})",
         ""},
        {R"({})", ""},
        {R"({"colour": [1, 0, 0, 1]})", "colour: unknown key"},
        {R"({"color": [1, 0, 0]})", "color: expected an array of 4 numbers"},
        {R"({"texture": "../../etc/passwd"})", "texture: expected a texture name, not a path"},
        {R"({"texture": 3})", "texture: expected a string"},
        {R"([1, 2])", "expected an object"},
    };
    for (const Case& c : cases) {
        Material m;
        std::string err;
        const bool ok = parseMaterial(Json::parse(c.json), m, err);
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.json;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.json << " -> " << err;
    }
    // A scene naming a bad material does not load.
    TestWorld tw;
    tw.world.service<AssetStore>().setRoot(renderData());
    std::string err;
    EXPECT_FALSE(tw.world.service<AssetStore>().asset("material", "BadKey", err));
    // Through the store, the parser's message arrives with the file name in front, so the author
    // of a scene can tell which material to correct.
    EXPECT_NE(err.find("BadKey.json: colour: unknown key"), std::string::npos) << err;
}

TEST(SpriteTest, SpritesAreImageFilesOrBuiltInShapes) {
    TestWorld tw;
    AssetStore& assets = tw.world.service<AssetStore>();
    assets.setRoot(renderData());
    std::string err;
    auto icon = assets.get<Sprite>("sprite", "icon", err);
    ASSERT_TRUE(icon) << err;
    EXPECT_EQ(icon->name, "icon");
    EXPECT_EQ(icon->width, 16);
    auto circle = assets.get<Sprite>("sprite", "circle", err);
    ASSERT_TRUE(circle) << err;
    EXPECT_EQ(circle->name, "circle");
    // A name that is neither an image nor a built-in shape gives a null result, and the error has
    // to repeat the name.
    EXPECT_FALSE(assets.get<Sprite>("sprite", "nothing_here", err));
    EXPECT_NE(err.find("nothing_here"), std::string::npos) << err;
}

TEST(FlashTest, AFlashWhitensAtOnceAndFadesOutOverItsTime) {
    TestWorld tw;
    SceneObject& fighter = tw.scene().createObject("Fighter");
    MeshRenderer& body = tw.scene().createObject("Body", &fighter).addComponent<MeshRenderer>();
    MeshRenderer& head = tw.scene().createObject("Head", &fighter).addComponent<MeshRenderer>();
    tw.frames(3);
    EXPECT_EQ(body.flashAmount(tw.world.time()), 0.0f);
    // The fighter has no renderer of its own, so the call must reach those of its children.
    MeshRenderer::flashAll(fighter, 0.2f);
    // No frame runs between the flash and this reading, so t0 is the moment the flash began.
    // flashAmount takes the time as an argument, so later moments can be asked about without
    // advancing the world.
    const double t0 = tw.world.time();
    EXPECT_FLOAT_EQ(body.flashAmount(t0), 1.0f);
    EXPECT_FLOAT_EQ(head.flashAmount(t0), 1.0f);
    EXPECT_GT(body.flashAmount(t0 + 0.05), body.flashAmount(t0 + 0.1));
    EXPECT_GT(body.flashAmount(t0 + 0.1), 0.0f);
    EXPECT_EQ(body.flashAmount(t0 + 0.2), 0.0f);
    body.flash(0.0f);  // ignored: keeps the running flash
    EXPECT_GT(body.flashAmount(t0 + 0.1), 0.0f);
    // The bound operation a data file can call.
    std::string err;
    // Operations are found by name at run time. This checks that the name and a numeric argument
    // are accepted, not the flash that follows.
    ASSERT_TRUE(callOperation(head, "Flash", Json(0.5), err)) << err;
}

TEST(ParticleTest, BurstsFlyOutFallAndEndWhileLoopsKeepAStream) {
    TestWorld tw;
    SceneObject& o = tw.scene().createObject("Sparks");
    ParticleBurst& p = o.addComponent<ParticleBurst>();
    p.count = 20, p.lifetime = 0.5f, p.speed = 4.0f, p.gravity = 10.0f;
    p.Play();
    // Asks for the particles at a time after the start instead of stepping a simulation, so the
    // checks can jump to moments in any order.
    auto live = [&](double dt) {
        std::vector<Particle> out;
        p.evaluate(p.startTime() + dt, Vec3(0.0f), Vec3(0, 1, 0), out);
        return out;
    };
    EXPECT_EQ(live(0.0).size(), 20u);
    EXPECT_EQ(live(0.6).size(), 0u);
    // Both times fall inside the lifetime of 0.5, so both lists should hold all 20 particles and
    // index i should mean the same particle in each. The loop below depends on that.
    const auto early = live(0.05), late = live(0.45);
    float spreadEarly = 0.0f, spreadLate = 0.0f, yEarly = 0.0f, yLate = 0.0f;
    for (std::size_t i = 0; i < early.size(); ++i) {
        spreadEarly += glm::length(early[i].position), spreadLate += glm::length(late[i].position);
        // Heights are compared as sums because particles fly in different directions and a single
        // one need not show the trend. Fading and shrinking must hold for each particle.
        yEarly += early[i].position.y, yLate += late[i].position.y;
        EXPECT_LT(late[i].color.a, early[i].color.a);
        EXPECT_LT(late[i].size, early[i].size);
    }
    EXPECT_GT(spreadLate, spreadEarly);
    EXPECT_LT(yLate, yEarly);                                 // gravity wins by the end
    EXPECT_EQ(live(0.3)[3].position, live(0.3)[3].position);  // a pure function of time

    p.loop = true;
    // At 0.6 the one-shot burst was already empty, and 7.3 is more than fourteen lifetimes in. The
    // flag takes effect without another Play().
    for (double t : {0.6, 2.0, 7.3}) EXPECT_EQ(live(t).size(), 20u) << t;

    // A one-shot that removes itself once its particles are gone.
    SceneObject& fx = tw.scene().createObject("HitFx");
    ParticleBurst& b = fx.addComponent<ParticleBurst>();
    b.lifetime = 0.3f, b.removeWhenDone = true;
    b.Play();
    // The object is expected to be destroyed during the test, so its life is followed through a
    // Ref, which then tests false. The plain references fx and b must not be used after that.
    Ref<SceneObject> ref = &fx;
    // About 0.2 after Play() the lifetime of 0.3 is still running, so the object must remain. The
    // second wait brings it to about 0.4, past the end.
    tw.until(tw.world.time() + 0.2);
    EXPECT_TRUE(ref);
    tw.until(tw.world.time() + 0.2);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace brawler::test

/*
 * Checks two geometric queries: the point of a collider closest to a given point, and the
 * triangles of the walkable level geometry. The first test places shapes in one scene and runs a
 * table of hand-worked queries. The others feed collectWalkableGeometry a scene that is loaded but
 * not made the world's scene, then one built in code, and compare counts, winding and bounds.
 * Vertices come out collider by collider, so a shape's corners are found by offset.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PhysicsTestSupport.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/StaticGeometry.h"

namespace brawler::test {
namespace {

// Bounds the straight-line distance, so the error of all three axes together must stay under 1e-4;
// a NaN fails too, because it compares false.
void expectNear(Vec3 a, Vec3 b, const std::string& what) {
    EXPECT_LT(glm::length(a - b), 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z
                                         << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST(ClosestPoint, OfEachShape) {
    TestWorld tw;
    Scene& s = tw.scene();
    // A box turned right by 90 degrees (its +x now points along +z), stretched 2x along its x.
    SceneObject& b = object(s, "Box", Vec3(1, 2, 3));
    // Turn and stretch together show up swapped axes or a wrong sign. The local centre 0.5 is
    // stretched to 1 and turned onto +z, giving world z = 3 + 1 = 4; the box then spans x 0.5 to
    // 1.5, y 1.5 to 2.5 and z 3 to 5.
    b.transform().setRotation(quatFromEuler(Vec3(0, 90, 0)));
    b.transform().setLocalScale(Vec3(2, 1, 1));
    auto& boxC = add<BoxCollider>(
        b, [](BoxCollider& c) { c.center = Vec3(0.5f, 0, 0); });  // world centre (1, 2, 4)
    SceneObject& sp = object(s, "Sphere", Vec3(0.0f));
    // The largest scale applies in all directions: 0.5 * 3 = 1.5, also along z, where the scale is
    // 1.
    sp.transform().setLocalScale(Vec3(1, 3, 1));  // radius 1.5
    auto& sphereC = sp.addComponent<SphereCollider>();
    SceneObject& cap = object(s, "Capsule", Vec3(0, 0, 20));
    auto& capC = add<CapsuleCollider>(cap, [](CapsuleCollider& c) {
        // The height includes the round ends and direction 0 lays the capsule along x, so it
        // reaches from x = -1.5 to 1.5.
        c.height = 3.0f;
        c.direction = 0;
    });
    SceneObject& hero = object(s, "Hero", Vec3(0, 0, -20));
    auto& heroC =
        add<CharacterController>(hero, [](CharacterController& c) { c.center = Vec3(0, 1, 0); });
    SceneObject& m = object(s, "Mesh", Vec3(0, 0, 40));
    auto& meshC = add<MeshCollider>(m, [](MeshCollider& c) {
        c.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        c.indices = {0, 1, 2};
    });

    // A query inside a solid gives back the query itself. The last row by hand: the local point
    // (2, 0, 2) drops onto the edge x + z = 1 at (0.5, 0, 0.5), which the object's position moves
    // to z = 40.5.
    const struct {
        const char* what;
        Collider* collider;
        Vec3 query, expected;
    } cases[] = {
        {"box beyond its far end", &boxC, {1, 2, 10}, {1, 2, 5}},
        {"box beside it", &boxC, {5, 2, 4}, {1.5f, 2, 4}},
        {"box past a corner", &boxC, {-3, -3, 0}, {0.5f, 1.5f, 3}},
        {"box inside", &boxC, {1.2f, 2.1f, 4.5f}, {1.2f, 2.1f, 4.5f}},
        {"sphere outside", &sphereC, {0, 0, 5}, {0, 0, 1.5f}},
        {"sphere inside", &sphereC, {0.5f, 0, 0}, {0.5f, 0, 0}},
        {"capsule off its end", &capC, {5, 0, 20}, {1.5f, 0, 20}},
        {"capsule off its side", &capC, {0.5f, 4, 20}, {0.5f, 0.5f, 20}},
        {"mover above", &heroC, {0, 10, -20}, {0, 2, -20}},
        {"mover beside its feet", &heroC, {3, 0.5f, -20}, {0.5f, 0.5f, -20}},
        {"mesh above", &meshC, {0.2f, 5, 40.2f}, {0.2f, 0, 40.2f}},
        {"mesh off its long edge", &meshC, {2, 0, 42}, {0.5f, 0, 40.5f}},
    };
    for (const auto& c : cases) expectNear(c.collider->closestPoint(c.query), c.expected, c.what);
}

TEST(WalkableGeometry, IsCollectedFromADormantScene) {
    TestWorld tw;
    // Floor and Ramp are to be collected. Wall is not marked walkable, Zone is a trigger, Lid
    // hangs under a rigid body, Hidden is inactive and Hero has no walkable collider. The ramp's
    // third triangle names vertex 9 of a mesh with 4 and must be dropped.
    const Json doc = Json::parse(R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "fields": {"size": [10, 1, 10], "walkable": true}}]},
        {"name": "Ramp", "position": [20, 0, 0], "scale": [2, 1, 2],
         "components": [{"type": "MeshCollider", "fields": {"walkable": true,
            "vertices": [[0, 0, 0], [0, 0, 1], [1, 0.5, 1], [1, 0.5, 0]], "indices": [0, 1, 2, 0, 2, 3, 0, 1, 9]}}]},
        {"name": "Wall", "components": [{"type": "BoxCollider", "fields": {"size": [1, 3, 1]}}]},
        {"name": "Zone", "components": [{"type": "BoxCollider", "fields": {"walkable": true, "isTrigger": true}}]},
        {"name": "Crate", "components": [{"type": "RigidBody",
            "fields": {"mass": 3, "isKinematic": true, "freezeRotationY": true, "drag": 0.5}}],
         "children": [{"name": "Lid", "components": [{"type": "BoxCollider", "fields": {"walkable": true}}]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "BoxCollider", "fields": {"walkable": true}}]},
        {"name": "Hero", "components": [
            {"type": "CharacterController", "fields": {"radius": 0.4, "height": 1.8, "center": [0, 0.9, 0],
                "stepOffset": 0.25, "slopeLimit": 50, "skinWidth": 0.05}},
            {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.5, "direction": 2}},
            {"type": "SphereCollider", "fields": {"radius": 2, "isTrigger": true, "hitsTriggers": true}}]}]})");
    Scene dormant(tw.world, "dormant");
    std::string err;
    ASSERT_NE(SceneLoader::buildFile(dormant, tw.world.service<AssetStore>(), doc, false,
                                     "walk.json", err),
              nullptr)
        << err;

    const WalkableGeometry g = collectWalkableGeometry(dormant);
    EXPECT_EQ(tw.world.findService<PhysicsWorld>(), nullptr);  // nothing woke
    ASSERT_EQ(g.vertices.size(), 12u);  // the floor's corners, then the ramp's
    ASSERT_EQ(g.indices.size(), 3u * (12 + 2));
    auto normal = [&](std::size_t t) {
        const Vec3 a = g.vertices[static_cast<std::size_t>(g.indices[3 * t])];
        const Vec3 b = g.vertices[static_cast<std::size_t>(g.indices[3 * t + 1])];
        const Vec3 c = g.vertices[static_cast<std::size_t>(g.indices[3 * t + 2])];
        return std::make_pair(glm::normalize(glm::cross(b - a, c - a)), (a + b + c) / 3.0f);
    };
    int up = 0;
    for (std::size_t t = 0; t < 12; ++t) {
        const auto [n, middle] = normal(t);
        // The normal must point the same way as the line from the box's centre to the triangle; a
        // reversed winding makes the product negative.
        EXPECT_GT(glm::dot(n, middle - Vec3(0, -0.5f, 0)), 0.0f)
            << "box triangle " << t << " faces inwards";
        if (n.y > 0.99f) {
            ++up;
            EXPECT_NEAR(middle.y, 0.0f, 1e-5f);
        }
    }
    EXPECT_EQ(up, 2);
    // Scaled, the ramp climbs 0.5 over 2, so its normal has y = 4 / sqrt(17), about 0.97.
    for (std::size_t t = 12; t < 14; ++t) EXPECT_GT(normal(t).first.y, 0.9f);
    // Index 10 is the ramp's vertex 2, after the floor's 8 corners: (1, 0.5, 1) times (2, 1, 2),
    // moved by 20 along x.
    expectNear(g.vertices[10], Vec3(22, 0.5f, 2), "ramp corner, scaled");
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& v : g.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    // The wall, 3 high around the origin, would stretch these bounds to y = -1.5 and 1.5 if it
    // slipped in.
    expectNear(lo, Vec3(-5, -1, -5), "lowest corner");
    expectNear(hi, Vec3(22, 0.5f, 5), "highest corner");

    // The fields came from the file.
    SceneObject* crate = dormant.findIncludingInactive("Crate");
    const RigidBody& rb = *crate->getComponent<RigidBody>();
    EXPECT_EQ(rb.mass, 3.0f);
    EXPECT_TRUE(rb.isKinematic);
    EXPECT_TRUE(rb.freezeRotationY);
    EXPECT_FALSE(rb.freezeRotationX);
    EXPECT_EQ(rb.drag, 0.5f);
    SceneObject* hero = dormant.findIncludingInactive("Hero");
    const auto& cc = *hero->getComponent<CharacterController>();
    EXPECT_EQ(cc.radius, 0.4f);
    EXPECT_EQ(cc.height, 1.8f);
    EXPECT_EQ(cc.center, Vec3(0, 0.9f, 0));
    EXPECT_EQ(cc.stepOffset, 0.25f);
    EXPECT_EQ(cc.slopeLimit, 50.0f);
    EXPECT_EQ(cc.skinWidth, 0.05f);
    EXPECT_EQ(hero->getComponent<CapsuleCollider>()->direction, 2);
    EXPECT_TRUE(hero->getComponent<SphereCollider>()->hitsTriggers);
}

// The floor alone yields triangles: 12 * 3 = 36 indices. The lift is left out because it has a
// rigid body, even though a kinematic one. The bad mesh still hands over its 2 vertices, so there
// are 8 + 2 = 10, though no index refers to them.
TEST(WalkableGeometry, LeavesOutWhatMovesAndBadTriangles) {
    TestWorld tw;
    Scene& s = tw.scene();
    SceneObject& floor = floorBox(s);
    floor.getComponent<BoxCollider>()->walkable = true;
    SceneObject& lift = box(s, "Lift", Vec3(5, 1, 0), Vec3(2, 0.2f, 2));
    lift.getComponent<BoxCollider>()->walkable = true;
    lift.addComponent<RigidBody>().isKinematic = true;
    SceneObject& bad = object(s, "Bad", Vec3(0.0f));
    add<MeshCollider>(bad, [](MeshCollider& m) {
        m.walkable = true;
        m.vertices = {{0, 0, 0}, {1, 0, 0}};
        m.indices = {0, 1, 2, -1, 0, 1, 0, 1};  // no whole, valid triangle
    });
    const WalkableGeometry g = collectWalkableGeometry(s);
    EXPECT_EQ(g.indices.size(), 36u);
    EXPECT_EQ(g.vertices.size(), 10u);
    tw.frames(2);  // the bad mesh is in no one's way either, and nothing breaks
    // The query lies on the line between the bad mesh's two vertices and touches the floor's top,
    // so a count of 1 means the floor alone.
    EXPECT_EQ(tw.world.service<PhysicsWorld>().overlapSphere(Vec3(0.5f, 0, 0), 0.1f).size(), 1u);
}

}  // namespace
}  // namespace brawler::test

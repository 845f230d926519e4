/*
 * Builds small floors with walls and blocks, puts agents and sensors on them, steps time and
 * checks where things end up and what the navigation code reports. Many agent tests share a
 * fixture that bakes an arena before the test body starts; they then place agents, give
 * destinations and run frames. The crowd and velocity tests feed the project's own classes and
 * Detour's the same input side by side and demand exactly equal results, so both sides must get
 * the same calls in the same order. The scene tests go through JSON loading, and the range sensor
 * tests use a fixture that bakes no mesh.
 */
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Register.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/navigation/Crowd.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavigationService.h"
#include "platform/navigation/RangeSensor.h"
#include "platform/navigation/VelocitySampler.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace brawler {
namespace {

using test::TestWorld;

// Closed boxes, as a collider would hand them over.
void addBox(WalkableGeometry& g, Vec3 centre, Vec3 size) {
    const Vec3 h = size * 0.5f;
    // The new corners start after those already stored, so indices are shifted by this base and
    // several boxes can share one geometry.
    const int base = static_cast<int>(g.vertices.size());
    // The three low bits of i choose the side on x, y and z: corner 0 is the minimum, 7 the
    // maximum, and 6 (binary 110) is low x, high y, high z.
    for (int i = 0; i < 8; ++i)
        g.vertices.push_back(centre +
                             Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    // Corners run so that the normals point outwards. The first face is the top: 2 to 6 goes along
    // +z and 2 to 7 along +x and +z, whose cross product points up. Reversing the order would turn
    // the floor's top face down.
    const int faces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 4, 6, 2},
                             {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // Each four-cornered face becomes two triangles that share the diagonal from f[0] to f[2], so
    // a box adds 8 vertices and 36 indices.
    for (const auto& f : faces)
        for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) g.indices.push_back(base + k);
}

// A 20x20 floor with its top at y = 0 and a wall across the middle, 12 wide, from x -6 to 6.
WalkableGeometry arenaWithWall() {
    // The wall spans z -0.5 to 0.5 and y 0 to 3, standing on the floor. The floor reaches x -10 to
    // 10, which leaves a gap 4 wide at either end of the wall, before any room is kept for the
    // agent's radius.
    WalkableGeometry g;
    addBox(g, {0, -0.5f, 0}, {20, 1, 20});
    addBox(g, {0, 1.5f, 0}, {12, 3, 1});
    return g;
}

// Looks from above and ignores height. The comparisons are strict, so a point exactly on a face of
// the wall counts as outside.
bool insideWall(Vec3 p) {
    return std::abs(p.x) < 6.0f && std::abs(p.z) < 0.5f;
}

// GoogleTest makes a new fixture object for each test, so every test here starts with its own
// world and a freshly baked arena, and nothing carries over between them.
class Navigation : public ::testing::Test {
  protected:
    void SetUp() override {
        nav = &tw.world.service<NavigationService>();
        const WalkableGeometry g = arenaWithWall();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // mesh being there.
        ASSERT_TRUE(nav->buildFromTriangles(g.vertices, g.indices));
    }
    // The position is set before the component is added, so the agent first appears where the test
    // wants it and not at the object's starting place.
    NavAgent& agentAt(Vec3 p, const std::string& name = "Agent") {
        SceneObject& o = tw.scene().createObject(name);
        o.transform().setPosition(p);
        return o.addComponent<NavAgent>();
    }
    Vec3 pos(NavAgent& a) { return a.transform().position(); }
    // Runs until the agent stands still (or time runs out); returns seconds taken.
    double settle(NavAgent& a, double maxSeconds) {
        const double t0 = tw.world.time();
        Vec3 last = pos(a);
        int still = 0;
        while (tw.world.time() - t0 < maxSeconds && still < 30) {
            tw.frames(1);
            still = glm::distance(pos(a), last) < 1e-5f ? still + 1 : 0;
            last = pos(a);
        }
        return tw.world.time() - t0;
    }

    TestWorld tw;
    // Points at a service that belongs to the world in tw, so it is good only as long as tw lives.
    NavigationService* nav = nullptr;
};

TEST_F(Navigation, ReachesGoalAroundWallAndStopsAtStoppingDistance) {
    const Vec3 start{0, 0, 5}, goal{0, 0, -5};
    std::vector<Vec3> path;
    ASSERT_TRUE(nav->findPath(start, goal, path));
    // A clear line would need just its two end points; more than two means that the path has at
    // least one corner in it.
    EXPECT_GT(path.size(), 2u) << "the straight line is blocked";

    struct Case {
        float stoppingDistance;
        float minLeft, maxLeft;
    };
    // With no stopping distance the agent must end within 0.1 of the goal. With 2 it must halt
    // between 1.8 and 2.05 away, so stopping too early fails as well as overrunning.
    for (const Case c : {Case{0.0f, 0.0f, 0.1f}, Case{2.0f, 1.8f, 2.05f}}) {
        SCOPED_TRACE(c.stoppingDistance);
        NavAgent& a = agentAt(start);
        a.stoppingDistance = c.stoppingDistance;
        a.setDestination(goal);
        tw.frames(1);
        // The straight line is 10 long. Even hugging the wall's corners, the way is 7.5 to (6,
        // 0.5), 1 along the wall's end and 7.5 to the goal, 16 in all, so a value above 14 can't
        // be the straight distance.
        EXPECT_GT(a.remainingDistance(), 14.0f) << "measured along the way around the wall";
        bool turned = false;
        // Allows 720 frames, 12 seconds at 60 a second. The wall is checked after each one,
        // because a check at the end would miss an agent that cut through.
        for (int i = 0; i < 60 * 12; ++i) {
            tw.frames(1);
            ASSERT_FALSE(insideWall(pos(a))) << "at frame " << i;
            const Vec3 v = a.velocity();
            // Facing is judged only above a speed of 2, where the direction of travel is well
            // defined; normalizing a zero velocity would not give a usable one. A dot product over
            // 0.95 means within about 18 degrees.
            if (glm::length(v) > 2.0f &&
                glm::dot(glm::normalize(v), a.transform().forward()) > 0.95f)
                turned = true;
            // The velocity may still be zero in the first frames, so standing still counts as
            // arrival only after frame 10.
            if (i > 10 && v == Vec3(0.0f)) break;
        }
        const float left = glm::distance(pos(a), goal);
        EXPECT_GE(left, c.minLeft);
        EXPECT_LE(left, c.maxLeft);
        EXPECT_TRUE(turned) << "the agent faces where it goes";
        EXPECT_EQ(a.velocity(), Vec3(0.0f));
        // The second case starts at the same spot, so the first agent has to go or the two would
        // be in each other's way.
        tw.scene().remove(a.object());
        tw.frames(1);
    }
}

TEST_F(Navigation, RotationIsLeftAloneWhenTurningIsOff) {
    NavAgent& a = agentAt({-8, 0, 5});
    a.updateRotation = false;
    const Quat before = a.transform().rotation();
    a.setDestination({8, 0, 5});
    tw.frames(60);
    // Shows that the agent did walk, more than one unit from -8; otherwise an unchanged rotation
    // would prove nothing.
    EXPECT_GT(pos(a).x, -7.0f);
    EXPECT_EQ(a.transform().rotation(), before);
}

TEST_F(Navigation, StaysPausedAcrossNewDestinationsUntilResumed) {
    NavAgent& a = agentAt({-8, 0, 5});
    a.setDestination({8, 0, 5});
    tw.frames(30);
    a.pause();
    const Vec3 held = pos(a);
    EXPECT_TRUE(a.isPaused());
    // The three destinations lie in different directions, so a new one that quietly ended the
    // pause would show as movement. The last of them, (0, 0, 9), is where the agent must go once
    // resumed.
    for (Vec3 d : {Vec3(8, 0, 8), Vec3(-8, 0, 8), Vec3(0, 0, 9)}) {
        a.setDestination(d);
        tw.frames(20);
        EXPECT_TRUE(a.isPaused());
        EXPECT_LT(glm::distance(pos(a), held), 1e-4f) << "a paused agent stands";
        EXPECT_EQ(a.velocity(), Vec3(0.0f));
    }
    a.resume();
    EXPECT_FALSE(a.isPaused());
    settle(a, 10.0);
    EXPECT_LT(glm::distance(pos(a), Vec3(0, 0, 9)), 0.1f) << "heads for the last destination given";
}

TEST_F(Navigation, MovedAgentCarriesOnFromWhereItLanded) {
    struct Case {
        bool paused;
        const char* what;
    };
    // Both cases move the object from outside in mid-walk. The paused one also checks that the
    // agent leaves the object there for 30 frames; the other must pick up the new place on the
    // very next frame.
    for (const Case c :
         {Case{true, "knocked back while paused"}, Case{false, "moved while walking"}}) {
        SCOPED_TRACE(c.what);
        NavAgent& a = agentAt({-8, 0, 5});
        a.setDestination({8, 0, 5});
        tw.frames(30);
        if (c.paused) a.pause();
        const Vec3 landing{-6, 0.3f, 8};  // thrown back and up a little
        a.transform().setPosition(landing);
        if (c.paused) {
            tw.frames(30);
            // Compared exactly and with the height of 0.3 included: while paused, the agent does
            // not even set its object down on the surface.
            EXPECT_EQ(pos(a), landing) << "the agent does not pull its object back";
            EXPECT_TRUE(a.isOnNavMesh());
            a.resume();
        }
        tw.frames(1);
        // One frame's walk is at most speed / 60, so a larger horizontal distance would mean that
        // the agent jumped back to its old place. Height is left out because the step from 0.3
        // down to the floor is expected and is checked next.
        EXPECT_LT(glm::distance(Vec3(pos(a).x, 0, pos(a).z), Vec3(landing.x, 0, landing.z)),
                  a.speed / 60.0f + 1e-3f)
            << "first step starts at the landing point";
        EXPECT_NEAR(pos(a).y, 0.0f, 0.05f) << "back on the surface";
        settle(a, 10.0);
        EXPECT_LT(glm::distance(pos(a), Vec3(8, 0, 5)), 0.1f);
        tw.scene().remove(a.object());
        tw.frames(1);
    }
}

// Bodies bumping into it move the object a little: the agent goes on from there on the way it
// had, without planning again.
TEST_F(Navigation, BumpedAgentKeepsItsWayAroundTheWall) {
    const Vec3 goal{0, 0, -5};
    NavAgent& a = agentAt({0, 0, 5});
    a.setDestination(goal);
    tw.frames(45);
    const float before = a.remainingDistance();
    // Makes sure the agent is still behind the wall after 45 frames. Were the straight line nearly
    // as long as the way left, the checks below could not tell a kept route from a direct one.
    ASSERT_GT(before, glm::distance(pos(a), goal) + 1.0f) << "the way goes round the wall";
    // The bump is 0.25 long (0.2 across and 0.15 back), so the way left can change by about that
    // much. The tolerance of 0.5 covers it but not a fall back to the straight-line distance.
    const Vec3 bumped = pos(a) + Vec3(0.2f, 0.0f, 0.15f);
    a.transform().setPosition(bumped);
    // Read before another frame runs, so the answer has to allow for the moved object straight
    // away.
    const float after = a.remainingDistance();
    EXPECT_GT(after, glm::distance(bumped, goal) + 1.0f) << "still measured along the way round";
    EXPECT_NEAR(after, before, 0.5f);
    tw.frames(1);
    EXPECT_LT(glm::distance(Vec3(pos(a).x, 0, pos(a).z), Vec3(bumped.x, 0, bumped.z)),
              a.speed / 60.0f + 1e-3f)
        << "walks on from where it was bumped";
    settle(a, 10.0);
    EXPECT_LT(glm::distance(pos(a), goal), 0.1f);
}

TEST_F(Navigation, OnNavMeshOnlyWhereTheMeshIs) {
    NavAgent& a = agentAt({0, 0, 5});
    struct Case {
        Vec3 at;
        bool on;
    };
    // Half a unit above the floor still counts as on the mesh; x = 15 is past the floor's edge at
    // 10, and the next two are far above and below it. The last case returns to the start, so
    // having been off the mesh must not stick.
    for (const Case c : {Case{{0, 0, 5}, true}, Case{{3, 0.5f, -7}, true}, Case{{15, 0, 5}, false},
                         Case{{0, 10, 5}, false}, Case{{0, -6, 5}, false}, Case{{0, 0, 5}, true}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
        a.transform().setPosition(c.at);
        // Asked both right after the move and again after a frame: the answer must not wait for an
        // update, nor may the update change it.
        EXPECT_EQ(a.isOnNavMesh(), c.on);
        tw.frames(1);
        EXPECT_EQ(a.isOnNavMesh(), c.on);
    }
    // Off the mesh it neither moves nor moves its object.
    a.transform().setPosition({15, 0, 5});
    a.setDestination({0, 0, -5});
    tw.frames(30);
    EXPECT_EQ(pos(a), Vec3(15, 0, 5));
    EXPECT_EQ(a.velocity(), Vec3(0.0f));
}

// A block's top is mesh too, but nothing walks up to it: the closest reachable point keeps to
// the part of the mesh the start stands on.
TEST(NavigationReach, TheClosestReachablePointKeepsToTheStartsPart) {
    TestWorld tw;
    NavigationService& nav = tw.world.service<NavigationService>();
    WalkableGeometry g;
    addBox(g, {0, -0.5f, 0}, {20, 1, 20});
    addBox(g, {5, 0.6f, 5}, {4, 1.2f, 4});  // top at 1.2, edges at 3 and 7
    ASSERT_TRUE(nav.buildFromTriangles(g.vertices, g.indices));
    Vec3 onTop;
    ASSERT_TRUE(nav.nearestPoint({5, 1.3f, 5}, {1, 1, 1}, onTop));
    // The mesh lies at about 0 on the floor and 1.2 on the block, so a height over 1 tells the two
    // apart.
    ASSERT_GT(onTop.y, 1.0f);  // the top is on the mesh
    struct Case {
        Vec3 from, to;
        float y;                     // of the answer
        float minAcross, maxAcross;  // from `to` to the answer, horizontally
    };
    // The distances follow from the block's edges plus the room kept for the agent. From the top's
    // centre the edge is 2 away, and 0.4 to 1 of clearance gives 2.4 to 3. From x = 6.5 the edge
    // at 7 is 0.5 away, which gives 0.9 to 1.5. In the last row a point half a unit in from the
    // near corner, (3.5, 3.5), is about 6.67 from (-3, 2).
    const Case cases[] = {
        {{-5, 0, -5}, {5, 1.3f, 5}, 0.0f, 2.4f, 3.0f},     // the top's centre: beside the block
        {{-5, 0, -5}, {6.5f, 1.3f, 5}, 0.0f, 0.9f, 1.5f},  // near its east edge: by that edge
        {{-5, 0, -5}, {-3, 0, 2}, 0.0f, 0.0f, 0.05f},      // on the floor: itself
        {{5, 1.2f, 5}, {-3, 0, 2}, 1.2f, 6.5f, 7.5f},      // from the top: on the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y << "," << c.to.z);
        Vec3 out;
        ASSERT_TRUE(nav.closestReachable(c.from, c.to, out));
        EXPECT_NEAR(out.y, c.y, 0.25f);
        // Height is left out, since the answer may lie on another level than the point asked for:
        // the first two rows ask at 1.3 and expect an answer on the floor.
        const float across = glm::length(Vec2(out.x - c.to.x, out.z - c.to.z));
        EXPECT_GE(across, c.minAcross);
        EXPECT_LE(across, c.maxAcross);
    }
    Vec3 out;
    EXPECT_FALSE(nav.closestReachable({-5, 0, -5}, {60, 0, 60}, out));  // far off the mesh
}

TEST(NavigationNoMesh, AgentsWaitForAMesh) {
    TestWorld tw;
    SceneObject& o = tw.scene().createObject("Agent");
    o.transform().setPosition({-8, 0, 5});
    NavAgent& a = o.addComponent<NavAgent>();
    a.setDestination({8, 0, 5});
    tw.frames(10);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_EQ(o.transform().position(), Vec3(-8, 0, 5));
    // The remembered destination is taken up once there is somewhere to walk.
    const WalkableGeometry g = arenaWithWall();
    ASSERT_TRUE(tw.world.service<NavigationService>().buildFromTriangles(g.vertices, g.indices));
    // True without a frame in between, so an agent that existed before the mesh is taken onto it
    // as soon as it is built or asked about.
    EXPECT_TRUE(a.isOnNavMesh());
    tw.frames(60);
    EXPECT_GT(o.transform().position().x, -6.0f);
}

TEST_F(Navigation, BadTrianglesAreRefusedAndTheMeshKept) {
    NavAgent& a = agentAt({0, 0, 5});
    struct Case {
        std::vector<Vec3> v;
        std::vector<int> i;
        NavBuildSettings s;
    };
    NavBuildSettings negative;
    negative.agentRadius = -1.0f;
    const std::vector<Vec3> quad{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // In order: an index of 7 with four vertices, two indices that make no whole triangle, no
    // geometry at all, a negative radius, and a triangle standing upright in the plane x = 0,
    // which offers no ground to walk on.
    for (const Case& c : {Case{quad, {0, 1, 7}, {}}, Case{quad, {0, 1}, {}}, Case{{}, {}, {}},
                          Case{quad, {0, 1, 2}, negative},
                          Case{{{0, 0, 0}, {0, 5, 0}, {0, 5, 5}}, {0, 1, 2}, {}}}) {
        const std::size_t errorsBefore = tw.logLines->lines.size();
        EXPECT_FALSE(nav->buildFromTriangles(c.v, c.i, c.s));
        // A refusal must add at least one line to the log. The size check also comes before
        // back(), so the lines read below belong to this build and not to an earlier one.
        ASSERT_GT(tw.logLines->lines.size(), errorsBefore);
        EXPECT_EQ(tw.logLines->lines.back().level, LogLevel::Error);
        EXPECT_EQ(tw.logLines->lines.back().text.rfind("navigation: ", 0), 0u)
            << tw.logLines->lines.back().text;
        // The mesh from SetUp is still in use and the agent still stands on it: a refused build
        // must not clear the old mesh first.
        EXPECT_TRUE(nav->hasNavMesh());
        EXPECT_TRUE(a.isOnNavMesh());
    }
}

TEST_F(Navigation, CrowdGrowsForHundredsOfAgentsAndKeepsTheirState) {
    // This agent has a place, a destination and a pause before the others arrive, so it shows
    // whether growing the crowd loses any of them.
    NavAgent& held = agentAt({-8, 0, 8}, "Held");
    held.setDestination({8, 0, 8});
    tw.frames(10);
    held.pause();
    const Vec3 heldAt = pos(held);
    std::vector<NavAgent*> crowd;
    // Fills 15 rows of 20 from z = -9 to -0.6, on the far side of the wall from the goal at z = 9,
    // so the whole crowd must go round the wall's ends.
    for (int i = 0; i < 300; ++i) {
        NavAgent& a = agentAt({-9.0f + 0.9f * static_cast<float>(i % 20), 0,
                               -9.0f + 0.6f * static_cast<float>(i / 20)});
        a.radius = 0.25f;
        a.setDestination({0, 0, 9});
        crowd.push_back(&a);
    }
    // Checked before a frame runs, so room for the 300 and the held agent must be made as they are
    // added.
    EXPECT_GE(nav->crowdCapacity(), 301);
    EXPECT_EQ(nav->agentCount(), 301u);
    std::vector<Vec3> starts;
    for (NavAgent* a : crowd) starts.push_back(pos(*a));
    tw.frames(60);
    EXPECT_TRUE(nav->brawling()) << "so many agents thin out their dearest steps";
    // Removing agents mid-run leaves the rest walking.
    for (int i = 0; i < 300; i += 3)
        tw.scene().remove(crowd[static_cast<std::size_t>(i)]->object());
    tw.frames(60);
    int walked = 0;
    for (int i = 0; i < 300; ++i) {
        // These agents were removed above, so their pointers no longer lead to live objects and
        // must not be followed.
        if (i % 3 == 0) continue;
        NavAgent& a = *crowd[static_cast<std::size_t>(i)];
        EXPECT_TRUE(a.isOnNavMesh());
        EXPECT_FALSE(insideWall(pos(a)));
        walked += glm::distance(pos(a), starts[static_cast<std::size_t>(i)]) > 1.0f ? 1 : 0;
    }
    EXPECT_GT(walked, 180) << "most of the 200 left are on their way";
    // 300 less the 100 removed, plus the held agent.
    EXPECT_EQ(nav->agentCount(), 201u);
    EXPECT_TRUE(held.isPaused());
    EXPECT_LT(glm::distance(pos(held), heldAt), 1e-4f);
    held.resume();
    settle(held, 10.0);
    EXPECT_LT(glm::distance(pos(held), Vec3(8, 0, 8)), 0.5f);
}

// Chasers of one target look its point up once between them; each still gets its own
// target, and a new mesh answers afresh.
TEST_F(Navigation, ChasersFollowTheirOwnTargetOnTheMeshInUse) {
    NavAgent& a = agentAt({-8, 0, 5}, "A");
    NavAgent& b = agentAt({-8, 0, 7}, "B");
    NavAgent& c = agentAt({-8, 0, 9}, "C");
    const Vec3 shared{8, 0, 5}, own{-8, 0, -5};
    // The destinations are given anew on every frame, as a chaser would do. This must not keep an
    // agent from getting anywhere: A has 16 to walk in 8 seconds.
    for (int i = 0; i < 60 * 8; ++i) {
        a.setDestination(shared);
        b.setDestination(own);
        c.setDestination(shared);
        tw.frames(1);
    }
    EXPECT_LT(glm::distance(pos(b), own), 0.5f);
    EXPECT_LT(glm::distance(pos(a), shared), 1.0f);  // A and C stand shoulder to shoulder
    EXPECT_LT(glm::distance(pos(c), shared), 1.0f);
    // The same arena 100 to the east: the old point is far off this mesh, so they stand.
    WalkableGeometry east = arenaWithWall();
    // The floor now runs from x 90 to 110 and the shared point is at x = 8. An answer remembered
    // from the old mesh would still send the agents off.
    for (Vec3& v : east.vertices) v.x += 100.0f;
    ASSERT_TRUE(nav->buildFromTriangles(east.vertices, east.indices));
    a.transform().setPosition({92, 0, 5});
    c.transform().setPosition({92, 0, 7});
    tw.frames(1);
    for (int i = 0; i < 60; ++i) {
        a.setDestination(shared);
        c.setDestination(shared);
        tw.frames(1);
    }
    EXPECT_LT(glm::distance(pos(a), Vec3(92, 0, 5)), 1e-3f);
    EXPECT_LT(glm::distance(pos(c), Vec3(92, 0, 7)), 1e-3f);
    EXPECT_EQ(a.velocity(), Vec3(0.0f));
}

// The service's crowd is Detour's crowd update with a cheaper neighbour search and sampling
// skipped where it can only answer zero: agent for agent and step for step it lands where
// Detour's own crowd does. Agents of two sizes; stops, new targets, leavers and newcomers in
// freed slots; a crush tighter than Detour's neighbour search takes in, and groups far apart
// on a wide floor (where the neighbour grid looks cells up instead of laying them out).
TEST(NavigationCrowd, StepsLikeDetoursOwnCrowd) {
    struct Case {
        const char* what;
        WalkableGeometry floor;
        NavBuildSettings settings;
        Vec3 origin;    // of the first group, a dozen to a row 0.3 apart
        Vec3 farGroup;  // every third agent starts here instead, when not at the origin
        Vec3 targets[3];
    };
    // 400 by 400 is a lot of ground to bake, so this floor uses cells of 1; the two groups start
    // about 300 apart on both axes.
    WalkableGeometry wide;
    addBox(wide, {0, -0.5f, 0}, {400, 1, 400});
    NavBuildSettings coarse;
    coarse.cellSize = 1.0f;
    const Case cases[] = {
        {"a crush round a wall",
         arenaWithWall(),
         {},
         {-9, 0, -9},
         {-9, 0, -9},
         {{0, 0, 8}, {7, 0, -8}, {-8, 0, 8}}},
        {"groups far apart",
         wide,
         coarse,
         {-150, 0, -150},
         {150, 0, 140},
         {{-140, 0, -150}, {160, 0, 150}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        // The crowds and the query below get only a bare pointer to the mesh. Declared before
        // them, it is destroyed after them.
        const NavMeshPtr mesh = buildNavMesh(c.floor.vertices, c.floor.indices, c.settings, err);
        ASSERT_TRUE(mesh) << err;
        constexpr int kAgents = 150;
        // What Detour allocates must go back through its own free function, which is why the
        // pointer carries it as its deleter.
        std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> theirs(dtAllocCrowd(), dtFreeCrowd);
        Crowd ours;
        ASSERT_TRUE(theirs->init(kAgents, 0.5f, mesh.get()));
        ASSERT_TRUE(ours.init(kAgents, 0.5f, mesh.get()));
        // Starts from Detour's values for slot 1 and sets the same changed copy on both crowds;
        // settings that differed would make the runs part for reasons that have nothing to do with
        // the code under test.
        dtObstacleAvoidanceParams ap = *theirs->getObstacleAvoidanceParams(1);
        ap.velBias = 0.5f;
        ap.adaptiveDivs = 5, ap.adaptiveRings = 2, ap.adaptiveDepth = 2;
        theirs->setObstacleAvoidanceParams(1, &ap);
        ours.setObstacleAvoidanceParams(1, &ap);
        std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(),
                                                                         dtFreeNavMeshQuery);
        ASSERT_FALSE(dtStatusFailed(query->init(mesh.get(), 512)));
        const dtQueryFilter filter;
        // Finds the polygon nearest to a point within 2 sideways and 4 up and down. The point on
        // the mesh goes out through the pointer, and the polygon is returned. Both crowds are then
        // given this one answer.
        auto target = [&](Vec3 at, float* point) {
            const float ext[3] = {2, 4, 2};
            dtPolyRef ref = 0;
            query->findNearestPoly(&at.x, ext, &filter, &ref, point);
            return ref;
        };
        std::vector<Vec3> starts(kAgents);
        // Adds the same agent to both crowds and requires the same slot number, since everything
        // later is compared slot by slot. A newcomer may land in a slot other than i, so its start
        // is filed under the slot.
        auto add = [&](int i) {
            dtCrowdAgentParams p{};
            p.radius = i % 4 == 0 ? 0.45f : 0.25f;
            p.height = 1.8f;
            p.maxAcceleration = 8.0f;
            p.maxSpeed = 3.0f + 0.1f * static_cast<float>(i % 5);
            p.collisionQueryRange = p.radius * 12.0f;
            p.pathOptimizationRange = p.radius * 30.0f;
            p.separationWeight = 2.0f;
            p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS |
                            DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE |
                            DT_CROWD_SEPARATION;
            p.obstacleAvoidanceType = 1;
            // Every third agent goes to the far group. In the first case both places are the same,
            // so all of them form one block.
            const Vec3 group = i % 3 == 2 ? c.farGroup : c.origin;
            const Vec3 at = group + Vec3(0.3f * static_cast<float>(i % 12), 0,
                                         0.3f * static_cast<float>(i / 12));
            const int a = theirs->addAgent(&at.x, &p);
            EXPECT_EQ(ours.addAgent(&at.x, &p), a);
            if (a >= 0) starts[static_cast<std::size_t>(a)] = at;
            float pt[3];
            const dtPolyRef ref = target(c.targets[i % 2], pt);
            theirs->requestMoveTarget(a, ref, pt);
            ours.requestMoveTarget(a, ref, pt);
            return a;
        };
        // Leaves ten slots empty for agents that join later.
        for (int i = 0; i < kAgents - 10; ++i) add(i);
        int crowded = 0;  // agents that had more in their query box than Detour's search takes
        for (int frame = 0; frame < 480; ++frame) {
            // From here on the crowds are changed in mid-run: every seventh agent loses its target
            // at frame 90 and gets the third one at 150. Each call is made on both crowds before
            // the next agent's turn.
            if (frame == 90)
                for (int i = 0; i < kAgents - 10; i += 7)
                    theirs->resetMoveTarget(i), ours.resetMoveTarget(i);
            if (frame == 150) {
                float pt[3];
                const dtPolyRef ref = target(c.targets[2], pt);
                for (int i = 0; i < kAgents - 10; i += 7)
                    theirs->requestMoveTarget(i, ref, pt), ours.requestMoveTarget(i, ref, pt);
            }
            // Takes out 13 agents, slots 3, 14 and so on up to 135. The 20 added at frame 240 fit
            // into these and the ten slots never used, which leaves three empty.
            if (frame == 200)
                for (int i = 3; i < kAgents - 10; i += 11)
                    theirs->removeAgent(i), ours.removeAgent(i);
            if (frame == 240)
                for (int i = 0; i < 20; ++i) add(i);
            theirs->update(1.0f / 60.0f, nullptr);
            ours.update(1.0f / 60.0f);
            for (int i = 0; i < kAgents; ++i) {
                const dtCrowdAgent& t = *theirs->getAgent(i);
                const dtCrowdAgent& o = *ours.getAgent(i);
                ASSERT_EQ(o.active, t.active) << "agent " << i << ", frame " << frame;
                // An empty slot may hold leftovers of an agent that has gone, so nothing past the
                // active flag is compared.
                if (!t.active) continue;
                ASSERT_EQ(o.state, t.state) << "agent " << i << ", frame " << frame;
                ASSERT_EQ(o.targetState, t.targetState) << "agent " << i << ", frame " << frame;
                // Neighbours are compared before positions, so a fault in the search is reported
                // as such and not as the drift it causes. Their order counts too.
                ASSERT_EQ(o.nneis, t.nneis) << "agent " << i << ", frame " << frame;
                for (int j = 0; j < t.nneis; ++j)
                    ASSERT_EQ(o.neis[j].idx, t.neis[j].idx) << "agent " << i << ", frame " << frame;
                for (int k = 0; k < 3; ++k) {
                    // Exact equality on purpose: each step starts from the last one's result, so
                    // even a tiny difference could grow, and the first frame that differs is the
                    // useful one to report.
                    ASSERT_EQ(o.npos[k], t.npos[k]) << "agent " << i << ", frame " << frame;
                    ASSERT_EQ(o.vel[k], t.vel[k]) << "agent " << i << ", frame " << frame;
                }
            }
            if (frame == 0) {
                // Slot 75 belongs to the first group and has the small radius of 0.25, so its
                // query range is 0.25 * 12 = 3, the same box that is counted here.
                const float* mid = ours.getAgent(kAgents / 2)->npos;
                for (int i = 0; i < kAgents - 10; ++i) {
                    const float* p = ours.getAgent(i)->npos;
                    crowded += std::abs(p[0] - mid[0]) < 3.0f && std::abs(p[2] - mid[2]) < 3.0f;
                }
            }
        }
        EXPECT_GT(crowded, 40) << "the start is packed well past the 32 Detour's search counts";
        int moved = 0;
        for (int i = 0; i < kAgents; ++i) {
            const dtCrowdAgent& o = *ours.getAgent(i);
            // A reused slot holds the newcomer's start, so the distance is that of the agent now
            // in it.
            const Vec3 from = starts[static_cast<std::size_t>(i)];
            moved += o.active &&
                     glm::distance(Vec3(o.npos[0], 0, o.npos[2]), Vec3(from.x, 0, from.z)) > 5.0f;
        }
        EXPECT_GT(moved, 30) << "the crowd went its ways";
    }
}

// A staggered crowd samples each agent's velocity every other step and keeps the last answer
// in between, on a beat of the agent's own: neighbouring slots take turns, so half the crowd
// samples on any one step. Unstaggered, every agent samples every step. One walking agent per
// crowd, in slot 0 to 3, shows its own beat in the crowd's sample count.
TEST(NavigationCrowd, AStaggeredCrowdSamplesEachAgentEveryOtherStepOnItsOwnBeat) {
    const WalkableGeometry floor = arenaWithWall();
    std::string err;
    const NavMeshPtr mesh = buildNavMesh(floor.vertices, floor.indices, {}, err);
    ASSERT_TRUE(mesh) << err;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(),
                                                                     dtFreeNavMeshQuery);
    ASSERT_FALSE(dtStatusFailed(query->init(mesh.get(), 512)));
    const dtQueryFilter filter;
    const float goal[3] = {8, 0, 8}, ext[3] = {2, 4, 2};
    float target[3];
    dtPolyRef targetRef = 0;
    query->findNearestPoly(goal, ext, &filter, &targetRef, target);
    ASSERT_NE(targetRef, 0u);
    dtCrowdAgentParams p{};
    p.radius = 0.4f, p.height = 1.8f, p.maxAcceleration = 8.0f, p.maxSpeed = 3.5f;
    p.collisionQueryRange = 4.8f, p.pathOptimizationRange = 12.0f, p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OBSTACLE_AVOIDANCE;
    const float start[3] = {-8, 0, -8};
    for (const bool staggered : {false, true}) {
        for (int slot = 0; slot < 4; ++slot) {
            SCOPED_TRACE(testing::Message()
                         << (staggered ? "staggered" : "every step") << ", slot " << slot);
            Crowd crowd;
            ASSERT_TRUE(crowd.init(8, 0.5f, mesh.get()));
            crowd.setStaggered(staggered);
            // Fills the slots from 0 up to the wanted one and then empties those before it, so the
            // one agent left sits in exactly that slot.
            for (int i = 0; i <= slot; ++i) ASSERT_EQ(crowd.addAgent(start, &p), i);
            for (int i = 0; i < slot; ++i) crowd.removeAgent(i);
            ASSERT_TRUE(crowd.requestMoveTarget(slot, targetRef, target));
            std::string beat, expected;
            for (int step = 0; step < 12; ++step) {
                crowd.update(1.0f / 60.0f);
                // The count has to be that of the latest step alone; one that added up over steps
                // could never give a dot after an x.
                beat += crowd.velocitySampleCount() > 0 ? 'x' : '.';
                // The first step has nothing to keep yet.
                expected += !staggered || step == 0 || (step + slot) % 2 == 0 ? 'x' : '.';
            }
            EXPECT_EQ(beat, expected);
            // At an acceleration of 8, a step of 1/60 adds at most 0.13, so 12 steps reach 1.6 at
            // best. Going over 1 takes at least 8 of them, so the agent must speed up on steps
            // that reuse the last sample too.
            EXPECT_GT(dtVlen(crowd.getAgent(slot)->vel), 1.0f) << "it walks all the while";
        }
    }
}

// Velocity sampling gives what Detour's obstacle avoidance gives, float for float: every
// sampling setting the crowd uses and a finer one, neighbours ahead, overlapping and standing,
// walls met, touched and behind, no speed or no wish to move. (Odd division counts only: with
// an even one Detour samples an unset stack value.)
TEST(NavigationCrowd, SamplesVelocitiesLikeDetour) {
    std::unique_ptr<dtObstacleAvoidanceQuery, void (*)(dtObstacleAvoidanceQuery*)> theirs(
        dtAllocObstacleAvoidanceQuery(), dtFreeObstacleAvoidanceQuery);
    ASSERT_TRUE(theirs->init(VelocitySampler::kMaxCircles, VelocitySampler::kMaxSegments));
    VelocitySampler ours;
    // A fixed seed repeats the same rounds from run to run with a given standard library, so a
    // failing round number can be run again.
    std::mt19937 rng(7);
    auto uni = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    struct Setting {
        int divs, rings, depth;
    };
    const Setting settings[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}, {9, 4, 5}};
    int picked = 0, avoided = 0;
    for (const Setting& st : settings) {
        dtObstacleAvoidanceParams p{};
        p.velBias = 0.5f, p.weightDesVel = 2.0f, p.weightCurVel = 0.75f, p.weightSide = 0.75f;
        p.weightToi = 2.5f, p.horizTime = 2.5f, p.gridSize = 33;
        p.adaptiveDivs = static_cast<unsigned char>(st.divs);
        p.adaptiveRings = static_cast<unsigned char>(st.rings);
        p.adaptiveDepth = static_cast<unsigned char>(st.depth);
        for (int round = 0; round < 400; ++round) {
            SCOPED_TRACE(testing::Message()
                         << st.divs << "/" << st.rings << "/" << st.depth << " round " << round);
            const float pos[3] = {uni(-5, 5), uni(-0.2f, 0.2f), uni(-5, 5)};
            const float rad = uni(0.25f, 0.5f);
            // The remainders mix the special cases: no top speed every 17th round, no wish every
            // 13th, no current velocity every 11th. Round 0 has all three at once.
            const float vmax = round % 17 == 0 ? 0.0f : uni(1, 4);
            float vel[3] = {uni(-3, 3), 0, uni(-3, 3)};
            float dvel[3] = {uni(-3, 3), 0, uni(-3, 3)};
            if (round % 13 == 0) dtVset(dvel, 0, 0, 0);
            if (round % 11 == 0) dtVset(vel, 0, 0, 0);
            // Obstacles pile up until reset, so without this a round would still see those of the
            // rounds before.
            theirs->reset();
            ours.reset();
            const int circles = round % 8;  // one past the limit at 7
            for (int i = 0; i < circles; ++i) {
                // Both radii are at least 0.25, so a distance of 0.5 or less makes the two circles
                // touch or overlap.
                const float d =
                    i == 0 && round % 3 == 0 ? uni(0.1f, 0.5f) : uni(0.5f, 4.0f);  // some overlap
                const float a = uni(0, 6.2831853f);
                const float c[3] = {pos[0] + d * std::cos(a), pos[1], pos[2] + d * std::sin(a)};
                const float cv[3] = {i % 3 == 0 ? 0.0f : uni(-3, 3), 0, uni(-3, 3)};
                const float cd[3] = {uni(-3, 3), 0, uni(-3, 3)};
                const float cr = uni(0.25f, 0.5f);
                theirs->addCircle(c, cr, cv, cd);
                ours.addCircle(c, cr, cv, cd);
            }
            // Circles change every round and segments every eight, so 80 rounds go through all
            // pairings of 0 to 7 circles with 0 to 9 segments. Round 79, for one, has 7 and 9,
            // both past their limits.
            const int segments = (round / 8) % 10;  // past the limit at 9
            for (int i = 0; i < segments; ++i) {
                // A wall through a point near the agent; the first sometimes all but touching it.
                const float d = i == 0 && round % 5 == 0 ? 0.005f : uni(0.3f, 4.0f);
                const float a = uni(0, 6.2831853f), t = uni(0, 6.2831853f), len = uni(0.5f, 4.0f);
                const float m[3] = {pos[0] + d * std::cos(a), pos[1], pos[2] + d * std::sin(a)};
                // The wall runs len to either side of the middle point in a random direction, so
                // the agent is at most d away from it, and may be on either side of the line from
                // sp to sq.
                const float sp[3] = {m[0] - len * std::cos(t), m[1], m[2] - len * std::sin(t)};
                const float sq[3] = {m[0] + len * std::cos(t), m[1], m[2] + len * std::sin(t)};
                theirs->addSegment(sp, sq);
                ours.addSegment(sp, sq);
            }
            float theirVel[3], ourVel[3];
            const int theirCount =
                theirs->sampleVelocityAdaptive(pos, rad, vmax, vel, dvel, theirVel, &p);
            const int ourCount = ours.sampleAdaptive(pos, rad, vmax, vel, dvel, ourVel, p);
            // The number of samples tried must agree as well, so ending the search early fails
            // even when the chosen velocity is the same.
            ASSERT_EQ(ourCount, theirCount);
            for (int k = 0; k < 3; ++k) ASSERT_EQ(ourVel[k], theirVel[k]) << k;
            picked += theirVel[0] != 0.0f || theirVel[2] != 0.0f;
            avoided += dtVdist2D(theirVel, dvel) > 0.5f;
        }
    }
    // Of 2000 rounds in all. Without these two counts, samplers that both answered zero, or just
    // returned the wish, could pass every comparison above.
    EXPECT_GT(picked, 1000) << "most rounds move";
    EXPECT_GT(avoided, 500) << "and many of them steer off the wish";
}

// A scene's mesh is baked from its walkable geometry when it is built, with the settings of
// its "navigation" section.
TEST(NavigationScene, BakesWhenTheSceneIsBuiltWithItsSection) {
    TestWorld tw;
    NavigationService& nav = tw.world.service<NavigationService>();
    int bakes = 0;
    // The scene described below has no ground of its own, so the mesh can come only from this
    // function. The counter shows how often it is asked.
    nav.setGeometrySource([&](const Scene&) {
        ++bakes;
        return arenaWithWall();
    });
    auto scene = std::make_unique<Scene>(tw.world, "arena");
    std::string err;
    const Json doc = Json::parse(R"({"objects":[{"name":"Enemy","position":[-8,0,5],
        "components":[{"type":"NavAgent","fields":{"speed":5.0}}]}],
        "navigation":{"agentRadius":0.3,"agentHeight":1.8}})");
    ASSERT_TRUE(SceneLoader::buildFile(*scene, tw.world.service<AssetStore>(), doc, false,
                                       "arena.json", err))
        << err;
    tw.world.setScene(std::move(scene));
    // Loading the file and then making the scene current must cost one bake between them, not one
    // each.
    EXPECT_EQ(bakes, 1);
    ASSERT_TRUE(nav.hasNavMesh());
    EXPECT_FLOAT_EQ(nav.settings().agentRadius, 0.3f);
    EXPECT_FLOAT_EQ(nav.settings().agentHeight, 1.8f);
    NavAgent* a = tw.scene().find("Enemy")->getComponent<NavAgent>();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isOnNavMesh());
    a->setDestination({8, 0, 5});
    tw.frames(60);
    // Its own speed of 5 (the default 3.5 would leave it short of -5).
    EXPECT_GT(a->transform().position().x, -4.9f);
    EXPECT_LT(a->transform().position().x, -4.0f);

    // The next scene without a section gets the defaults again.
    tw.world.setScene(std::make_unique<Scene>(tw.world, "plain"));
    // Making an empty scene current bakes as well, and the radius of 0.3 from the scene before
    // must not linger.
    EXPECT_EQ(bakes, 2);
    EXPECT_FLOAT_EQ(nav.settings().agentRadius, NavBuildSettings{}.agentRadius);
}

TEST(NavigationScene, BadSectionsFailTheLoadWithAClearMessage) {
    TestWorld tw;
    struct Case {
        const char* section;
        const char* says;
    };
    // The sections cover a value of the wrong type, a misspelt key, a number out of range, a
    // section that is no object and a slope of 90 degrees. The key is misspelt on purpose and must
    // be named in the message.
    for (const Case c :
         {Case{R"({"agentRadius":"wide"})", "expected a number"},
          Case{R"({"agentRaduis":0.5})", "unknown field \"agentRaduis\""},
          Case{R"({"agentRadius":-1})", "radius"}, Case{R"([1,2])", "expected an object"},
          Case{R"({"agentMaxSlope":90})", "slope"}}) {
        auto scene = std::make_unique<Scene>(tw.world, "bad");
        std::string err;
        const Json doc =
            Json::parse(std::string(R"({"objects":[],"navigation":)") + c.section + "}");
        EXPECT_FALSE(SceneLoader::buildFile(*scene, tw.world.service<AssetStore>(), doc, false,
                                            "bad.json", err));
        // The message has to lead the scene's author to the place: file name first, then the path
        // within the JSON.
        EXPECT_NE(err.find("bad.json: $.navigation: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

// ---- range sensor ----

class Sensing : public ::testing::Test {
  protected:
    SceneObject& at(const std::string& name, Vec3 p, const std::string& tag = "Untagged",
                    int layer = 0, SceneObject* parent = nullptr) {
        SceneObject& o = tw.scene().createObject(name, parent);
        o.transform().setPosition(p);
        o.setTag(tag);
        o.setLayer(layer);
        return o;
    }
    // Keeps the sensor's own order, so comparing with a list of names checks the sorting as well
    // as the content.
    static std::vector<std::string> names(const RangeSensor& s) {
        std::vector<std::string> out;
        for (SceneObject* o : s.detected()) out.push_back(o->name());
        return out;
    }
    TestWorld tw;
};

TEST_F(Sensing, ListsExactlyWhatIsInRangeNearestFirst) {
    // The distances that count are Near 1, Ally 1.5 (straight up), Mid about 1.56 and Edge 2. Hand
    // at about 1.12 and Gone at 0.5 are close enough but must be left out, one as a child of the
    // sensor's object, the other as inactive.
    SceneObject& self = at("Self", {0, 0, 0}, "Musuh");
    at("Hand", {0.5f, 1, 0}, "Player", 0, &self);  // its own parts never count
    at("Far", {3, 0, 0}, "Player");
    at("Edge", {0, 0, -2}, "Player", 3);  // exactly on the radius counts
    at("Near", {1, 0, 0}, "Player", 8);
    at("Ally", {0, 1.5f, 0}, "Musuh", 3);
    at("Gone", {0.5f, 0, 0}, "Player").setActive(false);
    at("Mid", {1.2f, 0, 1.0f}, "Pickup", 8);
    const std::vector<std::string> everything{"Near", "Ally", "Mid", "Edge"};

    struct Case {
        std::vector<std::string> tags;
        int layerMask;
        std::vector<std::string> expected;
    };
    // No tags means any tag, while a mask of 0 means no layer at all and finds nothing. A tag
    // given twice must not list an object twice, and tag and mask must both match: only Near is a
    // Player on layer 8.
    const Case cases[] = {
        {{}, -1, everything},
        {{"Player"}, -1, {"Near", "Edge"}},
        {{"Player", "Musuh"}, -1, {"Near", "Ally", "Edge"}},
        {{"Player", "Player"}, -1, {"Near", "Edge"}},
        {{}, 1 << 3, {"Ally", "Edge"}},
        {{"Player"}, 1 << 8, {"Near"}},
        {{"Nobody"}, -1, {}},
        {{}, 0, {}},
    };
    RangeSensor& s = self.addComponent<RangeSensor>();
    s.detectionRadius = 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tags.size() << " tags, mask " << c.layerMask);
        // The same sensor is used for all cases, so each one also checks that changed filters
        // apply on the next frame and that nothing is left from the last list.
        s.tags = c.tags;
        s.layerMask = c.layerMask;
        tw.frames(1);
        EXPECT_EQ(names(s), c.expected);
        EXPECT_EQ(s.anyDetected(), !c.expected.empty());
    }
}

TEST_F(Sensing, FollowsMovesRemovalsAndRadiusChanges) {
    SceneObject& self = at("Self", {0, 0, 0});
    SceneObject& target = at("Target", {5, 0, 0}, "Player");
    RangeSensor& s = self.addComponent<RangeSensor>();
    s.tags = {"Player"};
    s.detectionRadius = 1.0f;
    tw.frames(1);
    EXPECT_TRUE(names(s).empty());
    s.detectionRadius = 100.0f;  // the fighters' warm-up radius
    tw.frames(1);
    EXPECT_EQ(names(s), std::vector<std::string>{"Target"});
    s.detectionRadius = 1.0f;
    // This puts the target about 0.92 away, inside the new radius of 1, so it stays listed both
    // before and after the refresh by pulse.
    target.transform().setPosition({0.2f, 0, 0.9f});
    EXPECT_EQ(names(s), std::vector<std::string>{"Target"}) << "until the next refresh";
    s.pulse();
    EXPECT_EQ(names(s), std::vector<std::string>{"Target"});
    // Here it is the sensor that moves: the target is now about 3.3 away without having moved
    // itself.
    self.transform().setPosition({-3, 0, 0});
    tw.frames(1);
    EXPECT_TRUE(names(s).empty()) << "measured from where the sensor's object is now";
    self.transform().setPosition({0, 0, 0});
    tw.frames(1);
    ASSERT_EQ(names(s).size(), 1u);
    // The list holds pointers to objects, so after the removal a frame is run before it is read
    // again.
    tw.scene().remove(target);
    tw.frames(1);
    EXPECT_TRUE(names(s).empty());
    EXPECT_FALSE(s.anyDetected());
}

// What a scene author means by "within 1": one unit past the body, not past its middle.
TEST_F(Sensing, MeasuresToTheNearestPointOfTheObjectsColliders) {
    SceneObject& self = at("Self", {0, 0, 0});
    SceneObject& fighter = at("Fighter", {1.6f, 0, 0}, "Player");  // middle 1.6 away
    auto& body = fighter.addComponent<CapsuleCollider>();
    body.radius = 0.45f;
    body.height = 1.8f;
    SceneObject& crate = at("Crate", {0, 0, -2.2f}, "Player");
    auto& box = crate.addComponent<BoxCollider>();
    box.size = {1, 1, 1};
    box.isTrigger = true;                  // triggers count as well
    at("Marker", {0, 0, 0.9f}, "Player");  // no collider: its position
    SceneObject& off = at("Off", {0, 0, 1.6f}, "Player");
    auto& offBody = off.addComponent<SphereCollider>();
    offBody.radius = 0.5f;
    offBody.setEnabled(false);  // a switched-off collider is not there
    RangeSensor& s = self.addComponent<RangeSensor>();
    s.tags = {"Player"};
    s.detectionRadius = 1.0f;
    tw.frames(1);
    // The marker 0.9 away, the capsule's side 1.15, the box's face 1.7; the switched-off
    // sphere's surface would be 1.1, its object is 1.6 away.
    EXPECT_EQ(names(s), std::vector<std::string>{"Marker"});
    // The radius now takes in the capsule's side at 1.15. Off stays out although its sphere would
    // begin at 1.1, which shows that the disabled collider is ignored.
    s.detectionRadius = 1.2f;
    tw.frames(1);
    EXPECT_EQ(names(s), (std::vector<std::string>{"Marker", "Fighter"}));
    s.detectionRadius = 1.75f;
    tw.frames(1);
    // Fighter and Off both have their middle 1.6 away, yet Fighter comes first, and Crate follows
    // Off by its face at 1.7: the order uses the same distances as the range check.
    EXPECT_EQ(names(s), (std::vector<std::string>{"Marker", "Fighter", "Off", "Crate"}));
}

}  // namespace
}  // namespace brawler

/*
 * Bakes one navigation mesh for the scene and moves the agents over it in one crowd. sceneBuilt(),
 * rebuild(), buildFromTriangles() and, when an agent joins first, ensureMesh() lead to
 * buildMesh(), which replaces mesh and crowd together and enters the registered agents. Each frame
 * advance() brings the crowd up to date with the objects, runs it, writes the new positions back
 * and then refreshes the range sensors. The agents' own calls go through sync() first, so they act
 * on where the object is now, and submit() then decides how much planning a destination needs.
 */
#include "platform/navigation/NavigationService.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/FieldCodec.h"
#include "platform/core/World.h"
#include "platform/data/SceneSections.h"
#include "platform/navigation/Crowd.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/RangeSensor.h"

namespace brawler {

namespace {

constexpr int kFirstCapacity = 64;
// The limits ending in Sq are squared distances: 1e-8 is 0.0001 units, 1 is one unit, and 0.01 is
// 0.1 units.
constexpr float kMovedSq = 1e-8f;        // the object was moved by something else
constexpr float kShoveSq = 1.0f;         // up to this far the agent slides after it, path kept
constexpr float kShoveMissSq = 0.01f;    // ...and must get this close, or it is placed afresh
constexpr float kArriveEpsilon = 0.05f;  // Detour eases into the goal; call it reached here
constexpr double kMaxStep = 1.0 / 30.0;  // long frames are split so agents do not overshoot
constexpr int kMaxSubsteps = 4;
constexpr int kMaxCorners = 32;
// More agents than this make a brawl: the crowd thins out its dearest steps (coarser velocity
// sampling, every other step; shortcuts looked for every fourth). Under the lower figure it
// works as Detour's crowd does again.
constexpr int kBrawlFrom = 128;
// The gap between the two figures keeps a crowd hovering around one of them from switching back
// and forth: at 100 agents it stays in whichever mode it was in.
constexpr int kBrawlUntil = 96;
// A destination off the mesh (a target standing on a crate) is taken to the closest point.
const float kDestinationExtents[3] = {4.0f, 8.0f, 4.0f};

// Detour takes points as three floats in a row. The pointer leads into v itself, so for a
// temporary it is good only within the expression that makes it.
const float* f3(const Vec3& v) {
    return &v.x;
}
Vec3 v3(const float* p) {
    return {p[0], p[1], p[2]};
}
Vec3 up(float d) {
    return {0.0f, d, 0.0f};
}

// How far from the object an agent still counts as standing on the mesh.
Vec3 placementExtents(const NavAgent& a) {
    // These are half extents. The default agent (radius 0.5, height 2) is looked for 1 unit to
    // each side and 2 up and down; the floors of 0.5 and 1 keep tiny agents from missing the mesh.
    const float h = std::max(2.0f * a.radius, 0.5f);
    return {h, std::max(a.height, 1.0f), h};
}

dtCrowdAgentParams paramsFor(const NavAgent& a) {
    dtCrowdAgentParams p{};
    p.radius = a.radius;
    p.height = a.height;
    p.maxAcceleration = a.acceleration;
    p.maxSpeed = a.speed;
    // Both ranges grow with the agent: at radius 0.5 it minds neighbours and walls within 6 units
    // and looks for shortcuts up to 15 units along its path.
    p.collisionQueryRange = a.radius * 12.0f;
    p.pathOptimizationRange = a.radius * 30.0f;
    p.separationWeight = std::max(a.separationWeight, 0.0f);
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    // Slot 1 is the one setupAvoidance() swaps for cheaper sampling in a brawl, so agents need no
    // new parameters when the mode changes.
    p.obstacleAvoidanceType = 1;
    p.queryFilterType = 0;
    return p;
}

void zeroMotion(dtCrowdAgent& ag) {
    dtVset(ag.dvel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.disp, 0, 0, 0);
    ag.desiredSpeed = 0.0f;
}

// Turns about world up toward the direction of travel, at most degPerSec.
void turnToward(Transform& t, Vec3 vel, float degPerSec, float dt) {
    // Below 0.01 units per second the direction is mostly noise, and the object keeps its heading.
    if (vel.x * vel.x + vel.z * vel.z < 1e-4f) return;
    const Vec3 f = t.forward();
    // An object looking straight up or down has no heading to turn from.
    if (f.x * f.x + f.z * f.z < 1e-8f) return;
    // Forward is -Z, hence the minus signs: a direction of (0, 0, -1) gives a yaw of 0.
    const float want = std::atan2(-vel.x, -vel.z);
    const float have = std::atan2(-f.x, -f.z);
    // Wrapping to half a turn either way picks the shorter side: from 170 to -170 degrees the
    // plain difference is -340, which becomes +20.
    float delta = std::remainder(want - have, 2.0f * glm::pi<float>());
    const float step = glm::radians(std::max(degPerSec, 0.0f)) * dt;
    delta = std::clamp(delta, -step, step);
    // Multiplying from the left turns about the world's up axis, so a tilted object keeps its
    // tilt. At 120 degrees per second a frame of 1/60 s turns it by 2 degrees at most.
    if (delta != 0.0f) t.setRotation(glm::angleAxis(delta, kWorldUp) * t.rotation());
}

// Reads a scene's settings over the defaults. A wrong type, an unknown name or a value that fails
// the check rejects the whole section with a message in err, and nothing is handed to the service.
bool readSection(Scene& scene, const Json& j, std::string& err) {
    if (!j.is_object()) return err = "expected an object of navigation settings", false;
    static const std::pair<const char*, float NavBuildSettings::*> keys[] = {
        {"cellSize", &NavBuildSettings::cellSize},
        {"cellHeight", &NavBuildSettings::cellHeight},
        {"agentRadius", &NavBuildSettings::agentRadius},
        {"agentHeight", &NavBuildSettings::agentHeight},
        {"agentMaxClimb", &NavBuildSettings::agentMaxClimb},
        {"agentMaxSlope", &NavBuildSettings::agentMaxSlope},
    };
    NavBuildSettings s;
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto k = std::find_if(std::begin(keys), std::end(keys),
                              [&](const auto& e) { return it.key() == e.first; });
        if (k == std::end(keys)) return err = "unknown field \"" + it.key() + "\"", false;
        if (!it->is_number())
            return err = "\"" + it.key() + "\": expected a number, got " + describeJsonType(*it),
                   false;
        s.*(k->second) = it->get<float>();
    }
    // The check runs on the finished set, defaults included, so values that must fit each other
    // are judged together.
    err = checkNavBuildSettings(s);
    if (!err.empty()) return false;
    scene.world().service<NavigationService>().setSceneSettings(scene, s);
    return true;
}

// The constant exists for its initializer, which registers the section reader during static
// initialization.
const bool kSectionRegistered = [] {
    registerSceneSection("navigation", SceneSection{readSection});
    return true;
}();

}  // namespace

NavigationService::NavigationService(World& world)
    : world_(world),
      geometry_(collectWalkableGeometry),
      filter_(std::make_unique<dtQueryFilter>()) {
    query_ = dtAllocNavMeshQuery();
}

NavigationService::~NavigationService() {
    clearMesh();
    dtFreeNavMeshQuery(query_);
    // Agents and sensors may outlive the service. Forgetting the membership and clearing the slot
    // makes NavAgent::navigation() return null from here on.
    for (NavAgent* a : agents_) a->navigation_.forget(), a->slot_ = -1;
    for (RangeSensor* s : sensors_) s->navigation_.forget(), s->slot_ = -1;
}

// ---- the mesh ----

void NavigationService::setSceneSettings(Scene& scene, const NavBuildSettings& settings) {
    pendingScene_ = &scene;
    // The first root object serves as witness. With no roots there is none to watch, and
    // sceneBuilt() then goes by the scene's address alone.
    const auto roots = scene.roots();
    pendingWitness_ = roots.empty() ? nullptr : roots.front();
    pendingHasWitness_ = !roots.empty();
    pendingSettings_ = settings;
}

void NavigationService::sceneBuilt(Scene& scene) {
    // The witness tells a scene that failed to load from a new one at the same address.
    const bool mine = pendingScene_ == &scene && (!pendingHasWitness_ || pendingWitness_);
    // A scene that brought no section of its own gets the defaults, not what the scene before it
    // used. The pending settings are used up either way.
    settings_ = mine ? pendingSettings_ : NavBuildSettings{};
    pendingScene_ = nullptr;
    pendingWitness_.reset();
    // Set before the bake and whatever its result, so agents waking later do not make ensureMesh()
    // bake the same scene again.
    meshTried_ = true;
    buildMesh(geometry_ ? geometry_(scene) : WalkableGeometry{}, settings_, true, scene.name());
}

void NavigationService::sceneUnloading(Scene&) {
    clearMesh();
    // Lets the next agent to join, or the next scene built, start a fresh bake.
    meshTried_ = false;
    settings_ = NavBuildSettings{};
}

bool NavigationService::buildFromTriangles(const std::vector<Vec3>& vertices,
                                           const std::vector<int>& indices,
                                           NavBuildSettings settings) {
    // The caller asked for these triangles, so an empty input is logged here, unlike in
    // sceneBuilt(). On success the settings are kept, and a later rebuild() uses them with the
    // scene's own geometry.
    meshTried_ = true;
    return buildMesh(WalkableGeometry{vertices, indices}, settings, false, "");
}

bool NavigationService::rebuild() {
    meshTried_ = true;
    return buildMesh(geometry_ ? geometry_(world_.scene()) : WalkableGeometry{}, settings_, false,
                     world_.scene().name());
}

void NavigationService::ensureMesh() {
    // The service may first be asked for by an agent waking in a scene that is already built.
    if (meshTried_) return;
    meshTried_ = true;
    buildMesh(geometry_ ? geometry_(world_.scene()) : WalkableGeometry{}, settings_, true,
              world_.scene().name());
}

bool NavigationService::buildMesh(const WalkableGeometry& g, const NavBuildSettings& settings,
                                  bool quietWhenEmpty, const std::string& sceneName) {
    std::string err;
    // Baking comes before anything is torn down, so input that gives no mesh leaves agents walking
    // on the one they have.
    NavMeshPtr mesh = buildNavMesh(g.vertices, g.indices, settings, err);
    if (!mesh) {
        // A scene without walkable geometry simply has no mesh; anything else is worth saying.
        if (!quietWhenEmpty || !g.indices.empty())
            world_.log().error(
                "navigation: " + (sceneName.empty() ? "" : "scene \"" + sceneName + "\": ") + err);
        return false;  // the mesh in use, if any, stays
    }
    clearMesh();
    // The query must be bound to the new mesh before rebuildCrowd(), as placing the agents
    // searches it. 2048 is the number of nodes one search may use.
    if (dtStatusFailed(query_->init(mesh.get(), 2048))) {
        world_.log().error("navigation: could not set up path queries");
        return false;
    }
    mesh_ = std::move(mesh);
    settings_ = settings;
    // Agents that joined before there was a mesh are entered here too, and those with a
    // destination set off.
    rebuildCrowd(kFirstCapacity, 0.0f);
    return true;
}

void NavigationService::clearMesh() {
    // Crowd indices mean nothing once the crowd is gone; -1 makes the agents' calls fall back
    // until rebuildCrowd() gives out new ones.
    for (NavAgent* a : agents_) a->crowdIndex_ = -1, a->velocity_ = Vec3(0.0f);
    // The crowd goes before the mesh because it works on that mesh.
    crowd_.reset();
    capacity_ = 0;
    inCrowd_ = 0;
    crowdRadius_ = 0.0f;
    brawl_ = false;
    // The remembered destination holds a polygon reference of this mesh, which would be wrong on
    // the next.
    lastDestination_.valid = false;
    mesh_.reset();
}

bool NavigationService::nearestPoint(Vec3 pos, Vec3 halfExtents, Vec3& out) const {
    if (!mesh_) return false;
    dtPolyRef ref = 0;
    float p[3];
    query_->findNearestPoly(f3(pos), f3(halfExtents), filter_.get(), &ref, p);
    // Nothing within the box: out is left as it was.
    if (!ref) return false;
    out = v3(p);
    return true;
}

bool NavigationService::findPath(Vec3 from, Vec3 to, std::vector<Vec3>& points) const {
    points.clear();
    if (!mesh_) return false;
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    query_->findNearestPoly(f3(from), kDestinationExtents, filter_.get(), &a, pa);
    query_->findNearestPoly(f3(to), kDestinationExtents, filter_.get(), &b, pb);
    if (!a || !b) return false;
    dtPolyRef polys[256];
    int npolys = 0;
    if (dtStatusFailed(query_->findPath(a, b, pa, pb, filter_.get(), polys, &npolys, 256)) ||
        npolys == 0)
        return false;
    // A route of more than 256 polygons is cut off at the buffer's end and is refused here as
    // well.
    if (polys[npolys - 1] != b) return false;  // only part of the way
    float corners[256 * 3];
    int n = 0;
    query_->findStraightPath(pa, pb, polys, npolys, corners, nullptr, nullptr, &n, 256);
    for (int i = 0; i < n; ++i) points.push_back(v3(&corners[static_cast<std::size_t>(i) * 3]));
    return n > 0;
}

bool NavigationService::closestReachable(Vec3 from, Vec3 to, Vec3& out) const {
    if (!mesh_) return false;
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    query_->findNearestPoly(f3(from), kDestinationExtents, filter_.get(), &a, pa);
    if (!a) return false;
    query_->findNearestPoly(f3(to), kDestinationExtents, filter_.get(), &b, pb);
    if (!b) return false;
    // With no way to b the search spends the start's whole connected part and ends on the polygon
    // nearest to b: its closest point to `to` is the spot.
    dtPolyRef polys[256];
    int npolys = 0;
    if (dtStatusFailed(query_->findPath(a, b, pa, pb, filter_.get(), polys, &npolys, 256)) ||
        npolys == 0)
        return false;
    float p[3];
    // When b can be reached the last polygon is b itself, so the result is then simply the mesh
    // point nearest to the target.
    if (dtStatusFailed(query_->closestPointOnPoly(polys[npolys - 1], f3(to), p, nullptr)))
        return false;
    out = v3(p);
    return true;
}

// ---- the crowd ----

void NavigationService::rebuildCrowd(int capacity, float maxRadius) {
    // dtCrowd cannot grow: make a bigger one and move everyone over, keeping their motion.
    std::vector<Vec3> vels(agents_.size(), Vec3(0.0f));
    // Velocities are read out while the old crowd still exists, since entering the new one sets
    // every agent to rest.
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        const int idx = agents_[i]->crowdIndex_;
        if (crowd_ && idx >= 0) vels[i] = v3(crowd_->getAgent(idx)->vel);
        maxRadius = std::max(maxRadius, agents_[i]->radius);
        agents_[i]->crowdIndex_ = -1;
    }
    while (static_cast<std::size_t>(capacity) < agents_.size() + 1) capacity *= 2;
    // The loop above leaves one slot more than there are agents: 64 agents do not fit a capacity
    // of 64, so it becomes 128.
    maxRadius = std::max({maxRadius, settings_.agentRadius, 0.1f});
    inCrowd_ = 0;
    crowd_ = std::make_unique<Crowd>();
    if (!crowd_->init(capacity, maxRadius, mesh_.get())) {
        crowd_.reset();
        capacity_ = 0;
        world_.log().error("navigation: could not make room for " + std::to_string(capacity) +
                           " agents");
        return;
    }
    // Capacity and radius must be set before anyone enters. As they now cover every agent in the
    // list, enterCrowd() finds room for each and does not call back into this method.
    capacity_ = capacity;
    crowdRadius_ = maxRadius;
    setupAvoidance();
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        enterCrowd(*agents_[i]);
        const int idx = agents_[i]->crowdIndex_;
        // Moving agents carry on at their old speed instead of starting from rest; paused ones
        // stay still.
        if (idx >= 0 && !agents_[i]->paused_)
            dtVcopy(crowd_->getEditableAgent(idx)->vel, f3(vels[i]));
    }
}

void NavigationService::setupAvoidance() {
    // Cheaper to dearer sampling. Agents use 1: the second, or in a brawl the cheapest.
    const int divs[] = {5, 5, 7, 7}, rings[] = {2, 2, 2, 3}, depth[] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        // In a brawl slot 1 takes the figures of slot 0: one refinement pass in place of two, with
        // the same 5 directions and 2 rings. The other slots keep their own.
        const int level = brawl_ && i == 1 ? 0 : i;
        dtObstacleAvoidanceParams p;
        // Starts from the crowd's present values, so whatever is not set below stays unchanged.
        std::memcpy(&p, crowd_->getObstacleAvoidanceParams(0), sizeof p);
        p.velBias = 0.5f;
        p.adaptiveDivs = static_cast<unsigned char>(divs[level]);
        p.adaptiveRings = static_cast<unsigned char>(rings[level]);
        p.adaptiveDepth = static_cast<unsigned char>(depth[level]);
        crowd_->setObstacleAvoidanceParams(i, &p);
    }
    crowd_->setStaggered(brawl_);
}

void NavigationService::enterCrowd(NavAgent& a) {
    if (!crowd_) return;
    // A wider agent also needs a new crowd, because the radius is fixed when the crowd is set up.
    // The agent must already be in agents_ here, or the rebuild would leave it out.
    if (a.radius > crowdRadius_ || inCrowd_ >= capacity_) {
        rebuildCrowd(capacity_ * 2, a.radius);  // enters everyone, a included
        return;
    }
    const dtCrowdAgentParams p = paramsFor(a);
    const Vec3 objectPos = a.transform().position();
    const Vec3 feet = objectPos - up(a.baseOffset);
    const int idx = crowd_->addAgent(f3(feet), &p);
    if (idx < 0) return;
    a.crowdIndex_ = idx;
    ++inCrowd_;
    // Notes what the crowd was just given, so syncParams() sends nothing until a value changes.
    a.paramsSeen_[0] = a.speed, a.paramsSeen_[1] = a.acceleration, a.paramsSeen_[2] = a.radius,
    a.paramsSeen_[3] = a.height, a.paramsSeen_[4] = a.separationWeight;
    // This is the object's own position, not the mesh point the agent snapped to; otherwise sync()
    // would take the gap between them for a move.
    a.placedAt_ = objectPos;
    a.placed_ = true;
    if (place(a, feet) && a.hasDestination_ && !a.paused_) submit(a);
}

// Puts the agent on the mesh afresh, at rest and with no path. When the mesh is out of reach it
// returns false, and the agent keeps its place in the crowd as invalid, standing at its feet until
// its object is moved.
bool NavigationService::place(NavAgent& a, Vec3 feet) {
    // What dtCrowd::addAgent does, with this agent's own reach to the mesh.
    const int idx = a.crowdIndex_;
    dtCrowdAgent* ag = crowd_->getEditableAgent(idx);
    dtPolyRef ref = 0;
    float nearest[3];
    dtVcopy(nearest, f3(feet));
    query_->findNearestPoly(f3(feet), f3(placementExtents(a)), filter_.get(), &ref, nearest);
    if (!ref) dtVcopy(nearest, f3(feet));
    // The target goes along with the corridor, as a path planned from the old spot does not start
    // here. Callers submit the destination again.
    crowd_->resetMoveTarget(idx);
    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0.0f;
    ag->targetReplanTime = 0.0f;
    ag->nneis = 0;
    ag->ncorners = 0;
    zeroMotion(*ag);
    dtVcopy(ag->npos, nearest);
    ag->state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
    return ref != 0;
}

bool NavigationService::follow(NavAgent& a, Vec3 feet) {
    // A shove (bodies settling, a hit): the agent slides over the mesh to where its object is
    // and keeps its path. It stops there as after any move, but plans nothing again.
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
    // A false return can leave the corridor already moved along the mesh. That does no harm, since
    // sync() then calls place(), which resets it.
    if (!ag->corridor.movePosition(f3(feet), query_, filter_.get())) return false;
    const float* got = ag->corridor.getPos();
    // Blocked on the way (through a wall, up onto a crate): not a shove.
    if (dtVdist2DSqr(got, f3(feet)) > kShoveMissSq ||
        std::abs(got[1] - feet.y) > placementExtents(a).y)
        return false;
    dtVcopy(ag->npos, got);
    // Speed built up before the shove is dropped, but the target stays, so submit() can see that
    // the path still serves.
    zeroMotion(*ag);
    return true;
}

void NavigationService::sync(NavAgent& a) {
    // Whatever moved the object since the agent last put it (a knockback, a teleport), the
    // agent carries on from where the object is now.
    const Vec3 p = a.transform().position();
    const Vec3 d = p - a.placedAt_;
    const float movedSq = glm::dot(d, d);
    // Covers the usual frame, in which nothing but the agent moved the object.
    if (a.placed_ && movedSq <= kMovedSq) return;
    // A push of 0.5 units gives 0.25 and counts as a shove; a jump of 3 gives 9 and is placed
    // afresh, as is an object not yet placed.
    const bool shove = a.placed_ && movedSq <= kShoveSq;
    // Recorded even without a crowd, so the same move is not handled twice.
    a.placedAt_ = p;
    a.placed_ = true;
    if (!crowd_ || a.crowdIndex_ < 0) return;
    // Having been moved, the agent may be out of reach of its goal again, and submit() must be
    // free to plan.
    a.arrived_ = false;
    const Vec3 feet = p - up(a.baseOffset);
    // follow() is tried for shoves alone, and place() takes over when it fails. Off the mesh there
    // is nothing to submit.
    if (!(shove && follow(a, feet)) && !place(a, feet)) return;
    if (a.hasDestination_ && !a.paused_) submit(a);
}

// Callers make sure that the agent is in the crowd and not paused.
void NavigationService::submit(NavAgent& a) {
    const int idx = a.crowdIndex_;
    dtCrowdAgent* ag = crowd_->getEditableAgent(idx);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) return;
    float pt[3];
    const dtPolyRef ref = static_cast<dtPolyRef>(destinationOnMesh(a.destination_, pt));
    if (!ref) {
        stopMoving(a);  // nowhere near the mesh: stand
        return;
    }
    // An agent that has arrived stays put while its target shifts within the stopping distance,
    // instead of setting off for every small step.
    if (a.arrived_ && dtVdist(ag->npos, pt) <= arriveDistance(a)) return;
    a.arrived_ = false;
    // Chasers set a destination every frame: a target that has not moved needs nothing, one
    // that stays on the same polygon is followed without planning again, and a search that
    // is still running is never restarted.
    if (ag->targetRef == ref) {
        // The corridor has to end on the target's polygon; a partial path stops short of it, and
        // sliding its end would not lead there.
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getLastPoly() == ref) {
            if (dtVequal(pt, ag->targetPos)) return;
            ag->corridor.moveTargetPosition(pt, query_, filter_.get());
            // The corridor may keep the target to the mesh, so its own result is stored, not the
            // point asked for.
            dtVcopy(ag->targetPos, ag->corridor.getTarget());
            return;
        }
        if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
            ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
            ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) {
            // The search leads to the polygon, and that has not changed. Only the point within it
            // is updated.
            dtVcopy(ag->targetPos, pt);
            return;
        }
    }
    crowd_->requestMoveTarget(idx, ref, pt);
}

std::uint64_t NavigationService::destinationOnMesh(Vec3 at, float* point) {
    auto& memo = lastDestination_;
    // A single entry is enough for a crowd chasing one target: the first agent searches the mesh
    // and the rest reuse its answer. A miss, with reference 0, is remembered too.
    if (!memo.valid || memo.at != at) {
        dtPolyRef ref = 0;
        query_->findNearestPoly(f3(at), kDestinationExtents, filter_.get(), &ref, memo.point);
        memo.valid = true;
        memo.at = at;
        memo.ref = ref;
    }
    dtVcopy(point, memo.point);
    return memo.ref;
}

// The destination stays in the NavAgent, so a paused agent can submit it again on resume().
void NavigationService::stopMoving(NavAgent& a) {
    crowd_->resetMoveTarget(a.crowdIndex_);
    zeroMotion(*crowd_->getEditableAgent(a.crowdIndex_));
    a.velocity_ = Vec3(0.0f);
}

float NavigationService::arriveDistance(const NavAgent& a) const {
    return std::max(a.stoppingDistance, kArriveEpsilon);
}

bool NavigationService::arrived(NavAgent& a) const {
    const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return false;
    if (ag->ncorners == 0) return true;  // Detour drops the last corner once it is within reach
    // The crowd looks just a few corners ahead. Unless the last of them is the path's end, their
    // length says nothing about the distance left.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) return false;
    // Measures along the path, so a goal behind a wall does not count as near. With 0.4 to the
    // first corner and 0.5 on to the end, 0.9 is left, which a stoppingDistance of 1 accepts.
    float d = dtVdist(ag->npos, ag->cornerVerts);
    for (int i = 1; i < ag->ncorners; ++i)
        d += dtVdist(&ag->cornerVerts[static_cast<std::size_t>(i - 1) * 3],
                     &ag->cornerVerts[static_cast<std::size_t>(i) * 3]);
    return d <= arriveDistance(a);
}

// ---- agents' calls ----

void NavigationService::add(NavAgent& a) {
    if (a.slot_ >= 0) return;
    a.slot_ = static_cast<int>(agents_.size());
    a.crowdIndex_ = -1;
    a.placed_ = false;
    // The agent is listed before ensureMesh(), since a crowd built there enters whoever is in the
    // list. The index check below then avoids entering it twice.
    agents_.push_back(&a);
    ensureMesh();  // may enter a along with everyone else
    if (crowd_ && a.crowdIndex_ < 0) enterCrowd(a);
    if (!crowd_) a.placedAt_ = a.transform().position(), a.placed_ = true;
}

void NavigationService::remove(NavAgent& a) {
    if (a.slot_ < 0 || static_cast<std::size_t>(a.slot_) >= agents_.size() ||
        agents_[a.slot_] != &a)
        return;
    if (crowd_ && a.crowdIndex_ >= 0) {
        crowd_->removeAgent(a.crowdIndex_);
        --inCrowd_;
    }
    // The last agent fills the gap, so removal costs the same at any size but does not keep the
    // order. When a is itself the last, clearing its slot has to come after this swap.
    NavAgent* last = agents_.back();
    agents_[a.slot_] = last;
    last->slot_ = a.slot_;
    agents_.pop_back();
    a.slot_ = -1;
    a.crowdIndex_ = -1;
    a.velocity_ = Vec3(0.0f);
    a.arrived_ = false;
}

void NavigationService::setDestination(NavAgent& a) {
    // The agent already holds the new target, so for a moved object sync() may submit it. The call
    // below then finds it in hand and plans nothing new.
    sync(a);
    if (!a.paused_ && crowd_ && a.crowdIndex_ >= 0) submit(a);
}

void NavigationService::pause(NavAgent& a) {
    sync(a);
    if (crowd_ && a.crowdIndex_ >= 0) stopMoving(a);
}

void NavigationService::resume(NavAgent& a) {
    sync(a);
    if (crowd_ && a.crowdIndex_ >= 0 && a.hasDestination_) submit(a);
}

bool NavigationService::onNavMesh(NavAgent& a) {
    sync(a);
    return crowd_ && a.crowdIndex_ >= 0 &&
           crowd_->getAgent(a.crowdIndex_)->state == DT_CROWDAGENT_STATE_WALKING;
}

float NavigationService::remainingDistance(NavAgent& a) {
    sync(a);
    const Vec3 objectFeet = a.transform().position() - up(a.baseOffset);
    if (!crowd_ || a.crowdIndex_ < 0) return glm::distance(objectFeet, a.destination_);
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
    const Vec3 from = v3(ag->npos);
    // With no finished path to measure, or none being followed, the straight line has to do.
    if (ag->state != DT_CROWDAGENT_STATE_WALKING || a.paused_ || a.arrived_ ||
        ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return glm::distance(from, a.destination_);
    float verts[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef polys[kMaxCorners];
    const int n = ag->corridor.findCorners(verts, flags, polys, kMaxCorners, query_, filter_.get());
    float d = 0.0f;
    Vec3 prev = from;
    for (int i = 0; i < n; ++i) {
        d += glm::distance(prev, v3(&verts[static_cast<std::size_t>(i) * 3]));
        prev = v3(&verts[static_cast<std::size_t>(i) * 3]);
    }
    // Past 32 corners the rest is counted as a straight line to the target, so a very winding path
    // comes out somewhat short.
    if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END))
        d += glm::distance(prev, v3(ag->corridor.getTarget()));
    return d;
}

// ---- the frame ----

void NavigationService::syncParams(NavAgent& a) {
    // Turning speed, stopping distance and base offset are not listed, because they are read from
    // the agent wherever they are used.
    const float now[5] = {a.speed, a.acceleration, a.radius, a.height, a.separationWeight};
    if (std::equal(std::begin(now), std::end(now), std::begin(a.paramsSeen_))) return;
    std::copy(std::begin(now), std::end(now), std::begin(a.paramsSeen_));
    const dtCrowdAgentParams p = paramsFor(a);
    crowd_->updateAgentParameters(a.crowdIndex_, &p);
}

void NavigationService::advance(double frameTime) {
    if (crowd_ && !agents_.empty()) stepCrowd(frameTime);
    // Sensors run after the crowd and so see this frame's positions. The shared lists hold plain
    // object pointers and are reused within this loop only.
    cacheLive_ = true;
    for (std::size_t i = 0; i < sensors_.size(); ++i) sensors_[i]->refresh(*this);
    cacheLive_ = false;
    cacheUsed_ = 0;
}

void NavigationService::stepCrowd(double frameTime) {
    float widest = 0.0f;
    for (NavAgent* a : agents_) widest = std::max(widest, a->radius);
    // A radius raised while running can outgrow the crowd; the rebuild keeps everyone's velocity.
    if (widest > crowdRadius_) rebuildCrowd(capacity_, widest);
    if (!crowd_) return;
    if (brawl_ ? inCrowd_ < kBrawlUntil : inCrowd_ > kBrawlFrom) {
        brawl_ = !brawl_;
        setupAvoidance();
    }
    for (NavAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        syncParams(*a);
        sync(*a);
        const dtCrowdAgent* ag = crowd_->getAgent(a->crowdIndex_);
        // Taken after sync(), so a shove from outside is not counted as movement made by this
        // step.
        a->stepStart_ = v3(ag->npos);
        a->stepStartPoly_ = ag->corridor.getFirstPoly();
    }
    // A frame of 1/60 s is one step and 1/15 s is two of 1/30. At 0.5 s the limit gives four steps
    // of 0.125 s. The 1e-9 keeps rounding from adding a step when the frame is an exact multiple.
    const int steps =
        std::clamp(static_cast<int>(std::ceil(frameTime / kMaxStep - 1e-9)), 1, kMaxSubsteps);
    const float dt = static_cast<float>(frameTime / steps);
    for (int i = 0; i < steps; ++i) crowd_->update(dt);
    // Objects are written once per frame, after the last substep, so turning gets the whole
    // frame's time.
    for (NavAgent* a : agents_) afterStep(*a, static_cast<float>(frameTime));
}

void NavigationService::afterStep(NavAgent& a, float dt) {
    // Cleared first, so every early return below reports an agent that did not move its object.
    a.velocity_ = Vec3(0.0f);
    if (a.crowdIndex_ < 0) return;
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) return;
    const Vec3 np = v3(ag->npos);
    const Vec3 moved = np - a.stepStart_;
    if (a.paused_) {
        // A paused agent holds its ground: undo any shove from its neighbours.
        if (glm::dot(moved, moved) > 0.0f) {
            // The polygon saved before the step goes with the position; the corridor would
            // otherwise start on a polygon the agent is no longer on.
            ag->corridor.reset(static_cast<dtPolyRef>(a.stepStartPoly_), f3(a.stepStart_));
            dtVcopy(ag->npos, f3(a.stepStart_));
        }
        zeroMotion(*ag);
        return;
    }
    if (glm::dot(moved, moved) > 1e-12f) {
        Transform& t = a.transform();
        t.setPosition(np + up(a.baseOffset));
        // Read back from the transform, so rounding in storing the position is not taken for an
        // outside move by the next sync().
        a.placedAt_ = t.position();
        a.velocity_ = v3(ag->vel);
        if (a.updateRotation) turnToward(t, a.velocity_, a.angularSpeed, dt);
    }
    if (a.hasDestination_ && arrived(a)) {
        // Set so that submit() leaves the agent alone while its target stays in reach.
        // stopMoving() also clears the velocity reported for this step.
        a.arrived_ = true;
        stopMoving(a);
    }
}

// ---- sensors ----

void NavigationService::add(RangeSensor& s) {
    if (s.slot_ >= 0) return;
    s.slot_ = static_cast<int>(sensors_.size());
    sensors_.push_back(&s);
}

void NavigationService::remove(RangeSensor& s) {
    if (s.slot_ < 0 || static_cast<std::size_t>(s.slot_) >= sensors_.size() ||
        sensors_[s.slot_] != &s)
        return;
    // Fills the gap with the last sensor, in the same order of steps as for agents.
    RangeSensor* last = sensors_.back();
    sensors_[s.slot_] = last;
    last->slot_ = s.slot_;
    sensors_.pop_back();
    s.slot_ = -1;
}

const std::vector<NavigationService::Candidate>& NavigationService::candidates(
    Scene& scene, std::string_view tag) {
    // Many sensors look for the same few tags each frame: gather each list once per refresh.
    TagCandidates* entry = &scratch_;
    // Outside a refresh nothing is shared: the scratch list is gathered anew, and the next such
    // call overwrites it.
    if (cacheLive_) {
        for (std::size_t i = 0; i < cacheUsed_; ++i)
            if (candidateCache_[i].tag == tag) return candidateCache_[i].list;
        // Entries left from earlier frames are used again, with the memory their lists already
        // hold, before the cache grows.
        if (cacheUsed_ == candidateCache_.size()) candidateCache_.emplace_back();
        entry = &candidateCache_[cacheUsed_++];
    }
    entry->tag.assign(tag);
    std::vector<Candidate>& list = entry->list;
    list.clear();
    // An empty tag stands for every active object in the scene.
    if (tag.empty()) {
        scene.forEachInHierarchy([&](SceneObject& o) {
            if (o.activeInHierarchy()) list.push_back({&o, o.transform().position()});
        });
    } else {
        for (SceneObject* o : scene.findAllWithTag(tag))
            list.push_back({o, o->transform().position()});
    }
    return list;
}

}  // namespace brawler

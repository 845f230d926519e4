#pragma once
// The scene's navigation: a mesh baked from its walkable static geometry when it loads, one
// Detour crowd that moves every NavAgent, and the range sensors' refresh. Advances at step 7,
// before tweens and animation.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Service.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/physics/StaticGeometry.h"

class dtNavMeshQuery;
struct dtCrowdAgent;
class dtQueryFilter;

namespace brawler {

class Crowd;
class World;
class NavAgent;
class RangeSensor;
class SceneObject;

class NavigationService : public Service {
  public:
    explicit NavigationService(World& world);
    ~NavigationService() override;

    int order() const override { return 100; }
    void sceneBuilt(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void advance(double frameTime) override;

    // Replaces the mesh (tests, code-built levels); agents are re-placed where their objects
    // stand. False, with an error logged, when nothing usable came out.
    bool buildFromTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                            NavBuildSettings settings = {});
    // Bakes again from the active scene's walkable geometry.
    bool rebuild();
    bool hasNavMesh() const { return mesh_ != nullptr; }
    // Settings of the active scene's mesh (its "navigation" section, or the defaults).
    const NavBuildSettings& settings() const { return settings_; }

    // The closest point of the mesh within halfExtents of pos.
    bool nearestPoint(Vec3 pos, Vec3 halfExtents, Vec3& out) const;
    // Corner points of the shortest path (start and end included); false when there is none.
    bool findPath(Vec3 from, Vec3 to, std::vector<Vec3>& points) const;
    // The point of the mesh that can be walked to from `from` and lies closest to `to` (a spot
    // on a part of the mesh that `from` has no way to is never given); false without a mesh or
    // with either point far off it.
    bool closestReachable(Vec3 from, Vec3 to, Vec3& out) const;

    std::size_t agentCount() const { return agents_.size(); }
    int crowdCapacity() const { return capacity_; }
    // Whether the crowd is big enough to be thinning out its dearest steps.
    bool brawling() const { return brawl_; }

    // Where baked triangles come from; the physics area's walkable colliders by default.
    using GeometrySource = std::function<WalkableGeometry(const Scene&)>;
    void setGeometrySource(GeometrySource source) { geometry_ = std::move(source); }

    // The "navigation" section of a scene file lands here before the scene is built.
    void setSceneSettings(Scene& scene, const NavBuildSettings& settings);

  private:
    friend class NavAgent;
    friend class RangeSensor;
    template <class>
    friend class ServiceMembership;

    struct Candidate {
        SceneObject* object;
        Vec3 position;
    };

    // NavAgent's calls (joining and leaving come through its ServiceMembership).
    void add(NavAgent& a);
    void remove(NavAgent& a);
    void setDestination(NavAgent& a);
    void pause(NavAgent& a);
    void resume(NavAgent& a);
    bool onNavMesh(NavAgent& a);
    float remainingDistance(NavAgent& a);

    // RangeSensor's calls (the same).
    void add(RangeSensor& s);
    void remove(RangeSensor& s);
    const std::vector<Candidate>& candidates(Scene& scene, std::string_view tag);

    bool buildMesh(const WalkableGeometry& g, const NavBuildSettings& settings, bool quietWhenEmpty,
                   const std::string& sceneName);
    void ensureMesh();
    void clearMesh();
    void rebuildCrowd(int capacity, float maxRadius);
    void setupAvoidance();
    void enterCrowd(NavAgent& a);
    void sync(NavAgent& a);
    bool place(NavAgent& a, Vec3 surfacePos);
    bool follow(NavAgent& a, Vec3 feet);
    void submit(NavAgent& a);
    std::uint64_t destinationOnMesh(Vec3 at, float* point);
    void stopMoving(NavAgent& a);
    void syncParams(NavAgent& a);
    void stepCrowd(double frameTime);
    void afterStep(NavAgent& a, float dt);
    bool arrived(NavAgent& a) const;
    float arriveDistance(const NavAgent& a) const;

    World& world_;
    GeometrySource geometry_;
    NavBuildSettings settings_;
    NavMeshPtr mesh_;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<Crowd> crowd_;
    std::unique_ptr<dtQueryFilter> filter_;
    int capacity_ = 0;
    int inCrowd_ = 0;
    float crowdRadius_ = 0.0f;
    bool brawl_ = false;      // so many agents that the crowd thins out its dearest steps
    bool meshTried_ = false;  // for the active scene

    std::vector<NavAgent*> agents_;
    std::vector<RangeSensor*> sensors_;
    // The refresh's candidate lists by tag; kept between frames for their room.
    struct TagCandidates {
        std::string tag;
        std::vector<Candidate> list;
    };
    std::deque<TagCandidates> candidateCache_;  // stays put as it grows
    std::size_t cacheUsed_ = 0;
    TagCandidates scratch_;  // for a sensor pulsed outside the refresh
    bool cacheLive_ = false;
    // The last destination looked up on the mesh: a crowd chasing one target asks for the
    // same point once per chaser every frame. Forgotten with the mesh.
    struct {
        bool valid = false;
        Vec3 at{0.0f};
        std::uint64_t ref = 0;
        float point[3] = {0.0f, 0.0f, 0.0f};
    } lastDestination_;

    // Settings from a scene file, kept for the scene they came with.
    Scene* pendingScene_ = nullptr;
    Ref<SceneObject> pendingWitness_;
    bool pendingHasWitness_ = false;
    NavBuildSettings pendingSettings_;
};

}  // namespace brawler

#pragma once
// The navigation service's crowd: Detour's crowd update (path requests, corridor following,
// steering, separation, velocity sampling against neighbours and walls, collision resolve,
// moving along the mesh) on Detour's own agent records, step for step and to the same result,
// with what costs the most in a packed brawl done more cheaply:
//  - neighbours: Detour's proximity grid answers "the first 32 agents met scanning the cells
//    of the query box" through hash chains and a linear duplicate check; here the same agents,
//    in the same order, come from cells laid out flat, each agent counted in the first of its
//    cells the scan meets;
//  - velocity sampling (VelocitySampler) works out once per agent what stays the same from one
//    sample to the next, and an agent with no speed to plan for skips it (it can only give
//    zero);
//  - the mesh is fixed for a crowd's life (a new mesh gets a new crowd), so paths and walls
//    are not re-checked for polygons that went away.
// A big crowd can also be told to thin out its dearest steps (setStaggered).
#include <DetourCrowd.h>

#include <memory>
#include <vector>

#include "platform/navigation/VelocitySampler.h"

namespace brawler {

class Crowd {
  public:
    Crowd();
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // maxAgentRadius sets how far off the mesh a lost agent or target is looked for.
    bool init(int maxAgents, float maxAgentRadius, dtNavMesh* nav);
    int capacity() const { return maxAgents_; }

    void setObstacleAvoidanceParams(int i, const dtObstacleAvoidanceParams* p);
    const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int i) const;

    // The crowd index, or -1 when the crowd is full.
    int addAgent(const float* pos, const dtCrowdAgentParams* params);
    void removeAgent(int idx);
    const dtCrowdAgent* getAgent(int idx) const { return &agents_[static_cast<std::size_t>(idx)]; }
    dtCrowdAgent* getEditableAgent(int idx) { return &agents_[static_cast<std::size_t>(idx)]; }
    void updateAgentParameters(int idx, const dtCrowdAgentParams* params);
    bool requestMoveTarget(int idx, dtPolyRef ref, const float* pos);
    void resetMoveTarget(int idx);

    // Thins out the two dearest per-agent steps for a big crowd: velocity is sampled every
    // other step (the one before is kept in between) and the look for a shortcut to the
    // corner after next is taken every fourth, each agent on its own beat.
    void setStaggered(bool on) { staggered_ = on; }
    bool staggered() const { return staggered_; }

    void update(float dt);
    // Velocity samples taken by the last update.
    int velocitySampleCount() const { return velocitySamples_; }

  private:
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const;
    };
    // One agent in one cell of the neighbour grid, with what the search reads of it.
    struct CellEntry {
        int cx, cz;  // the cell
        int packed;  // slot in active_ << 2 | in the agent's first column << 1 | in its first row
    };
    // Where an agent stands, as the neighbour search reads it; by slot.
    struct Spot {
        float x, y, z, height;
    };

    void checkPathValidity(float dt);
    void requestReplan(dtCrowdAgent& ag);
    void updateMoveRequest();
    void startPath(dtCrowdAgent& ag);
    void requestLongPaths(dtCrowdAgent* const* queue, int nqueue);
    void applyPathResult(dtCrowdAgent& ag);
    void updateTopologyOptimization(float dt);
    void buildGrid();
    int collectCandidates(const float* pos, float range, int* ids) const;
    void findNeighbours(int slot, dtCrowdAgent& ag) const;
    void steer(dtCrowdAgent& ag) const;
    void planVelocity(int idx, dtCrowdAgent& ag);
    void resolveCollisions();
    void updateSurroundings();
    void updateCorners();
    void moveAgents(float dt);
    void followCorridors();

    int maxAgents_ = 0;
    std::unique_ptr<dtCrowdAgent[]> agents_;
    std::vector<int> active_;  // indices of the agents in use, rebuilt every update
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    VelocitySampler sampler_;
    dtPathQueue pathQueue_;
    dtQueryFilter filter_;
    dtObstacleAvoidanceParams avoidanceParams_[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS];
    std::vector<dtPolyRef> pathResult_;
    float placementExtents_[3] = {0.0f, 0.0f, 0.0f};
    int velocitySamples_ = 0;
    bool staggered_ = false;
    unsigned steps_ = 0;  // updates so far: with the agent's index, its place in the beats
    // The velocity each agent's last sampling gave, while it is still what the agent plans.
    struct Planned {
        float vel[3];
        bool fresh;
    };
    std::vector<Planned> planned_;

    // The neighbour grid, rebuilt every update: agents are entered by slot in active_ into
    // every cell their radius touches. Cells cover the bounding box of those, each cell's
    // entries latest slot first; when that box is too big, entries sorted by cell are looked up.
    float cellSize_ = 1.0f;
    float invCellSize_ = 1.0f;
    std::vector<Spot> spots_;
    std::vector<CellEntry> entries_;
    std::vector<int> cellEntries_;  // packed, by cell
    int gridMinX_ = 0, gridMinZ_ = 0, gridW_ = 0, gridH_ = 0;
    bool gridFlat_ = true;
    std::vector<int> cellStart_;  // gridW_*gridH_ + 1 offsets into cellEntries_
    std::vector<int> cellFill_;
};

}  // namespace brawler

/*
 * Moves a fixed pool of agents over a Detour navigation mesh, one update per step. Each update
 * lists the active agents, repairs or requests paths, finds nearby walls and agents, picks corners
 * to steer for, chooses velocities, moves, pushes overlapping agents apart and puts them back on
 * the mesh. The stages run over all agents in turn and hand results on through the agent fields,
 * so their order must be kept. Paths start with a short search in the same step, and longer ones
 * go through a shared queue that may take several updates. With staggering on, part of the costly
 * work is spread over alternate steps by agent index.
 */
#include "platform/navigation/Crowd.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace brawler {

namespace {

// Detour's own figures for its crowd.
constexpr int kMaxPath = 256;
// Search nodes limit how far one search can spread: the queue gets more for long ways, the shared
// query fewer for short searches near an agent.
constexpr int kPathQueueNodes = 4096;
constexpr int kCommonNodes = 512;
// This budget is for the whole path queue in one update, not for each agent.
constexpr int kMaxItersPerUpdate = 100;
constexpr int kQuickSearchIters = 20;  // toward a new target, before the queued full search
constexpr int kQuickPathMax = 32;
// Agents beyond this number stay in the waiting state and compete again in the next update.
constexpr int kQueuedPerUpdate = 8;
constexpr int kCheckLookahead = 10;
constexpr float kTargetReplanDelay = 1.0f;  // seconds
constexpr float kTopologyOptTime = 0.5f;    // seconds
constexpr int kTopologyPerUpdate = 1;
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kCollisionIterations = 4;
constexpr int kMaxCandidates = 32;  // agents the neighbour search reads before it stops

// Moving toward a target along a corridor (not idle, not steered by a velocity).
bool followsPath(const dtCrowdAgent& ag) {
    // A failed target counts as following a path, so such an agent still gets corners and keeps
    // the corridor it has.
    return ag.targetState != DT_CROWDAGENT_TARGET_NONE &&
           ag.targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

void integrate(dtCrowdAgent& ag, float dt) {
    // Velocity follows the planned one within the acceleration limit.
    const float maxDelta = ag.params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag.nvel, ag.vel);
    // Only the size of the change is limited, not its direction. With an acceleration of 8 and dt
    // 0.1 the limit is 0.8, so going from rest to a planned speed of 2 reaches 0.8 in this step.
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(ag.vel, ag.vel, dv);
    // Below this speed the velocity is set to exactly zero, so that a resting agent does not
    // creep.
    if (dtVlen(ag.vel) > 0.0001f)
        dtVmad(ag.npos, ag.npos, ag.vel, dt);
    else
        dtVset(ag.vel, 0, 0, 0);
}

// Returns range unless the last known corner is the end of the path. Since steer divides by the
// same range, an agent with more way ahead gets a scale of 1 and does not slow down.
float distanceToGoal(const dtCrowdAgent& ag, float range) {
    if (!ag.ncorners) return range;
    if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
        return dtMin(
            dtVdist2D(ag.npos, &ag.cornerVerts[static_cast<std::size_t>(ag.ncorners - 1) * 3]),
            range);
    return range;
}

// Toward the first corner, bent toward the second so turns are taken early.
void smoothSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const float* p0 = &ag.cornerVerts[0];
    // With a single corner both points are the same one; the later subtraction then halves the
    // vector and leaves its direction as it was.
    const float* p1 = &ag.cornerVerts[static_cast<std::size_t>(dtMin(1, ag.ncorners - 1)) * 3];
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, ag.npos);
    dtVsub(dir1, p1, ag.npos);
    dir0[1] = 0;
    dir1[1] = 0;
    const float len0 = dtVlen(dir0);
    const float len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    // The first vector keeps its length while the second is a unit vector, so the correction grows
    // with the distance to the turn. From the origin with corners at (4, 0) and (4, 4), the result
    // before normalizing is about (2.59, -1.41), which makes the agent swing wide before the turn.
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    dtVnormalize(dir);
}

void straightSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    // Height is dropped so that slopes do not shorten the horizontal part of the direction.
    dtVsub(dir, &ag.cornerVerts[0], ag.npos);
    dir[1] = 0;
    dtVnormalize(dir);
}

// Keeps neis sorted by distance, at most maxNeis of them.
int addNeighbour(int idx, float dist, dtCrowdNeighbour* neis, int nneis, int maxNeis) {
    // Starts at the end, so a newcomer that is not nearer than the last entry is appended, or
    // refused if the list is full.
    int at = nneis;
    if (nneis > 0 && dist < neis[nneis - 1].dist) {
        at = 0;
        while (at < nneis && dist > neis[at].dist) ++at;
    } else if (nneis >= maxNeis) {
        return nneis;
    }
    // A full list loses its last entry. With distances 1, 4, 9 and room for three, adding 5 gives
    // at = 2 and nothing to move, so 5 overwrites 9.
    const int move = dtMin(nneis - at, maxNeis - at - 1);
    if (move > 0)
        std::memmove(&neis[at + 1], &neis[at],
                     sizeof(dtCrowdNeighbour) * static_cast<std::size_t>(move));
    neis[at].idx = idx;
    neis[at].dist = dist;
    return dtMin(nneis + 1, maxNeis);
}

// Agents waiting the longest go first.
int addByWait(dtCrowdAgent* ag, float wait, dtCrowdAgent** queue, float* waits, int n, int maxN) {
    // The same insertion as in addNeighbour with the order reversed: the first entry has the
    // largest wait. queue and waits are parallel and must shift together.
    int at = n;
    if (n > 0 && wait > waits[n - 1]) {
        at = 0;
        while (at < n && wait < waits[at]) ++at;
    } else if (n >= maxN) {
        return n;
    }
    const int move = dtMin(n - at, maxN - at - 1);
    // Copies from the back, because going forward would overwrite entries not yet moved.
    for (int i = move - 1; i >= 0; --i) {
        queue[at + 1 + i] = queue[at + i];
        waits[at + 1 + i] = waits[at + i];
    }
    queue[at] = ag;
    waits[at] = wait;
    return dtMin(n + 1, maxN);
}

}  // namespace

void Crowd::QueryDeleter::operator()(dtNavMeshQuery* q) const {
    // Detour allocates the query with its own allocator, so it must be released through the
    // matching call and not with delete.
    dtFreeNavMeshQuery(q);
}

Crowd::Crowd() = default;
Crowd::~Crowd() = default;

bool Crowd::init(int maxAgents, float maxAgentRadius, dtNavMesh* nav) {
    // Written as a negated comparison so that a radius that is not a number is refused too.
    if (maxAgents <= 0 || !nav || !(maxAgentRadius > 0.0f)) return false;
    maxAgents_ = maxAgents;
    // Half sizes of the box searched for a polygon near a position. A radius of 0.5 searches 1.0
    // to each side and 0.75 up and down.
    dtVset(placementExtents_, maxAgentRadius * 2.0f, maxAgentRadius * 1.5f, maxAgentRadius * 2.0f);
    // A radius of 0.5 gives cells 1.5 across. The inverse is stored because buildGrid and
    // collectCandidates convert several coordinates for each agent.
    cellSize_ = maxAgentRadius * 3.0f;
    invCellSize_ = 1.0f / cellSize_;
    agents_.reset(new dtCrowdAgent[static_cast<std::size_t>(maxAgents)]());
    for (int i = 0; i < maxAgents; ++i) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        ag.active = false;
        // Every slot gets its corridor storage once, here; addAgent then reuses it and only resets
        // the content.
        if (!ag.corridor.init(kMaxPath)) return false;
    }
    active_.reserve(static_cast<std::size_t>(maxAgents));
    planned_.assign(static_cast<std::size_t>(maxAgents), Planned{{0.0f, 0.0f, 0.0f}, false});
    // One scratch buffer shared by all agents. Its size is also the limit for a joined path in
    // applyPathResult.
    pathResult_.assign(kMaxPath, 0);
    query_.reset(dtAllocNavMeshQuery());
    if (!query_ || dtStatusFailed(query_->init(nav, kCommonNodes))) return false;
    if (!pathQueue_.init(kMaxPath, kPathQueueNodes, nav)) return false;
    // Each slot starts with the same usable values, so an agent may name any slot before a caller
    // sets its own figures.
    for (dtObstacleAvoidanceParams& p : avoidanceParams_) {
        p.velBias = 0.4f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = 7;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 5;
    }
    return true;
}

void Crowd::setObstacleAvoidanceParams(int i, const dtObstacleAvoidanceParams* p) {
    if (i >= 0 && i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS) avoidanceParams_[i] = *p;
}

const dtObstacleAvoidanceParams* Crowd::getObstacleAvoidanceParams(int i) const {
    return i >= 0 && i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS ? &avoidanceParams_[i] : nullptr;
}

int Crowd::addAgent(const float* pos, const dtCrowdAgentParams* params) {
    int idx = -1;
    // Takes the lowest free slot. The index is the agent's handle, and it is given out again after
    // the agent is removed.
    for (int i = 0; i < maxAgents_ && idx < 0; ++i)
        if (!agents_[static_cast<std::size_t>(i)].active) idx = i;
    if (idx < 0) return -1;
    dtCrowdAgent& ag = agents_[static_cast<std::size_t>(idx)];
    ag.params = *params;
    float nearest[3];
    dtVcopy(nearest, pos);
    dtPolyRef ref = 0;
    // A search can succeed and still find nothing, leaving ref at 0; a failed search is brought to
    // the same result with the original position.
    if (dtStatusFailed(query_->findNearestPoly(pos, placementExtents_, &filter_, &ref, nearest))) {
        dtVcopy(nearest, pos);
        ref = 0;
    }
    ag.corridor.reset(ref, nearest);
    ag.boundary.reset();
    ag.partial = false;
    ag.topologyOptTime = 0;
    ag.targetReplanTime = 0;
    ag.nneis = 0;
    ag.ncorners = 0;
    dtVset(ag.dvel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.disp, 0, 0, 0);
    dtVcopy(ag.npos, nearest);
    ag.desiredSpeed = 0;
    // Without a polygon the agent still takes a slot but is not walking, so steering and movement
    // pass it by.
    ag.state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
    ag.targetRef = 0;
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.active = true;
    // The slot may have belonged to another agent, whose sampled velocity must not be reused.
    planned_[static_cast<std::size_t>(idx)].fresh = false;
    return idx;
}

void Crowd::removeAgent(int idx) {
    // Only the flag changes; the other fields stay until addAgent takes the slot again, and the
    // next update leaves it out of active_.
    if (idx >= 0 && idx < maxAgents_) agents_[static_cast<std::size_t>(idx)].active = false;
}

void Crowd::updateAgentParameters(int idx, const dtCrowdAgentParams* params) {
    if (idx >= 0 && idx < maxAgents_) agents_[static_cast<std::size_t>(idx)].params = *params;
}

bool Crowd::requestMoveTarget(int idx, dtPolyRef ref, const float* pos) {
    if (idx < 0 || idx >= maxAgents_ || !ref) return false;
    dtCrowdAgent& ag = agents_[static_cast<std::size_t>(idx)];
    ag.targetRef = ref;
    dtVcopy(ag.targetPos, pos);
    // Forgetting the queue reference drops any search still running for the old target, so its
    // result cannot be applied to the new one.
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    // Nothing is searched here; updateMoveRequest picks this state up in the next update.
    ag.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    return true;
}

void Crowd::resetMoveTarget(int idx) {
    if (idx < 0 || idx >= maxAgents_) return;
    dtCrowdAgent& ag = agents_[static_cast<std::size_t>(idx)];
    ag.targetRef = 0;
    dtVset(ag.targetPos, 0, 0, 0);
    // moveAgents does not steer agents without a target, so an old desired velocity left here
    // would keep driving the agent.
    dtVset(ag.dvel, 0, 0, 0);
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
}

void Crowd::requestReplan(dtCrowdAgent& ag) {
    ag.targetPathqRef = DT_PATHQ_INVALID;
    // Unlike a new target, a replan lets startPath build on the corridor the agent already has.
    // Without a target polygon there is nothing to search for, hence the failed state.
    ag.targetReplan = true;
    ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
}

// ---- paths ----

void Crowd::checkPathValidity(float dt) {
    // Checks both ends of each walking agent's path: the polygon it stands on and the one it heads
    // for. Any repair leads to one replan request at the end of the loop body, so one agent is not
    // requested twice.
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        // This timer both delays replanning and ranks agents waiting for the path queue.
        ag.targetReplanTime += dt;
        bool replan = false;
        dtPolyRef agentRef = ag.corridor.getFirstPoly();
        float agentPos[3];
        dtVcopy(agentPos, ag.npos);
        if (!query_->isValidPolyRef(agentRef, &filter_)) {
            // Standing somewhere the mesh no longer has: find it again nearby.
            agentRef = 0;
            query_->findNearestPoly(ag.npos, placementExtents_, &filter_, &agentRef, agentPos);
            if (!agentRef) {
                // No mesh within reach: the agent stops being a walker, and the test at the top of
                // this loop skips it in later updates.
                ag.corridor.reset(0, agentPos);
                ag.partial = false;
                ag.boundary.reset();
                ag.state = DT_CROWDAGENT_STATE_INVALID;
                continue;
            }
            // Ties the corridor to the polygon just found. Its remaining polygons may no longer
            // connect, which is why a replan follows.
            ag.corridor.fixPathStart(agentRef, agentPos);
            ag.boundary.reset();
            dtVcopy(ag.npos, agentPos);
            replan = true;
        }
        if (!followsPath(ag)) continue;
        if (ag.targetState != DT_CROWDAGENT_TARGET_FAILED) {
            if (!query_->isValidPolyRef(ag.targetRef, &filter_)) {
                float nearest[3];
                dtVcopy(nearest, ag.targetPos);
                ag.targetRef = 0;
                query_->findNearestPoly(ag.targetPos, placementExtents_, &filter_, &ag.targetRef,
                                        nearest);
                dtVcopy(ag.targetPos, nearest);
                replan = true;
            }
            // The target cannot be placed on the mesh, so the agent gives it up and its corridor
            // shrinks to where it stands.
            if (!ag.targetRef) {
                ag.corridor.reset(agentRef, agentPos);
                ag.partial = false;
                ag.targetState = DT_CROWDAGENT_TARGET_NONE;
            }
        }
        // Detour also re-checks the next polygons of the corridor here, for tiles that come
        // and go; this crowd's mesh stays as it is.
        // Near the end of a path that stops short of the target: plan the rest.
        if (ag.targetState == DT_CROWDAGENT_TARGET_VALID &&
            ag.targetReplanTime > kTargetReplanDelay &&
            ag.corridor.getPathCount() < kCheckLookahead &&
            ag.corridor.getLastPoly() != ag.targetRef)
            replan = true;
        // The second test matters when the target was just given up: replan is already true by
        // then, and a request would revive the lost target.
        if (replan && ag.targetState != DT_CROWDAGENT_TARGET_NONE) requestReplan(ag);
    }
}

// A short search toward the target gets the agent going; a longer way is queued.
void Crowd::startPath(dtCrowdAgent& ag) {
    // Expects a corridor with at least one polygon, which every walking agent has, because the
    // search starts from the first.
    const dtPolyRef* path = ag.corridor.getPath();
    const int npath = ag.corridor.getPathCount();
    float reqPos[3];
    dtPolyRef reqPath[kQuickPathMax];
    int reqCount = 0;
    query_->initSlicedFindPath(path[0], ag.targetRef, ag.npos, ag.targetPos, &filter_);
    // The iteration limit bounds the cost per agent. A search that has not arrived can still be
    // finalized and gives the best way found so far.
    query_->updateSlicedFindPath(kQuickSearchIters, nullptr);
    // A replan asks for a route that reaches as far along the existing corridor as the search got,
    // so the agent tends to keep its way; a new target takes the route leading closest to it.
    const dtStatus status =
        ag.targetReplan
            ? query_->finalizeSlicedFindPathPartial(path, npath, reqPath, &reqCount, kQuickPathMax)
            : query_->finalizeSlicedFindPath(reqPath, &reqCount, kQuickPathMax);
    if (!dtStatusFailed(status) && reqCount > 0) {
        // The route ends early, so the corridor's temporary target is the point of its last
        // polygon that lies nearest to the real target.
        if (reqPath[reqCount - 1] != ag.targetRef) {
            if (dtStatusFailed(query_->closestPointOnPoly(reqPath[reqCount - 1], ag.targetPos,
                                                          reqPos, nullptr)))
                reqCount = 0;
        } else {
            dtVcopy(reqPos, ag.targetPos);
        }
    } else {
        reqCount = 0;
    }
    // Fallback when nothing was found: a corridor of one polygon that ends where the agent stands.
    // The corridor stays usable and the queue can continue from it.
    if (!reqCount) {
        dtVcopy(reqPos, ag.npos);
        reqPath[0] = path[0];
        reqCount = 1;
    }
    ag.corridor.setCorridor(reqPos, reqPath, reqCount);
    // Resetting the boundary moves its centre far away, so updateSurroundings gathers the walls
    // again in this same update.
    ag.boundary.reset();
    ag.partial = false;
    // Reaching the target polygon completes the request. Otherwise the agent already walks the
    // short part while it waits for a place in the queue.
    if (reqPath[reqCount - 1] == ag.targetRef) {
        ag.targetState = DT_CROWDAGENT_TARGET_VALID;
        ag.targetReplanTime = 0.0f;
    } else {
        ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
    }
}

// The queued agents, longest waiting first, ask the path queue for the rest of the way.
void Crowd::requestLongPaths(dtCrowdAgent* const* queue, int nqueue) {
    for (int i = 0; i < nqueue; ++i) {
        dtCrowdAgent& ag = *queue[i];
        // The search starts at the end of the current corridor, not at the agent, so its result
        // can be joined on without a gap.
        ag.targetPathqRef = pathQueue_.request(ag.corridor.getLastPoly(), ag.targetRef,
                                               ag.corridor.getTarget(), ag.targetPos, &filter_);
        // A full queue returns the invalid reference; the state then stays as it is and the agent
        // is considered again in the next update.
        if (ag.targetPathqRef != DT_PATHQ_INVALID)
            ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    }
}

void Crowd::updateMoveRequest() {
    dtCrowdAgent* queue[kQueuedPerUpdate];
    float waits[kQueuedPerUpdate];
    int nqueue = 0;
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.state == DT_CROWDAGENT_STATE_INVALID) continue;
        if (!followsPath(ag)) continue;
        // startPath may change the state to waiting for the queue, and the next test sees that at
        // once, so a new request can be searched and queued in one pass.
        if (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING) startPath(ag);
        if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
            nqueue = addByWait(&ag, ag.targetReplanTime, queue, waits, nqueue, kQueuedPerUpdate);
    }
    requestLongPaths(queue, nqueue);
    pathQueue_.update(kMaxItersPerUpdate);
    // Runs after the queue has worked, so a search that finishes within this update's budget is
    // applied without losing a step.
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) applyPathResult(ag);
    }
}

void Crowd::applyPathResult(dtCrowdAgent& ag) {
    dtStatus status = pathQueue_.getRequestStatus(ag.targetPathqRef);
    if (dtStatusFailed(status)) {
        // Try again while the target is still somewhere.
        ag.targetPathqRef = DT_PATHQ_INVALID;
        ag.targetState =
            ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
        // Restarts the wait, so a failing agent does not keep its rank ahead of others waiting for
        // the queue.
        ag.targetReplanTime = 0.0f;
        return;
    }
    // Neither failed nor done means the search is still running; the agent keeps its short
    // corridor meanwhile.
    if (!dtStatusSucceed(status)) return;
    const dtPolyRef* path = ag.corridor.getPath();
    const int npath = ag.corridor.getPathCount();
    float targetPos[3];
    // A copy, because a partial result moves the corridor's end while the agent's real target must
    // stay unchanged.
    dtVcopy(targetPos, ag.targetPos);
    dtPolyRef* res = pathResult_.data();
    const int maxRes = static_cast<int>(pathResult_.size());
    int nres = 0;
    status = pathQueue_.getPathResult(ag.targetPathqRef, res, &nres, maxRes);
    bool valid = !dtStatusFailed(status) && nres > 0;
    // Taken from the queue's status, so it records that the search ended short of the target.
    ag.partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
    // The search ran from where the corridor ended when it was asked for; the agent has
    // walked on since, so the corridor so far goes in front.
    if (valid && path[npath - 1] != res[0]) valid = false;
    if (valid) {
        // Joins the two parts at the shared polygon. Corridor A B C and result C D E move the
        // result up by two places and copy A B in front, giving A B C D E. With one corridor
        // polygon the result already starts there and nothing is joined.
        if (npath > 1) {
            // Cuts the far end when the joined path would exceed the buffer; the near part is what
            // the agent needs next.
            if ((npath - 1) + nres > maxRes) nres = maxRes - (npath - 1);
            // Source and destination may overlap, so this must be memmove, and it must run before
            // the copy overwrites the start.
            std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * static_cast<std::size_t>(nres));
            std::memcpy(res, path, sizeof(dtPolyRef) * static_cast<std::size_t>(npath - 1));
            nres += npath - 1;
            // Drop there-and-back steps.
            for (int j = 0; j < nres; ++j) {
                // In A B C B D the middle C has B on both sides, so the path becomes A B D.
                // Stepping j back by two lets the loop test the new neighbours at the seam, where
                // another such step may have formed.
                if (j - 1 >= 0 && j + 1 < nres && res[j - 1] == res[j + 1]) {
                    std::memmove(res + (j - 1), res + (j + 1),
                                 sizeof(dtPolyRef) * static_cast<std::size_t>(nres - (j + 1)));
                    nres -= 2;
                    j -= 2;
                }
            }
        }
        // The path ends before the target polygon, because the search was partial or the end was
        // cut. The corridor then aims at the nearest point of its last polygon, which must contain
        // the corridor's target.
        if (res[nres - 1] != ag.targetRef) {
            float nearest[3];
            if (dtStatusSucceed(
                    query_->closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr)))
                dtVcopy(targetPos, nearest);
            else
                valid = false;
        }
    }
    if (valid) {
        ag.corridor.setCorridor(targetPos, res, nres);
        ag.boundary.reset();
        ag.targetState = DT_CROWDAGENT_TARGET_VALID;
    } else {
        ag.targetState = DT_CROWDAGENT_TARGET_FAILED;
    }
    ag.targetReplanTime = 0.0f;
}

// Shortens corridors by a local search for agents that ask for it. The timer keeps growing past
// the threshold until the agent is served, so ranking by it gives each its turn: with 60 agents
// and one served per update, the turn comes after about 60 updates.
void Crowd::updateTopologyOptimization(float dt) {
    dtCrowdAgent* queue[kTopologyPerUpdate];
    float waits[kTopologyPerUpdate];
    int nqueue = 0;
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        if (!followsPath(ag)) continue;
        if (!(ag.params.updateFlags & DT_CROWD_OPTIMIZE_TOPO)) continue;
        ag.topologyOptTime += dt;
        if (ag.topologyOptTime >= kTopologyOptTime)
            nqueue = addByWait(&ag, ag.topologyOptTime, queue, waits, nqueue, kTopologyPerUpdate);
    }
    for (int i = 0; i < nqueue; ++i) {
        queue[i]->corridor.optimizePathTopology(query_.get(), &filter_);
        queue[i]->topologyOptTime = 0.0f;
    }
}

// ---- neighbours ----

void Crowd::buildGrid() {
    // Detour's proximity grid: cells three of the widest radius across, each agent entered in
    // all the cells its own radius reaches.
    entries_.clear();
    // A compact copy of position and height, indexed by place in active_ and not by agent index.
    // The neighbour search reads these instead of the large agent records.
    spots_.resize(active_.size());
    int minX = INT_MAX, minZ = INT_MAX, maxX = INT_MIN, maxZ = INT_MIN;
    for (std::size_t k = 0; k < active_.size(); ++k) {
        const dtCrowdAgent& ag = agents_[static_cast<std::size_t>(active_[k])];
        const float* p = ag.npos;
        const float r = ag.params.radius;
        spots_[k] = {p[0], p[1], p[2], ag.params.height};
        // floor and not a plain cast, because a cast would round negative coordinates towards zero
        // and merge the cells on both sides of it.
        const int x0 = static_cast<int>(std::floor((p[0] - r) * invCellSize_));
        const int z0 = static_cast<int>(std::floor((p[2] - r) * invCellSize_));
        const int x1 = static_cast<int>(std::floor((p[0] + r) * invCellSize_));
        const int z1 = static_cast<int>(std::floor((p[2] + r) * invCellSize_));
        // The slot sits above two flag bits: 2 for the agent's first column, 1 for its first row.
        // Slot 5 in its first column but a later row is stored as 5 * 4 + 2 = 22.
        // collectCandidates uses the flags to count an agent once although it is entered in
        // several cells.
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                entries_.push_back({x, z, static_cast<int>(k) << 2 | (x == x0) << 1 | (z == z0)});
        minX = std::min(minX, x0), maxX = std::max(maxX, x1);
        minZ = std::min(minZ, z0), maxZ = std::max(maxZ, z1);
    }
    // With no cells the height is 0, so the row range in collectCandidates is empty and nothing is
    // read.
    if (entries_.empty()) {
        gridFlat_ = true;
        gridW_ = gridH_ = 0;
        return;
    }
    // Computed in 64 bits, since the spread of cells times itself could exceed an int.
    const long long w = static_cast<long long>(maxX) - minX + 1,
                    h = static_cast<long long>(maxZ) - minZ + 1;
    // A table of all cells is quick to read but costs memory for empty ones. With 100 entries it
    // may have 4896 cells, so a span of 69 by 69 gets the table and 70 by 70 uses the sorted list.
    gridFlat_ = w * h <= 8 * static_cast<long long>(entries_.size()) + 4096;
    if (!gridFlat_) {
        // Spread over a wide level: entries sorted by cell, latest slot first within one.
        std::sort(entries_.begin(), entries_.end(), [](const CellEntry& a, const CellEntry& b) {
            return a.cz != b.cz ? a.cz < b.cz : a.cx != b.cx ? a.cx < b.cx : a.packed > b.packed;
        });
        return;
    }
    gridMinX_ = minX, gridMinZ_ = minZ;
    gridW_ = static_cast<int>(w), gridH_ = static_cast<int>(h);
    // One element more than there are cells, so the end of the last cell can be read like the
    // start of a next one.
    cellStart_.assign(static_cast<std::size_t>(w * h) + 1, 0);
    auto cellOf = [&](const CellEntry& e) {
        return static_cast<std::size_t>(e.cz - gridMinZ_) * static_cast<std::size_t>(gridW_) +
               static_cast<std::size_t>(e.cx - gridMinX_);
    };
    // Counts are stored one place further on, so the running sum turns them into start positions:
    // cells with 2, 0 and 3 entries give 0, 2, 2, 5.
    for (const CellEntry& e : entries_) ++cellStart_[cellOf(e) + 1];
    for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    // A second copy serves as the write position of each cell, since cellStart_ must stay intact
    // for the lookups.
    cellFill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    cellEntries_.resize(entries_.size());
    // Going backwards puts later slots first within a cell, the same order the sorted list
    // produces, so both layouts yield the same candidates.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        cellEntries_[static_cast<std::size_t>(cellFill_[cellOf(*it)]++)] = it->packed;
}

// As Detour asks its grid: the cells of the box around pos row by row, the agents in a cell
// latest entered first, each counted once, until a 33rd turns up (the asking agent counts).
// An agent is counted in the first of its cells the scan meets: its first row and column, or
// the box's. Writes their slots to ids; returns how many (at most kMaxCandidates).
int Crowd::collectCandidates(const float* pos, float range, int* ids) const {
    const int x0 = static_cast<int>(std::floor((pos[0] - range) * invCellSize_));
    const int z0 = static_cast<int>(std::floor((pos[2] - range) * invCellSize_));
    const int x1 = static_cast<int>(std::floor((pos[0] + range) * invCellSize_));
    const int z1 = static_cast<int>(std::floor((pos[2] + range) * invCellSize_));
    int n = 0;
    // Takes the run's entries that count here; false once a 33rd candidate turned up.
    auto take = [&](const int* e, const int* end, bool boxColumn, bool boxRow) {
        // In the box's first column any entry may count; elsewhere the agent's first-column flag
        // is required, and rows work the same way. An agent in columns 0 and 1 counts at column 0
        // for a box starting there and is skipped at 1, while a box starting at 1 counts it at 1.
        const int need = (boxColumn ? 0 : 2) | (boxRow ? 0 : 1);
        for (; e != end; ++e) {
            // Writes first and advances only if the entry counts, which avoids a branch. The slot
            // after the last accepted one is therefore written too, so ids needs room for
            // kMaxCandidates + 1.
            ids[n] = *e >> 2;
            n += (*e & need) == need;
            if (n > kMaxCandidates) return false;
        }
        return true;
    };
    if (gridFlat_) {
        // Cuts the box to the table. The flags below still compare with x0 and z0: entries in the
        // table's outermost first column or row carry the matching flag anyway.
        const int zs = std::max(z0, gridMinZ_), ze = std::min(z1, gridMinZ_ + gridH_ - 1);
        const int xs = std::max(x0, gridMinX_), xe = std::min(x1, gridMinX_ + gridW_ - 1);
        bool open = xs <= xe;
        for (int z = zs; z <= ze && open; ++z) {
            // The row's cells are one run of entries; the box's first column may count more.
            const std::size_t row = static_cast<std::size_t>((z - gridMinZ_) * gridW_ - gridMinX_);
            const int* base = cellEntries_.data();
            const int* first = base + cellStart_[row + static_cast<std::size_t>(xs)];
            const int* second = base + cellStart_[row + static_cast<std::size_t>(xs) + 1];
            const int* end = base + cellStart_[row + static_cast<std::size_t>(xe) + 1];
            open = take(first, second, xs == x0, z == z0) && take(second, end, false, z == z0);
        }
    } else {
        // Compares cells only. The list is sorted by the same cell order first, so equal_range
        // finds all entries of a cell and the packed value in the key has no effect.
        auto less = [](const CellEntry& a, const CellEntry& b) {
            return a.cz != b.cz ? a.cz < b.cz : a.cx < b.cx;
        };
        bool open = true;
        for (int z = z0; z <= z1 && open; ++z) {
            for (int x = x0; x <= x1 && open; ++x) {
                CellEntry key{x, z, 0};
                const auto [lo, hi] = std::equal_range(entries_.begin(), entries_.end(), key, less);
                for (auto it = lo; it != hi && open; ++it)
                    open = take(&it->packed, &it->packed + 1, x == x0, z == z0);
            }
        }
    }
    // The extra candidate only signals the stop and is not handed on.
    return std::min(n, kMaxCandidates);
}

// Of the candidates, the nearest within range that share the agent's height band.
void Crowd::findNeighbours(int slot, dtCrowdAgent& ag) const {
    ag.nneis = 0;
    const float range = ag.params.collisionQueryRange;
    const float* pos = ag.npos;
    int ids[kMaxCandidates + 1];
    const int n = collectCandidates(pos, range, ids);
    const float height = ag.params.height;
    const float range2 = dtSqr(range);
    for (int i = 0; i < n; ++i) {
        // slot is the agent's place in active_, as stored in the grid, so the two can be compared
        // directly.
        if (ids[i] == slot) continue;
        const Spot& o = spots_[static_cast<std::size_t>(ids[i])];
        float diff[3] = {pos[0] - o.x, pos[1] - o.y, pos[2] - o.z};
        // Agents on different floors ignore each other: two agents of height 2 are dropped when
        // their positions are 2 or more apart vertically, and kept at 1.9.
        if (std::fabs(diff[1]) >= (height + o.height) / 2.0f) continue;
        diff[1] = 0;
        const float distSqr = dtVlenSqr(diff);
        if (distSqr > range2) continue;
        // The list stores squared distances, which sort in the same order, and translates the slot
        // back to the agent index the other stages use.
        ag.nneis = addNeighbour(active_[static_cast<std::size_t>(ids[i])], distSqr, ag.neis,
                                ag.nneis, DT_CROWDAGENT_MAX_NEIGHBOURS);
    }
}

// ---- steering ----

void Crowd::steer(dtCrowdAgent& ag) const {
    float dvel[3] = {0, 0, 0};
    if (ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY) {
        // In this mode targetPos holds a velocity, not a place.
        dtVcopy(dvel, ag.targetPos);
        ag.desiredSpeed = dtVlen(ag.targetPos);
    } else {
        if (ag.params.updateFlags & DT_CROWD_ANTICIPATE_TURNS)
            smoothSteerDirection(ag, dvel);
        else
            straightSteerDirection(ag, dvel);
        // Slowing down over the last stretch.
        const float slowDownRadius = ag.params.radius * 2.0f;
        // With a radius of 0.5 the slowdown starts 1.0 before the goal; at 0.25 the agent wants a
        // quarter of its full speed.
        const float speedScale = distanceToGoal(ag, slowDownRadius) / slowDownRadius;
        ag.desiredSpeed = ag.params.maxSpeed;
        dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);
    }
    if (ag.params.updateFlags & DT_CROWD_SEPARATION) {
        const float separationDist = ag.params.collisionQueryRange;
        const float invSeparationDist = 1.0f / separationDist;
        float w = 0;
        float disp[3] = {0, 0, 0};
        for (int j = 0; j < ag.nneis; ++j) {
            const dtCrowdAgent& nei = agents_[static_cast<std::size_t>(ag.neis[j].idx)];
            float diff[3];
            dtVsub(diff, ag.npos, nei.npos);
            diff[1] = 0;
            const float distSqr = dtVlenSqr(diff);
            // Almost identical positions give no usable direction and would divide by nearly zero;
            // resolveCollisions handles that case.
            if (distSqr < 0.00001f || distSqr > dtSqr(separationDist)) continue;
            const float dist = std::sqrt(distSqr);
            // The push fades with the square of the distance: at half the range it is 1 - 0.25 =
            // 0.75 of the weight, and at the edge it is zero.
            const float weight =
                ag.params.separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
            dtVmad(disp, disp, diff, weight / dist);
            w += 1.0f;
        }
        if (w > 0.0001f) {
            // The average is used, so a crowd of neighbours does not push harder than a single one
            // would.
            dtVmad(dvel, dvel, disp, 1.0f / w);
            const float speedSqr = dtVlenSqr(dvel);
            const float desiredSqr = dtSqr(ag.desiredSpeed);
            if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
        }
    }
    // Written at the end, and nvel is left alone: turning the wish into an actual velocity is
    // planVelocity's part.
    dtVcopy(ag.dvel, dvel);
}

void Crowd::planVelocity(int idx, dtCrowdAgent& ag) {
    Planned& last = planned_[static_cast<std::size_t>(idx)];
    // With staggering, an agent samples on one step and keeps the result on the next: index 3 at
    // step 10 sums to 13, which is odd, so it keeps. The comparison makes sure that nvel is still
    // what was sampled.
    const bool keep = staggered_ && last.fresh && ((steps_ + static_cast<unsigned>(idx)) & 1u) &&
                      dtVequal(last.vel, ag.nvel);
    // Cleared on every call and set again only after sampling, so a velocity is reused at most
    // once.
    last.fresh = false;
    if (!(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE)) {
        dtVcopy(ag.nvel, ag.dvel);
        return;
    }
    // Sampling around a zero desired velocity at zero speed only ever tries zero.
    if (ag.desiredSpeed <= 0.0f && ag.dvel[0] == 0.0f && ag.dvel[1] == 0.0f && ag.dvel[2] == 0.0f) {
        dtVset(ag.nvel, 0, 0, 0);
        return;
    }
    if (keep) return;
    sampler_.reset();
    for (int j = 0; j < ag.nneis; ++j) {
        const dtCrowdAgent& nei = agents_[static_cast<std::size_t>(ag.neis[j].idx)];
        // Uses the neighbour's desired velocity too, so steering must be finished for all agents
        // before the first one is planned.
        sampler_.addCircle(nei.npos, nei.params.radius, nei.vel, nei.dvel);
    }
    for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
        const float* s = ag.boundary.getSegment(j);
        if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;  // facing away
        sampler_.addSegment(s, s + 3);
    }
    // The index is used as it is and must lie within the parameter table.
    const dtObstacleAvoidanceParams& params = avoidanceParams_[ag.params.obstacleAvoidanceType];
    velocitySamples_ += sampler_.sampleAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel,
                                                ag.dvel, ag.nvel, params);
    dtVcopy(last.vel, ag.nvel);
    last.fresh = true;
}

// Each round first computes all shifts from unchanged positions and then applies them, so the
// order of agents does not favour anyone. The neighbour lists come from before the move and are
// not renewed between rounds.
void Crowd::resolveCollisions() {
    for (int iter = 0; iter < kCollisionIterations; ++iter) {
        for (int i : active_) {
            dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
            if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
            dtVset(ag.disp, 0, 0, 0);
            float w = 0;
            for (int j = 0; j < ag.nneis; ++j) {
                const int other = ag.neis[j].idx;
                const dtCrowdAgent& nei = agents_[static_cast<std::size_t>(other)];
                float diff[3];
                dtVsub(diff, ag.npos, nei.npos);
                diff[1] = 0;
                float dist = dtVlenSqr(diff);
                const float reach = ag.params.radius + nei.params.radius;
                if (dist > dtSqr(reach)) continue;
                // dist holds the squared distance until here, so agents that do not touch are
                // dismissed without a square root.
                dist = std::sqrt(dist);
                float pen = reach - dist;
                if (dist < 0.0001f) {
                    // On top of each other: part sideways, each its own way.
                    if (i > other)
                        dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
                    else
                        dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
                    pen = 0.01f;
                } else {
                    // Each agent takes half the overlap, softened by the factor. Two radii of 0.5
                    // at distance 0.8 overlap by 0.2; the result 0.0875 times the 0.8 long
                    // difference moves each by 0.07, so 0.06 is left for the next round. Dividing
                    // by dist cancels the length of diff.
                    pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
                }
                dtVmad(ag.disp, ag.disp, diff, pen);
                w += 1.0f;
            }
            // Averaging over the contacts keeps an agent squeezed from several sides from being
            // thrown out by the sum.
            if (w > 0.0001f) dtVscale(ag.disp, ag.disp, 1.0f / w);
        }
        for (int i : active_) {
            dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
            if (ag.state == DT_CROWDAGENT_STATE_WALKING) dtVadd(ag.npos, ag.npos, ag.disp);
        }
    }
}

// ---- the step ----

// Walls nearby and the nearest agents.
void Crowd::updateSurroundings() {
    buildGrid();
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        // Detour also refreshes walls whose polygons went away; on this mesh none do.
        const float updateThr = ag.params.collisionQueryRange * 0.25f;
        // Walls are gathered again only after moving a quarter of the query range, for example 1
        // unit with a range of 4. A reset boundary has its centre far off and so passes this test
        // at once.
        if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > dtSqr(updateThr))
            ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, ag.params.collisionQueryRange,
                               query_.get(), &filter_);
    }
    // Counts places in active_ because the grid entries use them; the agent index is looked up
    // from there.
    for (int slot = 0; slot < static_cast<int>(active_.size()); ++slot) {
        dtCrowdAgent& ag =
            agents_[static_cast<std::size_t>(active_[static_cast<std::size_t>(slot)])];
        if (ag.state == DT_CROWDAGENT_STATE_WALKING) findNeighbours(slot, ag);
    }
}

// The corners to steer for, with a shortcut when the one after next is in sight.
void Crowd::updateCorners() {
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        if (!followsPath(ag)) continue;
        ag.ncorners = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys,
                                              DT_CROWDAGENT_MAX_CORNERS, query_.get(), &filter_);
        // With staggering, each agent looks for a shortcut on one step in four, and the agent
        // index spreads these checks over the steps.
        const bool look = !staggered_ || ((steps_ + static_cast<unsigned>(i)) & 3u) == 0;
        if ((ag.params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag.ncorners > 0 && look) {
            // Aims at the second corner, or at the first if it is alone. The shortcut changes the
            // corridor, so it affects the corners found in the next update and not the ones just
            // stored.
            const float* target =
                &ag.cornerVerts[static_cast<std::size_t>(dtMin(1, ag.ncorners - 1)) * 3];
            ag.corridor.optimizePathVisibility(target, ag.params.pathOptimizationRange,
                                               query_.get(), &filter_);
        }
    }
}

// Steering, then the sampled velocity, then the move, each for all walking agents in turn.
void Crowd::moveAgents(float dt) {
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        // Agents without a target keep the desired velocity they have, which addAgent and
        // resetMoveTarget set to zero.
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || ag.targetState == DT_CROWDAGENT_TARGET_NONE)
            continue;
        steer(ag);
    }
    // Planning reads the neighbours' current velocities, and integrate changes those, so no agent
    // may be moved before all have planned.
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.state == DT_CROWDAGENT_STATE_WALKING) planVelocity(i, ag);
    }
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.state == DT_CROWDAGENT_STATE_WALKING) integrate(ag, dt);
    }
}

// Each walking agent's corridor follows it to where it ended up on the mesh.
void Crowd::followCorridors() {
    for (int i : active_) {
        dtCrowdAgent& ag = agents_[static_cast<std::size_t>(i)];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        // Slides the position along the mesh and stops it at walls. The result is copied back,
        // which undoes any step or push that would have left the mesh.
        ag.corridor.movePosition(ag.npos, query_.get(), &filter_);
        dtVcopy(ag.npos, ag.corridor.getPos());
        // Without a path the corridor shrinks to where the agent stands.
        if (!followsPath(ag)) {
            // Keeps the first polygon valid as a starting point for the next request, without
            // stale polygons behind it.
            ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
            ag.partial = false;
        }
    }
}

void Crowd::update(float dt) {
    velocitySamples_ = 0;
    // Rebuilt on each update, so agents added or removed in between are taken into account, in
    // rising index order.
    active_.clear();
    for (int i = 0; i < maxAgents_; ++i)
        if (agents_[static_cast<std::size_t>(i)].active) active_.push_back(i);

    // Paths are repaired before requests are served, so replans are handled in the same step.
    // Surroundings come before steering, which reads the neighbours, and corridors come last,
    // after the pushes have settled the final positions.
    checkPathValidity(dt);
    updateMoveRequest();
    updateTopologyOptimization(dt);
    updateSurroundings();
    updateCorners();
    moveAgents(dt);
    resolveCollisions();
    followCorridors();
    ++steps_;  // the staggered beats move on
}

}  // namespace brawler

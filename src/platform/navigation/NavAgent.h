#pragma once
// Walks its object over the scene's navigation mesh toward a destination. The scene's
// NavigationService moves every agent in one crowd at step 7 of the frame.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/ServiceMembership.h"

namespace brawler {

class NavigationService;

class NavAgent : public Component {
  public:
    float speed = 3.5f;           // units per second
    float acceleration = 8.0f;    // units per second squared
    float angularSpeed = 120.0f;  // degrees per second, turning toward the movement
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f;  // the object's pivot sits this far above the mesh
    // How hard the crowd pushes this agent away from its neighbours (0: not at all; they
    // still never walk through each other). Lower lets a crowd close in round one target.
    float separationWeight = 2.0f;
    bool updateRotation = true;

    // Remembered while paused; the agent heads there once resumed.
    void setDestination(Vec3 target);
    // Stops moving along the path at once. Only resume() lifts it.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Whether the object stands on the mesh (checked against where it is now).
    bool isOnNavMesh();
    // Velocity the agent gave its object in the last step; zero while it is not moving it.
    Vec3 velocity() const { return velocity_; }
    // Along the path while one is being followed; straight-line otherwise; 0 with no destination.
    float remainingDistance();
    bool hasDestination() const { return hasDestination_; }
    Vec3 destination() const { return destination_; }

    void onEnable() override;
    void onDisable() override;

  private:
    friend class NavigationService;
    // The service while this agent is one of its agents.
    NavigationService* navigation() const { return slot_ >= 0 ? navigation_.service() : nullptr; }

    ServiceMembership<NavigationService> navigation_;
    int slot_ = -1;        // in the service's list
    int crowdIndex_ = -1;  // in the crowd; -1 while there is no mesh
    bool paused_ = false;
    bool hasDestination_ = false;
    bool arrived_ = false;  // stopped within stoppingDistance; not a pause
    Vec3 destination_{0.0f};
    Vec3 placedAt_{0.0f};  // where the agent last put (or found) its object
    bool placed_ = false;
    Vec3 velocity_{0.0f};
    Vec3 stepStart_{0.0f};  // crowd position before the step
    std::uint64_t stepStartPoly_ = 0;
    float paramsSeen_[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
};

}  // namespace brawler

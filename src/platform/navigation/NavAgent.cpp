/*
 * Keeps an agent's orders in its own fields and passes them on to the NavigationService that moves
 * it. Each order is stored first and forwarded only while the agent has a slot, so one given
 * before enabling waits in the fields until the service takes the agent into its crowd. Enabling
 * gives the agent its slot and disabling takes it away.
 */
#include "platform/navigation/NavAgent.h"

#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/navigation/NavigationService.h"

namespace brawler {

BRAWLER_COMPONENT(NavAgent) {
    t.field("speed", &NavAgent::speed);
    t.field("acceleration", &NavAgent::acceleration);
    t.field("angularSpeed", &NavAgent::angularSpeed);
    t.field("stoppingDistance", &NavAgent::stoppingDistance);
    t.field("radius", &NavAgent::radius);
    t.field("height", &NavAgent::height);
    t.field("baseOffset", &NavAgent::baseOffset);
    t.field("separationWeight", &NavAgent::separationWeight);
    t.field("updateRotation", &NavAgent::updateRotation);
    t.op("setDestination", &NavAgent::setDestination);
    t.op("pause", &NavAgent::pause);
    t.op("resume", &NavAgent::resume);
}

void NavAgent::onEnable() {
    world().service<NavigationService>().addAgent(*this);
}

void NavAgent::onDisable() {
    // A disabled agent forgets its path; a pause outlives it, as only resume() lifts one.
    if (service_) service_->removeAgent(*this);
    hasDestination_ = false;
}

void NavAgent::setDestination(Vec3 target) {
    destination_ = target;
    hasDestination_ = true;
    if (service_ && slot_ >= 0) service_->setDestination(*this);
}

void NavAgent::pause() {
    paused_ = true;
    if (service_ && slot_ >= 0) service_->pause(*this);
}

void NavAgent::resume() {
    paused_ = false;
    if (service_ && slot_ >= 0) service_->resume(*this);
}

bool NavAgent::isOnNavMesh() {
    return service_ && slot_ >= 0 && service_->onNavMesh(*this);
}

float NavAgent::remainingDistance() {
    if (!hasDestination_) return 0.0f;
    // Outside the service there is no path to measure, so the straight line from the object's feet
    // is used: a pivot at height 1 with baseOffset 1 counts as height 0.
    if (!service_ || slot_ < 0)
        return glm::distance(transform().position() - Vec3(0.0f, baseOffset, 0.0f), destination_);
    return service_->remainingDistance(*this);
}

}  // namespace brawler

/*
 * Registers the agent's tuning values and three operations, and passes its calls on to the scene's
 * NavigationService. Destination and pause are stored in the agent before the service is told, so
 * a call made while it has no slot is kept: the service reads both when it enters the agent into
 * the crowd. Disabling leaves the service and drops the destination.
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
    navigation_.join(world(), *this);
}

void NavAgent::onDisable() {
    // A disabled agent forgets its path; a pause outlives it, as only resume() lifts one.
    navigation_.leave(*this);
    hasDestination_ = false;
}

void NavAgent::setDestination(Vec3 target) {
    destination_ = target;
    hasDestination_ = true;
    if (NavigationService* nav = navigation()) nav->setDestination(*this);
}

void NavAgent::pause() {
    paused_ = true;
    if (NavigationService* nav = navigation()) nav->pause(*this);
}

void NavAgent::resume() {
    paused_ = false;
    if (NavigationService* nav = navigation()) nav->resume(*this);
}

bool NavAgent::isOnNavMesh() {
    NavigationService* nav = navigation();
    return nav && nav->onNavMesh(*this);
}

float NavAgent::remainingDistance() {
    if (!hasDestination_) return 0.0f;
    NavigationService* nav = navigation();
    // Without a service the distance is measured from the feet, baseOffset below the pivot,
    // because destinations lie on the mesh: a pivot 1 above its goal is 0 away when baseOffset is
    // 1.
    if (!nav)
        return glm::distance(transform().position() - Vec3(0.0f, baseOffset, 0.0f), destination_);
    return nav->remainingDistance(*this);
}

}  // namespace brawler

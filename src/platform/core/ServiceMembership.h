#pragma once
// A component's place in one of the world's services (the animators in the animation step,
// the agents in the crowd, the sources in the mixer). join() from onEnable (or the first time
// the component needs the service) enters it through the service's add(member); leave() from
// onDisable takes it out through remove(member). The membership remembers the service it
// joined, so leaving never creates a service that was not there, and leaving twice, or without
// having joined, does nothing.
//
//     void Animator::onEnable() { animation_.join(world(), *this); }
//     void Animator::onDisable() { animation_.leave(*this); }
#include <utility>

#include "platform/core/World.h"

namespace brawler {

template <class S>
class ServiceMembership {
  public:
    // The service, created on first use; joining again while a member changes nothing.
    template <class M>
    S& join(World& world, M& member) {
        if (!service_) {
            service_ = &world.service<S>();
            service_->add(member);
        }
        return *service_;
    }

    template <class M>
    void leave(M& member) {
        if (S* s = std::exchange(service_, nullptr)) s->remove(member);
    }

    // The service while this is a member of it; null otherwise.
    S* service() const { return service_; }
    bool joined() const { return service_ != nullptr; }
    // For a service that goes away before its members: they are members of nothing then.
    void forget() { service_ = nullptr; }

  private:
    S* service_ = nullptr;
};

}  // namespace brawler

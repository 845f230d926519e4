/*
 * Hands ownership questions and remote calls to the World's RoomService, and passes state streams
 * to the components on the same object that implement StreamObserver.
 */
#include "platform/net/NetworkView.h"

#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {

RoomService& NetworkView::room() const {
    return world().service<RoomService>();
}

bool NetworkView::isMine() const {
    return room().isMine(*this);
}

std::string NetworkView::ownerNickname() const {
    return room().nicknameOf(ownerMember);
}

void NetworkView::call(const std::string& method, RpcTarget target, const Json& args) {
    room().sendCall(*this, method, target, args);
}

void NetworkView::writeStream(StateStream& s) {
    for (const auto& c : object().components())
        if (auto* o = dynamic_cast<StreamObserver*>(c.get())) o->onStreamWrite(s);
}

void NetworkView::readStream(StateStream& s) {
    // Observers share one run of values in component order, so each must read exactly as many as
    // it wrote, or those behind it get the wrong ones.
    for (const auto& c : object().components())
        if (auto* o = dynamic_cast<StreamObserver*>(c.get())) o->onStreamRead(s);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(NetworkView) {
    t.field("viewId", &NetworkView::viewId);
    t.field("ownerMember", &NetworkView::ownerMember);
}

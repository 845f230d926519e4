#include "platform/net/RoomService.h"

#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/data/EventHook.h"

namespace brawler {

bool RoomService::isMine(const NetworkView& view) const {
    return view.ownerMember == 0 || view.ownerMember == localMember();
}

std::string RoomService::nicknameOf(int) const {
    return "";
}

void RoomService::sendCall(NetworkView& view, const std::string& method, RpcTarget target,
                           const Json& args) {
    if (target == RpcTarget::All) deliverCall(view, method, args);
}

bool RoomService::deliverCall(NetworkView& view, const std::string& method, const Json& args) {
    const Json arg = args.is_array() && !args.empty() ? args[0] : Json();
    for (const auto& c : view.object().components()) {
        const TypeInfo* t = TypeRegistry::global().of(*c);
        if (!t || !t->op(method)) continue;
        std::string err;
        if (callOperation(*c, method, arg, err)) return true;
        world_.log().error("remote call " + method + ": " + err);
        return false;
    }
    world_.log().error("remote call " + method + ": no component of " + view.object().name() +
                       " takes it");
    return false;
}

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
    for (const auto& c : object().components())
        if (auto* o = dynamic_cast<StreamObserver*>(c.get())) o->onStreamRead(s);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(NetworkView) {
    t.field("viewId", &NetworkView::viewId);
    t.field("ownerMember", &NetworkView::ownerMember);
}

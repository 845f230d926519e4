#include "platform/net/RoomService.h"

#include "platform/core/World.h"
#include "platform/data/EventHook.h"
#include "platform/net/NetworkView.h"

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

}  // namespace brawler

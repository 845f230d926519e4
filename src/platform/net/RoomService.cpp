/*
 * Gives the room its behaviour with no server behind it, plus the steps a networked service can
 * share: running a call on an object, copying a template and passing events to listeners. Calls go
 * from sendCall to deliverCall, which finds the component operation to run. Creation goes from
 * instantiate to copyTemplate, which stamps the view's owner while the copy is still dormant.
 * Listeners, registered templates and the last member change are the state kept between calls.
 */
#include "platform/net/RoomService.h"

#include <algorithm>

#include "platform/core/JsonText.h"
#include "platform/core/Register.h"
#include "platform/core/Utf8.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/EventHook.h"
#include "platform/net/NetworkView.h"

namespace brawler {

// Owner 0 means no member owns the view, so it counts as owned here on whichever copy asks.
bool RoomService::isMine(const NetworkView& view) const {
    return view.ownerMember == 0 || view.ownerMember == localMember();
}

std::string RoomService::nicknameOf(int) const {
    return "";
}

void RoomService::sendCall(NetworkView& view, const std::string& method, RpcTarget target,
                           const Json& args) {
    // A call to Others has no receiver here and is dropped without a log line.
    if (target == RpcTarget::All) deliverCall(view, method, args);
}

bool RoomService::deliverCall(NetworkView& view, const std::string& method, const Json& args) {
    // Whatever the message names, only an operation registered as remote runs, with its
    // arguments checked: any other one (money, the profile, damage) is never another member's
    // to call.
    std::string err = nameFault(method);
    if (!err.empty()) err = "the method name " + err;
    bool known = false;
    if (err.empty()) {
        for (const auto& c : view.object().components()) {
            const TypeInfo* t = TypeRegistry::global().of(*c);
            const OpInfo* op = t ? t->op(method) : nullptr;
            if (!op) continue;
            known = true;
            // A local-only operation does not end the search: a later component may have a remote
            // one of the same name. Having set known only changes the refusal's wording.
            if (!op->remote()) continue;
            // Bad arguments do end the search, and err then carries the reason past the fallback
            // below.
            if (!op->checkRemoteArgs(args, err)) break;
            op->call(*c, args.is_array() && !args.empty() ? args[0] : Json());
            return true;
        }
        if (err.empty())
            err = known ? "not a remote call"
                        : "no component of " + view.object().name() + " takes it";
    }
    world_.log().error("remote call " + escapeControl(method) + " to " +
                       escapeControl(view.object().name()) + " refused: " + err);
    return false;
}

void RoomService::noteChange(const RoomMember& member, bool entered) {
    lastChange_ = {member, entered, world_.time()};
}

void RoomService::loadRoomScene(const std::string& scene) {
    world_.loadScene(scene);
}

NetworkView* RoomService::copyTemplate(const std::string& templateName, Vec3 position,
                                       Quat rotation, int owner, int viewId) {
    std::string err;
    auto known = registered_.find(templateName);
    SceneObject* original = known != registered_.end() && known->second
                                ? known->second.get()
                                : world_.service<AssetStore>().templateObject(templateName, err);
    if (!original) {
        world_.log().error("networked creation of " + templateName + ": " + err);
        return nullptr;
    }
    SceneObject& copy = world_.scene().instantiateDormant(*original, nullptr);
    copy.transform().setPosition(position);
    copy.transform().setRotation(rotation);
    auto* view = copy.getComponent<NetworkView>();
    if (!view) view = &copy.addComponent<NetworkView>();
    view->ownerMember = owner;
    view->viewId = viewId;
    // Waking comes last because the components' onCreate may read the owner and id set above.
    world_.scene().wake(copy);
    return view;
}

SceneObject* RoomService::instantiate(const std::string& templateName, Vec3 position, Quat rotation,
                                      int group, const Json& data) {
    NetworkView* view = copyTemplate(templateName, position, rotation, localMember());
    if (!view) return nullptr;
    view->group = group;
    view->instantiationData = data;
    return &view->object();
}

void RoomService::destroyPlayerObjects(int member) {
    // Another member's objects are left alone, and so are views with owner 0, although isMine
    // accepts those.
    if (member != localMember()) return;
    for (NetworkView* v : world_.scene().findComponents<NetworkView>())
        if (v->ownerMember == member) world_.scene().remove(v->object());
}

// Components hear the event before the added listeners. The added ones are walked through a copy
// of the list, so one added by a handler first hears the next event, and one removed before its
// turn is skipped.
void RoomService::notify(const std::function<void(RoomListener&)>& event) {
    for (RoomListener* l : world_.scene().findComponents<RoomListener>()) {
        auto* c = dynamic_cast<Component*>(l);
        if (c && c->enabled()) event(*l);
    }
    // A listener may remove itself or another one from its handler.
    for (RoomListener* l : std::vector<RoomListener*>(listeners_))
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) event(*l);
}

}  // namespace brawler

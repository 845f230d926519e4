#pragma once
// A room-service double: says whether objects are owned here and records every remote call
// (sent through which object, to whom, with what), running calls to all on this copy as the
// real service does.
#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/net/NetworkView.h"
#include "platform/net/RoomService.h"

namespace brawler::test {

class RecordingRoom : public RoomService {
  public:
    struct Sent {
        std::string object, method;
        RpcTarget target;
        Json args;
    };
    using RoomService::RoomService;

    bool connected = true;
    bool ownsEverything = true;
    std::string nickname = "Rina";
    std::vector<Sent> sent;

    bool isConnected() const override { return connected; }
    bool isMine(const NetworkView&) const override { return ownsEverything; }
    std::string nicknameOf(int) const override { return nickname; }
    void sendCall(NetworkView& view, const std::string& method, RpcTarget target,
                  const Json& args) override {
        sent.push_back({view.object().name(), method, target, args});
        if (target == RpcTarget::All) deliverCall(view, method, args);
    }
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& s : sent)
            out.push_back(s.method + (s.target == RpcTarget::All ? "@all" : "@others"));
        return out;
    }
};

}  // namespace brawler::test

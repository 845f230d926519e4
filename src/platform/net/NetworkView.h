#pragma once
// An object's identity across the members of a room: who owns it, and the remote calls and
// state stream that go through it.
#include <string>

#include "platform/core/Component.h"
#include "platform/net/RoomService.h"

namespace brawler {

// An object's identity across the members of a room.
class NetworkView : public Component {
  public:
    int viewId = 0;
    int ownerMember = 0;  // 0: a scene object, owned by whoever runs the scene
    // What the creator passed to a networked creation (not saved with the scene).
    int group = 0;
    Json instantiationData;

    bool isMine() const;
    std::string ownerNickname() const;
    void call(const std::string& method, RpcTarget target, const Json& args = Json::array());
    // Stream steps for the components of this object that observe the stream.
    void writeStream(StateStream& s);
    void readStream(StateStream& s);
    RoomService& room() const;
};

}  // namespace brawler

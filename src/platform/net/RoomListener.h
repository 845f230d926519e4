#pragma once
// Room events. A component that implements this hears them while it is active and enabled;
// other code can be added to the room service as a listener. They arrive on the main thread,
// at the room service's point of the frame (right after input is sampled).
#include <string>

namespace brawler {

struct RoomMember {
    int number = 0;
    std::string nickname;
};

class RoomListener {
  public:
    virtual ~RoomListener() = default;
    virtual void onConnectedToMaster() {}
    virtual void onJoinRandomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void onJoinedRoom() {}
    virtual void onDisconnected(const std::string& /*cause*/) {}
    virtual void onPlayerEnteredRoom(const RoomMember&) {}
    // cause: "left", or why the member was dropped ("timed out", ...).
    virtual void onPlayerLeftRoom(const RoomMember&, const std::string& /*cause*/) {}
    virtual void onLeftRoom() {}
    virtual void onHostChanged(const RoomMember&) {}
    // A rejoin after a dropped connection was refused (the seat is gone).
    virtual void onRejoinFailed(const std::string& /*message*/) {}
};

}  // namespace brawler

#pragma once
// The room service of online play, on a room server (brawler-roomd, or one the game starts on
// a thread when none is configured).
//
// Where it meets the frame: everything that arrives (room events, remote calls, creations,
// removals, stream reads) is handled on the main thread at step 2 of the frame, right after
// input is sampled and before the start phase, so objects it creates get onStart in the same
// frame and every component sees the room's news in its onUpdate. The owner's stream writes
// run at the same point, at the send rate. After a room-wide scene load the rest waits until
// the new scene is up (the next frame), so nothing lands in a scene about to go.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/net/NetworkView.h"
#include "platform/net/RoomClient.h"
#include "platform/net/RoomService.h"
#include "platform/net/ServerAddress.h"

namespace brawler {

class Scene;

namespace net {
class EmbeddedRoomServer;
}

struct NetworkRoomSettings {
    // "HOST:PORT" of a room server; empty: the game starts one on a thread (on embeddedBind
    // and embeddedPort, or joins the one already there when that port is taken; port 0 takes
    // any free port, and the game's own server is the only one it will join).
    std::string server;
    std::string embeddedBind = "127.0.0.1";
    std::uint16_t embeddedPort = 7777;
    double sendRate = 20.0;    // stream writes a second
    double idleSeconds = 5.0;  // a silent server counts as lost after this
    // The member's room nickname (the saved nickname), asked at each connect.
    std::function<std::string()> nickname;
};

class NetworkRoomService : public RoomService {
  public:
    NetworkRoomService(World& world, NetworkRoomSettings settings);
    ~NetworkRoomService() override;

    void afterInput() override;

    bool isConnected() const override { return welcomed_; }
    // Connecting until the server's welcome, also while the hello is on its way.
    bool isConnecting() const override {
        return !welcomed_ && (client_.connecting() || client_.connected());
    }
    bool isHost() const override { return inRoom_ ? host_ == member_ : true; }
    int localMember() const override { return inRoom_ ? member_ : 1; }
    // In a room the host owns the scene's own objects (view owner 0).
    bool isMine(const NetworkView& view) const override;
    std::string nicknameOf(int member) const override;
    void sendCall(NetworkView& view, const std::string& method, RpcTarget target,
                  const Json& args) override;

    void connect() override;
    void disconnect() override;
    bool inRoom() const override { return inRoom_; }
    void joinRandomRoom() override;
    void createRoom(const RoomOptions& options) override;
    void leaveRoom() override;
    int playerCount() const override { return inRoom_ ? static_cast<int>(members_.size()) : 0; }
    std::string roomName() const override { return inRoom_ ? room_ : std::string(); }
    std::vector<RoomMember> members() const override { return members_; }
    void loadRoomScene(const std::string& scene) override;
    SceneObject* instantiate(const std::string& templateName, Vec3 position, Quat rotation,
                             int group = 0, const Json& data = Json()) override;
    void destroyPlayerObjects(int member) override;

    // Back into the room after a dropped connection (not after leaving), with the seat and
    // member number kept for it; connects first when needed. False when there is nothing to
    // rejoin.
    bool rejoin();
    const NetworkRoomSettings& settings() const { return settings_; }
    // Bytes of room messages received so far (for the traffic benchmark).
    std::uint64_t bytesReceived() const { return bytesIn_; }
    std::uint64_t bytesSent() const { return client_.bytesSent(); }

  private:
    struct Inbound {
        std::vector<std::uint8_t> bytes;  // empty: the connection ended with cause
        std::string cause;
    };
    void handle(const wire::Message& m);
    void onWelcome();
    void onJoined(const wire::Joined& j);
    void onPlayerEntered(const wire::PlayerEntered& p);
    void onPlayerLeft(const wire::PlayerLeft& p);
    void onHostChanged(int host);
    void onLeftRoom();
    void onCreate(const wire::Creation& c);
    void onRemove(int member, int viewId);
    void onCall(const wire::Call& c);
    void onStreamBatch(const wire::StreamBatch& b);
    void readFrame(NetworkView& v, const std::vector<Json>& values);
    void onClosed(const std::string& cause);
    void followScene(const std::string& scene);
    void leftScene();
    void writeStreams();
    void removeDestroyed();
    void sendBatch(const std::vector<std::uint8_t>& frames);
    void forgetRoom();
    void forgetStreams(int fromView, int toView);
    NetworkView* view(int viewId);
    void removeLocal(const std::function<bool(const NetworkView&)>& which);
    RoomMember member(int number) const;
    bool ensureServer(std::string& host, std::uint16_t& port, std::string& error);

    NetworkRoomSettings settings_;
    net::RoomClient client_;
    std::unique_ptr<net::EmbeddedRoomServer> embedded_;
    std::deque<Inbound> inbox_;
    bool welcomed_ = false, inRoom_ = false, rejoining_ = false;
    std::string room_, rejoinRoom_;
    net::RejoinToken token_{};
    int member_ = 0, host_ = 0, rejoinMember_ = 0;
    std::vector<RoomMember> members_;
    std::map<int, Ref<NetworkView>> views_;  // networked creations, by view id
    // The other members' creations still in the room, so a scene change here can make the
    // copies again (the room's cache only replays them to joiners).
    struct Known {
        std::string templateName;
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        int owner = 0, group = 0;
        Json data;
        std::vector<Json> frame;  // the owner's last stream frame read (empty: none yet)
    };
    std::map<int, Known> others_;
    std::map<int, std::uint32_t> lastSeq_;  // the batch of the newest frame read, by view id
    struct Written {
        std::vector<Json> values;
        double at = 0.0;
    };
    std::map<int, Written> written_;  // the last frame sent, by view id
    std::uint32_t streamSeq_ = 0;     // the last stream batch sent
    std::vector<net::StreamFrame> frames_;
    int nextView_ = 0;
    double nextWrite_ = 0.0;
    const Scene* lastScene_ = nullptr;  // the scene seen last frame (alive until replaced)
    std::uint64_t bytesIn_ = 0;
};

}  // namespace brawler

#pragma once
// One connection to a room server: the ENet side, the verified decode of what arrives and a
// builder for every message a member sends. The game's NetworkRoomService and the test
// client both speak through it.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/net/RejoinToken.h"
#include "platform/net/Wire.h"

namespace brawler::net {

struct EnetHost;  // platform/net/Enet.h
struct EnetPeer;

struct CreationArgs {
    int viewId = 0;
    std::string templateName;
    Vec3 position{0.0f};
    Quat rotation = identityQuat();
    int group = 0;
    Json data;
};

class RoomClient {
  public:
    // The handshake stood (before any hello: the caller sends it).
    std::function<void()> onConnected;
    // Every verified message from the server, in arrival order.
    std::function<void(const wire::Message&, std::span<const std::uint8_t> bytes)> onMessage;
    // The connection ended: the server's cause, a failed attempt or a bad message.
    std::function<void(const std::string& cause)> onDisconnected;

    RoomClient();
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // Starts connecting to host:port; false with error set when the address is bad.
    bool connect(const std::string& host, std::uint16_t port, std::string& error);
    // Sends and receives; waits up to timeoutMs for the first event. The callbacks run here.
    void poll(int timeoutMs = 0);
    // Says goodbye (no seat is held for a rejoin) and closes at once.
    void disconnect();
    // Closes the socket without a word, as a crashed game would (tests).
    void abandon();
    bool connected() const { return connected_; }
    bool connecting() const;
    // The ENet host (null when not connecting or connected), for tests that hook its socket.
    EnetHost* host();
    // The idle timeout for the server connection (default 5 s): a lost server is noticed within
    // it and a second more (the longest wait between two tries of a message).
    void setIdleTimeout(double seconds) { idleSeconds_ = seconds; }
    // Off: sends wait for the next poll and go out together (fewer datagrams).
    void setFlushEachSend(bool on) { flushEachSend_ = on; }

    bool hello(const std::string& gameVersion, const std::string& nickname);
    bool joinRandom();
    bool createRoom(int maxPlayers, bool visible, bool open);
    bool rejoin(const std::string& room, int member, const RejoinToken& token);
    // The ticket of a redirect, shown to the server it sent this client to.
    bool redeem(const std::vector<std::uint8_t>& ticket);
    bool leave();
    bool loadScene(const std::string& scene);
    bool create(const CreationArgs& c, std::string* error = nullptr);
    bool removeObjects(int viewId = 0);
    bool call(int viewId, const std::string& method, wire::Target target, const Json& args,
              std::string* error = nullptr);
    // A stream batch of packed frames (see packFrame).
    bool streamBatch(std::uint32_t seq, const std::vector<std::uint8_t>& frames,
                     std::string* error = nullptr);
    // A batch of one frame.
    bool stream(int viewId, std::uint32_t seq, const Json& values, std::string* error = nullptr);
    // Sends bytes as they are (tests of bad peers).
    bool sendRaw(const std::uint8_t* data, std::size_t size, bool reliable);
    // Bytes of messages handed to the connection so far.
    std::uint64_t bytesSent() const { return bytesSent_; }

  private:
    bool sendBuilt(bool stream, std::string* error = nullptr);
    void closed(const std::string& cause);
    void badMessage(const std::string& error);
    flatbuffers::FlatBufferBuilder& fresh();

    std::unique_ptr<EnetHost> host_;
    std::unique_ptr<EnetPeer> peer_;
    bool connected_ = false;
    bool flushEachSend_ = true;
    std::uint64_t bytesSent_ = 0;
    double idleSeconds_ = 5.0;
    std::string refusal_;  // the server's cause, shown when the connection then ends
    flatbuffers::FlatBufferBuilder fbb_;
};

}  // namespace brawler::net

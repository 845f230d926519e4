#pragma once
// A member without the game, for tests and the bench's checks: it speaks the room protocol
// through RoomClient and keeps what it heard in a flat list.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/RoomClient.h"

namespace brawler::test {

struct Heard {
    std::string kind;  // the message's body name ("Joined", "Call", ...) or "Disconnected"
    int member = 0, host = 0, viewId = 0, sender = 0, code = 0;
    std::uint32_t seq = 0;
    net::RejoinToken token{};
    std::string text;                  // room, cause, method, scene, template or message
    net::Json values;                  // call arguments, stream values, creation data
    std::vector<std::uint8_t> ticket;  // a redirect's (its host in values, its port in code)
    bool rejoin = false;               // a redirect's: for a rejoin
};

class TestRoomClient {
  public:
    explicit TestRoomClient(std::string nickname = "bot") : nickname_(std::move(nickname)) {}

    // Connects, says hello and waits for the welcome; false when none came.
    bool connect(std::uint16_t port, const std::string& version = "1");
    // The port of the server this client speaks to now (after the redirects it followed).
    std::uint16_t port() const { return port_; }
    // A redirect (a fleet's server sending the client on to the server of its room) is
    // followed as the game does: connect there, hello, then the ticket or the rejoin. Off: it
    // is only heard.
    bool followRedirects = true;
    // Connects to port and shows ticket there once welcomed (tests of tickets).
    bool redeemAt(std::uint16_t port, const std::vector<std::uint8_t>& ticket);
    // Pumps until pred holds or seconds pass; pred is checked after each pump. The default is
    // long enough for a busy machine: only a fault should run into it.
    bool waitFor(const std::function<bool()>& pred, double seconds = 60.0);
    // Waits for a message of kind after the ones already heard.
    std::optional<Heard> waitForKind(const std::string& kind, double seconds = 60.0);
    // Creates a room / joins a random one and waits for the answer (Joined or the failure).
    std::optional<Heard> createRoom(int maxPlayers);
    std::optional<Heard> joinRandom();
    void pump(int ms = 5) {
        if (alsoPump) alsoPump();
        client.poll(ms);
        if (redirect_) follow();
    }
    // Work that must go on while this client waits (a server in the same process).
    std::function<void()> alsoPump;

    std::vector<Heard> all(const std::string& kind) const;
    std::optional<Heard> last(const std::string& kind) const;
    int member() const { return member_; }
    const std::string& room() const { return room_; }
    const net::RejoinToken& token() const { return token_; }
    bool disconnected() const { return last("Disconnected").has_value(); }

    net::RoomClient client;
    std::vector<Heard> heard;

  private:
    void record(const wire::Message& m);
    void follow();
    std::uint16_t port_ = 0;
    std::string version_ = "1";
    std::optional<Heard> redirect_;     // one to follow at the next pump
    std::vector<std::uint8_t> redeem_;  // shown once the next welcome is in
    bool rejoinAfterWelcome_ = false;
    std::string nickname_;
    int member_ = 0;
    std::string room_;
    net::RejoinToken token_{};
};

// Pumps every client until pred holds or seconds pass.
bool pumpAll(const std::vector<TestRoomClient*>& clients, const std::function<bool()>& pred,
             double seconds = 60.0);

}  // namespace brawler::test

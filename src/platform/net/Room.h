#pragma once
// One room of the server: its seats (members, and seats held for a dropped member's rejoin),
// its host, the scene the host last loaded for everyone and the networked objects that still
// exist, kept as the Create messages that late joiners are sent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/RejoinToken.h"

namespace brawler::net {

struct Seat {
    int member = 0;
    std::string nickname;
    int peer = -1;  // the server's slot for the member's connection; -1 while held for a rejoin
    RejoinToken token{};
    double heldUntil = 0.0;
};

struct RoomObject {
    int viewId = 0;
    int owner = 0;
    std::vector<std::uint8_t> create;  // the Create message as relayed, owner stamped
};

struct RoomSettings {
    int maxPlayers = 4;
    bool visible = true;
    bool open = true;
};

class Room {
  public:
    Room(std::string name, std::string version, RoomSettings settings)
        : name_(std::move(name)), version_(std::move(version)), settings_(settings) {}

    const std::string& name() const { return name_; }
    const std::string& version() const { return version_; }
    const RoomSettings& settings() const { return settings_; }
    bool full() const { return static_cast<int>(seats_.size()) >= settings_.maxPlayers; }
    // Open, visible, with a free seat and of the same game version.
    bool joinable(const std::string& version) const;

    // A new seat under the lowest free member number (0 when none is left).
    Seat* addSeat(std::string nickname, int peer, const RejoinToken& token);
    Seat* seat(int member);
    // The seat of member when token is its token and the seat is still connected (a drop the
    // server has not noticed yet) or held and within its time; null otherwise.
    Seat* rejoinSeat(int member, const RejoinToken& token, double now);
    void removeSeat(int member);
    const std::vector<Seat>& seats() const { return seats_; }
    bool empty() const { return seats_.empty(); }
    int connectedCount() const;
    // Frees the held seats whose time is up; the numbers of the members that lost them.
    std::vector<int> expireHeld(double now);

    int host() const { return host_; }
    // Makes the connected member with the lowest number host; true when the host changed.
    bool electHost();
    const std::string& scene() const { return scene_; }
    void setScene(std::string s) { scene_ = std::move(s); }

    RoomObject* object(int viewId);
    bool addObject(RoomObject o);
    void removeObject(int viewId);
    void removeObjectsOf(int member);
    void clearObjects();
    const std::vector<RoomObject>& objects() const { return objects_; }
    // Bytes of Create messages the room keeps, in all and of one member's objects.
    std::size_t cacheBytes() const { return cacheBytes_; }
    std::size_t cacheBytesOf(int member) const;

  private:
    template <class Pred>
    void removeObjectsIf(Pred which);

    std::string name_, version_;
    RoomSettings settings_;
    std::vector<Seat> seats_;  // by member number
    std::vector<RoomObject> objects_;
    std::size_t cacheBytes_ = 0;
    std::string scene_;
    int host_ = 0;
};

}  // namespace brawler::net

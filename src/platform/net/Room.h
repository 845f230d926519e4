#pragma once
// One room of the server: its seats (members, and seats held for a dropped member's rejoin),
// its host, the scene the host last loaded for everyone and the networked objects that still
// exist, kept as the Create messages that late joiners are sent.
#include <cstdint>
#include <string>
#include <vector>

namespace brawler::net {

struct Seat {
    int member = 0;
    std::string nickname;
    int peer = -1;  // the server's slot for the member's connection; -1 while held for a rejoin
    std::uint64_t token = 0;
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
    Seat* addSeat(std::string nickname, int peer, std::uint64_t token);
    Seat* seat(int member);
    Seat* heldSeat(std::uint64_t token, double now);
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
    void clearObjects() { objects_.clear(); }
    const std::vector<RoomObject>& objects() const { return objects_; }

  private:
    std::string name_, version_;
    RoomSettings settings_;
    std::vector<Seat> seats_;  // by member number
    std::vector<RoomObject> objects_;
    std::string scene_;
    int host_ = 0;
};

}  // namespace brawler::net

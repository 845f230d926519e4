#pragma once
// What the room server asks of a fleet's room directory when it is one of many servers
// (brawler-roomd --directory; platform/fleet holds the one on Redis). Without a directory the
// server is alone and places every room itself, as it always did.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/Room.h"

namespace brawler::net {

// Where a random join or a new room goes.
struct Placement {
    enum class Kind {
        Here,     // this server: for a join, the seat in room is claimed under claim
        There,    // another server: the client is sent to host:port with the ticket
        Nowhere,  // no open room with space (a join) or no server takes rooms (a create)
        Failed,   // the directory could not be asked; error says why
    };
    Kind kind = Kind::Nowhere;
    std::string room, claim;
    std::string host;
    std::uint16_t port = 0;
    std::vector<std::uint8_t> ticket;
    std::string error;
};

// What a ticket shown at this server grants, once it has passed every check.
struct Grant {
    enum class Kind { Join, Create };
    Kind kind = Kind::Join;
    std::string room, claim, version;
    RoomSettings settings;
};

class RoomDirectory {
  public:
    virtual ~RoomDirectory() = default;
    // A seat in an open, visible room of version with space, on any server that is not
    // draining; the seat is claimed so that nobody else can take it meanwhile.
    virtual Placement claimSeat(const std::string& version) = 0;
    // The server for a new room: the least loaded one that takes rooms (this one on a tie).
    virtual Placement placeRoom(const std::string& version, const RoomSettings& settings) = 0;
    // The server that holds room, for a rejoin that came to another one (There, no ticket).
    virtual Placement findRoom(const std::string& room) = 0;
    // A ticket shown here: signed with the fleet's secret, in its time, for this server, not
    // used before. False with the cause otherwise.
    virtual bool redeem(std::span<const std::uint8_t> ticket, Grant& grant, std::string& cause) = 0;
    // A claimed seat is now a member's: the claim goes and the room's count goes up.
    virtual void seated(const Room& room, const std::string& claim) = 0;
    // A room here was made or its seats changed; a room here closed.
    virtual void roomChanged(const Room& room) = 0;
    virtual void roomClosed(const Room& room) = 0;
    // The name of the n-th room made here, unique in the fleet.
    virtual std::string roomName(std::uint64_t n) = 0;
};

}  // namespace brawler::net

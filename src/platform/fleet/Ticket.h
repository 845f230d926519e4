#pragma once
// The join ticket of a fleet: what one server's directory grants a client for another server
// (a seat it claimed, or a room to make), signed with the fleet's shared secret (HMAC through
// libsodium's crypto_auth), good for a few seconds, on that one server, once. The client only
// carries the bytes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Room.h"

namespace brawler::fleet {

struct Ticket {
    enum class Kind : std::uint8_t { Join = 1, Create = 2 };
    Kind kind = Kind::Join;
    std::string server;                    // the id of the server it is good on
    std::string room;                      // Join: the room of the claimed seat
    std::string version;                   // the game version it was granted for
    net::RoomSettings settings;            // Create: the new room's
    std::uint64_t expiresMs = 0;           // wall clock, milliseconds since 1970
    std::array<std::uint8_t, 16> nonce{};  // random; a Join's claim in the directory
};

// The nonce as 32 hexadecimal digits (the claim's name in the directory).
std::string hex(std::span<const std::uint8_t> bytes);

class TicketKey {
  public:
    // The key from the fleet's secret (at least 16 bytes); false with error set.
    bool fromSecret(std::string_view secret, std::string& error);
    std::vector<std::uint8_t> sign(const Ticket& t) const;
    // The ticket in bytes when they are one and carry this key's signature; false with the
    // cause. Time, server and reuse are the caller's to check.
    bool open(std::span<const std::uint8_t> bytes, Ticket& out, std::string& cause) const;

  private:
    std::array<std::uint8_t, 32> key_{};
    bool ready_ = false;
};

// Milliseconds since 1970 by the wall clock (tickets cross machines, so not the steady one).
std::uint64_t wallMs();

}  // namespace brawler::fleet

#pragma once
// The token a member gets with its seat and shows to take the seat back after a drop: 128 bits
// from the system's random source, good only for that member number of that room.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/net/Wire.h"

namespace brawler::net {

using RejoinToken = std::array<std::uint8_t, 16>;

// A fresh token; false when the system has no random bytes to give.
bool makeRejoinToken(RejoinToken& out);
// Compares every byte whatever the first difference, so the time taken tells a guesser nothing.
bool sameToken(const RejoinToken& a, const RejoinToken& b);

// To and from the wire's fixed-size field (an absent one reads as all zeros, which no seat has).
wire::Token toWire(const RejoinToken& t);
RejoinToken fromWire(const wire::Token* t);

}  // namespace brawler::net

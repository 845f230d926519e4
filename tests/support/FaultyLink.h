#pragma once
// A lossy, delaying, reordering socket for tests, through ENet's intercept hook: every datagram
// an ENet host receives is dropped with the given chance or held for the delay plus a random
// part of the jitter (so later ones can overtake). A held datagram goes in when a one-byte
// "kick" from a socket of our own arrives: pump() sends one kick per datagram that is due. A
// hook the host had already (the room server's) sees each datagram as it goes in.
#include <enet/enet.h>

#include <cstdint>
#include <random>
#include <vector>

namespace brawler::test {

class FaultyLink {
  public:
    FaultyLink(ENetHost* host, double loss, double delaySeconds, double jitterSeconds,
               std::uint32_t seed = 1);
    ~FaultyLink();
    FaultyLink(const FaultyLink&) = delete;
    FaultyLink& operator=(const FaultyLink&) = delete;

    void pump();
    std::size_t dropped() const { return dropped_; }
    std::size_t delivered() const { return delivered_; }

  private:
    struct Held {
        double due;
        ENetAddress from;
        std::vector<std::uint8_t> bytes;
    };
    static int intercept(ENetHost* host, ENetEvent* event);
    int take(ENetHost* host, ENetEvent* event);

    ENetHost* host_;
    ENetInterceptCallback previous_;
    ENetSocket kick_;
    ENetAddress kickAddress_{}, hostAddress_{};
    double loss_, delay_, jitter_;
    std::mt19937 rng_;
    std::vector<Held> held_;
    std::vector<std::uint8_t> current_;
    std::size_t kicksOut_ = 0, dropped_ = 0, delivered_ = 0;
};

}  // namespace brawler::test

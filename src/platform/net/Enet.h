#pragma once
// ENet's host and peer under types of our own. The net headers that game code includes only
// declare these, so ENet's C header stays in the net sources and in the tests that reach into
// a host (to hook its socket, say).
#include <enet/enet.h>

namespace brawler::net {

struct EnetHost {
    ENetHost* enet = nullptr;
};

struct EnetPeer {
    ENetPeer* enet = nullptr;
};

}  // namespace brawler::net

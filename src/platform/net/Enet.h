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

// ENet doubles the wait before each resend of a lost reliable message without end, so on a
// lossy link a few losses in a row leave seconds between tries and the connection times out
// though most datagrams get through. This keeps the wait of p's messages in flight within
// twice the round trip's timeout, and never more than a second.
void capRetries(ENetPeer* p);

}  // namespace brawler::net

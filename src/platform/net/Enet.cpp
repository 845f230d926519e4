#include "platform/net/Enet.h"

#include <enet/time.h>

#include <algorithm>

namespace brawler::net {

namespace {
constexpr enet_uint32 kRetryFloorMs = 200;
constexpr enet_uint32 kRetryCeilingMs = 1000;
// The oldest messages in flight are the ones that time out; the rest are never walked.
constexpr int kWalked = 64;
}  // namespace

void capRetries(ENetPeer* p) {
    if (!p || enet_list_empty(&p->sentReliableCommands)) return;
    const enet_uint32 cap = std::clamp<enet_uint32>(
        2 * (p->roundTripTime + 4 * p->roundTripTimeVariance), kRetryFloorMs, kRetryCeilingMs);
    int walked = 0;
    for (ENetListIterator i = enet_list_begin(&p->sentReliableCommands);
         i != enet_list_end(&p->sentReliableCommands) && walked < kWalked;
         i = enet_list_next(i), ++walked) {
        auto* c = reinterpret_cast<ENetOutgoingCommand*>(i);
        c->roundTripTimeout = std::min(c->roundTripTimeout, cap);
    }
    // ENet looks at its timeouts again only at nextTimeout: bring that forward to match.
    const auto* first =
        reinterpret_cast<ENetOutgoingCommand*>(enet_list_begin(&p->sentReliableCommands));
    const enet_uint32 due = first->sentTime + first->roundTripTimeout;
    if (ENET_TIME_LESS(due, p->nextTimeout)) p->nextTimeout = due;
}

}  // namespace brawler::net

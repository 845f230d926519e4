/*
 * Sits between an ENet host's socket and its protocol code, so that datagrams reach the host late,
 * out of order or not at all. The constructor swaps in its own intercept hook, and take() then
 * sees each arriving datagram: it drops or stores real ones and trades a kick for the earliest
 * stored one that is due. Stored datagrams move only while pump() is called and the host is
 * serviced, since pump() sends the kicks and the host must receive them.
 */
#include "support/FaultyLink.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace brawler::test {

namespace {

// ENet's hook is a plain function pointer with no user data, so this map leads from the host back
// to its link.
std::map<ENetHost*, FaultyLink*>& links() {
    static std::map<ENetHost*, FaultyLink*> m;
    return m;
}

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

FaultyLink::FaultyLink(ENetHost* host, double loss, double delaySeconds, double jitterSeconds,
                       std::uint32_t seed)
    : host_(host),
      previous_(host->intercept),
      kick_(enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM)),
      loss_(loss),
      delay_(delaySeconds),
      jitter_(jitterSeconds),
      rng_(seed) {
    enet_address_set_host(&kickAddress_, "127.0.0.1");
    // Port 0 lets the system pick a free port; the real one is read back below, because take()
    // knows kicks by it.
    kickAddress_.port = 0;
    enet_socket_bind(kick_, &kickAddress_);
    enet_socket_get_address(kick_, &kickAddress_);
    enet_socket_get_address(host_->socket, &hostAddress_);
    enet_address_set_host(&hostAddress_, "127.0.0.1");
    links()[host_] = this;
    host_->intercept = &FaultyLink::intercept;
}

FaultyLink::~FaultyLink() {
    host_->intercept = previous_;
    links().erase(host_);
    enet_socket_destroy(kick_);
}

void FaultyLink::pump() {
    const double t = now();
    // Kicks still under way count against those due: with 3 datagrams due and 1 kick out, 2 more
    // are sent.
    const auto due = static_cast<std::size_t>(
        std::count_if(held_.begin(), held_.end(), [t](const Held& h) { return h.due <= t; }));
    for (; kicksOut_ < due; ++kicksOut_) {
        std::uint8_t byte = 0;
        ENetBuffer b{&byte, 1};
        enet_socket_send(kick_, &hostAddress_, &b, 1);
    }
}

int FaultyLink::intercept(ENetHost* host, ENetEvent* event) {
    auto it = links().find(host);
    return it == links().end() ? 0 : it->second->take(host, event);
}

int FaultyLink::take(ENetHost* host, ENetEvent* event) {
    const ENetAddress& from = host->receivedAddress;
    if (from.host == kickAddress_.host && from.port == kickAddress_.port) {
        if (kicksOut_ > 0) --kicksOut_;
        const double t = now();
        auto next = std::min_element(held_.begin(), held_.end(),
                                     [](const Held& a, const Held& b) { return a.due < b.due; });
        // Returning 1 tells ENet the datagram is used up; 0 lets it go on reading.
        if (next == held_.end() || next->due > t) return 1;
        current_ = std::move(next->bytes);
        host->receivedAddress = next->from;
        held_.erase(next);
        // ENet reads these bytes after this function returns, so they live in a member and not in
        // a local.
        host->receivedData = current_.data();
        host->receivedDataLength = current_.size();
        ++delivered_;
        // ENet reads the held datagram in place of the kick.
        return previous_ ? previous_(host, event) : 0;
    }
    if (std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < loss_) {
        ++dropped_;
        return 1;
    }
    const double wait = delay_ + std::uniform_real_distribution<double>(0.0, jitter_)(rng_);
    held_.push_back(
        {now() + wait, from, {host->receivedData, host->receivedData + host->receivedDataLength}});
    return 1;
}

}  // namespace brawler::test

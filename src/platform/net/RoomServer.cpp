#include "platform/net/RoomServer.h"

#include <enet/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/core/JsonText.h"
#include "platform/core/Utf8.h"
#include "platform/net/Enet.h"

namespace brawler::net {

namespace fb = flatbuffers;

struct RoomServer::Peer {
    enum class Stage { Free, Handshake, Lobby, InRoom };
    ENetPeer* enet = nullptr;
    Stage stage = Stage::Free;
    bool closing = false;  // the server is ending this connection; its messages are ignored
    double since = 0.0;
    std::string address, nickname, version;
    Room* room = nullptr;
    int member = 0;
    double windowStart = 0.0;
    int messages = 0;
    std::size_t bytes = 0;
    std::uint64_t streamPass = 0;
    int streamsQueued = 0;
    std::uint32_t streamSeq = 0;  // the newest stream batch relayed from this peer
    std::vector<int> streamViews;
    int slot = -1;  // ENet's peer index
    std::uint32_t ip = 0;
    double closingSince = 0.0;
    // ENet commands the room's cached creations took when this member joined: its queue may be
    // that much longer before it counts as too slow (the cache is the room's, not its fault).
    std::size_t replayAllowance = 0;
};

struct RoomServer::Packet {
    ENetPacket* enet = nullptr;
};

struct RoomServer::Outgoing {
    ENetPeer* peer;
    ENetPacket* packet;  // null: disconnect once what is before it has gone
    std::uint8_t channel;
    std::uint32_t connectId;
};

namespace {

// Nothing the game sends needs longer names; longer ones are cut.
constexpr std::size_t kMaxName = 64;
// Objects one room keeps for its late joiners (a room of the arena keeps about ten).
constexpr std::size_t kMaxObjectsPerRoom = 256;
// Fewer payload bytes than an ENet fragment carries: a message of n bytes takes at most
// 1 + n / kFragmentBytes commands.
constexpr std::size_t kFragmentBytes = 1024;
// A refused peer that does not take its goodbye within this is let go anyway.
constexpr double kClosingSeconds = 2.0;
// Ids below this are answered by the random join when no room fits.
constexpr int kNoRandomMatch = 32760;
constexpr std::uint32_t kPingMs = 250;
// The datagrams ENet reads in one receive round at most. A pass goes on reading while rounds
// come back full, for up to kPassSeconds: under saturation the longer passes bundle more
// messages into each datagram, and a flood still cannot hold back what was relayed for long.
constexpr enet_uint32 kFullRound = 256;
constexpr double kPassSeconds = 0.05;

std::string text(const fb::String* s, std::size_t limit = kMaxName) {
    if (!s) return {};
    return std::string(cutAtCharBoundary({s->c_str(), s->size()}, limit));
}

// Names from a peer (nickname, game version, scene, template and method names) reach every
// member's log, trace and screen: one that is not valid UTF-8 or holds a control character is
// refused. The cause names the field and shows the faulty byte escaped, never the name raw;
// "" when the name is fine or absent.
std::string badName(const char* what, const fb::String* s) {
    if (!s) return {};
    const std::string fault = nameFault({s->c_str(), s->size()});
    return fault.empty() ? fault : std::string(what) + " " + fault;
}

// More than limit commands wait to go to p or for its acknowledgement. The lists are walked
// no further than the limit: a slow member's can be long, and every member is checked.
bool longerThan(ENetPeer* p, std::size_t limit) {
    std::size_t n = 0;
    for (ENetList* list : {&p->outgoingCommands, &p->sentReliableCommands})
        for (ENetListIterator i = enet_list_begin(list); i != enet_list_end(list);
             i = enet_list_next(i))
            if (++n > limit) return true;
    return false;
}

thread_local RoomServer* tServing = nullptr;  // the server whose host is being serviced here

// Marks this thread as servicing server's host, for the intercept hook.
struct Serving {
    RoomServer* before;
    explicit Serving(RoomServer* s) : before(tServing) { tServing = s; }
    ~Serving() { tServing = before; }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
};

std::uint16_t read16(const std::uint8_t* p) {
    enet_uint16 v;
    std::memcpy(&v, p, sizeof v);
    return ENET_NET_TO_HOST_16(v);
}

std::uint32_t read32(const std::uint8_t* p) {
    enet_uint32 v;
    std::memcpy(&v, p, sizeof v);
    return ENET_NET_TO_HOST_32(v);
}

bool handshaking(const ENetPeer& p) {
    switch (p.state) {
        case ENET_PEER_STATE_CONNECTING:
        case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
        case ENET_PEER_STATE_CONNECTION_PENDING:
        case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
            return true;
        default:
            return false;
    }
}

std::string seconds(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", s);
    return b;
}

// The kind of a drop's cause, for the server's metrics: a few fixed words, never the cause.
std::string dropKind(const std::string& cause) {
    const auto starts = [&](const char* p) { return cause.rfind(p, 0) == 0; };
    const auto holds = [&](const char* p) { return cause.find(p) != std::string::npos; };
    if (starts("over the rate limit")) return "rate";
    if (starts("message of")) return "oversized";
    if (starts("too slow")) return "slow";
    if (holds("does not own") || holds("outside its own range") || holds("removes the objects"))
        return "ownership";
    if (holds("networked objects would take") || holds(" objects")) return "cache";
    if (holds("before hello")) return "protocol";
    if (starts("the ")) return "bad_name";
    return "malformed";
}

std::string addressOf(const ENetPeer* p) {
    char ip[64] = "?";
    enet_address_get_host_ip(&p->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(p->address.port);
}

}  // namespace

struct RoomServer::Hook {
    static int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
        RoomServer* s = tServing;
        return s && s->host_->enet == host ? s->inspect(host) : 0;
    }
};

RoomServer::RoomServer(ServerOptions options, LogFn log)
    : options_(std::move(options)), log_(std::move(log)), host_(std::make_unique<EnetHost>()) {}

RoomServer::~RoomServer() {
    if (host_->enet) enet_host_destroy(host_->enet);
}

bool RoomServer::start(std::string& error) {
    if (enet_initialize() != 0) return error = "cannot start the network library", false;
    ENetAddress address{};
    if (enet_address_set_host(&address, options_.bind.c_str()) != 0)
        return error = "cannot resolve the address " + options_.bind, false;
    address.port = options_.port;
    const long wanted = 16L + static_cast<long>(options_.maxRooms) * options_.maxMembers;
    const std::size_t peers = static_cast<std::size_t>(std::clamp(wanted, 16L, 4095L));
    host_->enet = enet_host_create(&address, peers, kChannelCount, 0, 0);
    if (!host_->enet)
        return error = "cannot open UDP " + options_.bind + ":" + std::to_string(options_.port) +
                       " (in use, or not an address of this machine)",
               false;
    // Twice the message limit, so an oversized message still arrives and its sender is dropped
    // with a cause; anything bigger ENet refuses outright.
    host_->enet->maximumPacketSize = 2 * kMaxMessageBytes;
    host_->enet->maximumWaitingData = 4 * kMaxMessageBytes;
    // Room for bursts (many members joining at once); the system may give less.
    enet_socket_set_option(host_->enet->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
    enet_socket_set_option(host_->enet->socket, ENET_SOCKOPT_SNDBUF, 4 << 20);
    peers_.assign(host_->enet->peerCount, Peer{});
    heard_.assign(host_->enet->peerCount, 0.0);
    pending_.assign(host_->enet->peerCount, Pending{});
    host_->enet->intercept = &Hook::intercept;
    lastTimers_ = now();
    countHandshakes(lastTimers_);
    return true;
}

// Every datagram: a connection attempt is let in only while its address has few waiting; a
// connection's datagram counts as hearing from it, and a message ENet would refuse for its
// size (and let vanish without a word) is noted so that its sender is told.
int RoomServer::inspect(void* h) {
    ENetHost& host = *static_cast<ENetHost*>(h);
    const std::uint8_t* d = host.receivedData;
    const std::size_t n = host.receivedDataLength;
    if (n < sizeof(enet_uint16)) return 0;
    const std::uint16_t header = read16(d);
    const unsigned flags = header & ENET_PROTOCOL_HEADER_FLAG_MASK;
    const unsigned id =
        header & ~unsigned{ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK};
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;  // ENet has no decompressor here
    if (id == ENET_PROTOCOL_MAXIMUM_PEER_ID) return admit(host.receivedAddress.host) ? 0 : 1;
    if (id >= host.peerCount) return 0;
    const ENetPeer& p = host.peers[id];
    if (p.address.host != host.receivedAddress.host || p.address.port != host.receivedAddress.port)
        return 0;
    heard_[id] = now();
    const std::size_t at = flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME
                               ? sizeof(ENetProtocolHeader)
                               : offsetof(ENetProtocolHeader, sentTime);
    if (n > at) findOversized(d + at, n - at, static_cast<int>(id), p.connectID);
    return 0;
}

void RoomServer::findOversized(const std::uint8_t* d, std::size_t n, int slot, std::uint32_t id) {
    for (std::size_t pos = 0; pos + sizeof(ENetProtocolCommandHeader) <= n;) {
        const auto number = static_cast<enet_uint8>(d[pos] & ENET_PROTOCOL_COMMAND_MASK);
        const std::size_t size =
            number < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(number) : 0;
        if (size == 0 || pos + size > n) return;
        const std::uint8_t* c = d + pos;
        std::size_t payload = 0;
        switch (number) {
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                payload = read16(c + offsetof(ENetProtocolSendReliable, dataLength));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                payload = read16(c + offsetof(ENetProtocolSendUnreliable, dataLength));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                payload = read16(c + offsetof(ENetProtocolSendUnsequenced, dataLength));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
                payload = read16(c + offsetof(ENetProtocolSendFragment, dataLength));
                const std::size_t total =
                    read32(c + offsetof(ENetProtocolSendFragment, totalLength));
                const bool noted = !oversized_.empty() && oversized_.back().slot == slot;
                if (total > host_->enet->maximumPacketSize && !noted &&
                    oversized_.size() < peers_.size())
                    oversized_.push_back({slot, id, total});
                break;
            }
            default:
                break;
        }
        pos += size + payload;
    }
}

std::size_t RoomServer::reserve() const {
    return std::max<std::size_t>(4, peers_.size() / 4);
}

bool RoomServer::admit(std::uint32_t address) {
    int& waiting = waiting_[address];
    const int limit = free_ < reserve() ? 1 : options_.handshakesPerAddress;
    if (waiting >= limit) {
        ++stats_.turnedAway;
        return false;
    }
    ++waiting;
    if (free_ > 0) --free_;
    return true;
}

// Recounts the free slots and the handshakes by address (admit counts up in between), and
// ends ENet handshakes older than the handshake time: a stranger that never completes one
// holds its slot no longer than one that never says hello.
void RoomServer::countHandshakes(double t) {
    waiting_.clear();
    free_ = 0;
    ENetHost* enet = host_->enet;
    for (std::size_t i = 0; i < enet->peerCount; ++i) {
        ENetPeer& p = enet->peers[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            ++free_;
            continue;
        }
        if (handshaking(p)) {
            if (pending_[i].connectId != p.connectID) pending_[i] = {p.connectID, t};
            if (t - pending_[i].since > options_.handshakeSeconds) {
                enet_peer_reset(&p);
                ++free_;
                continue;
            }
        } else if (peers_[i].stage != Peer::Stage::Handshake &&
                   !(peers_[i].stage == Peer::Stage::Free &&
                     p.state == ENET_PEER_STATE_CONNECTED)) {
            continue;
        }
        ++waiting_[p.address.host];
    }
}

void RoomServer::dropOversized() {
    for (const Oversized& o : oversized_) {
        Peer& peer = peers_[static_cast<std::size_t>(o.slot)];
        if (peer.stage == Peer::Stage::Free || peer.closing || peer.enet->connectID != o.connectId)
            continue;
        drop(peer, "message of " + std::to_string(o.bytes) + " bytes (limit " +
                       std::to_string(kMaxMessageBytes) + ")");
    }
    oversized_.clear();
}

EnetHost* RoomServer::host() {
    return host_->enet ? host_.get() : nullptr;
}

std::uint16_t RoomServer::port() const {
    return host_->enet ? host_->enet->address.port : 0;
}

const ServerStats& RoomServer::stats() const {
    stats_.rooms = rooms_.size();
    stats_.members = 0;
    for (const auto& [name, room] : rooms_) stats_.members += room->seats().size();
    stats_.peers = static_cast<std::size_t>(std::count_if(
        peers_.begin(), peers_.end(), [](const Peer& p) { return p.stage != Peer::Stage::Free; }));
    return stats_;
}

double RoomServer::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RoomServer::log(const std::string& line) const {
    // One call, one line: a newline or an escape sequence in a nickname cannot forge a line.
    if (log_) log_(escapeControl(line));
}

void RoomServer::service(int timeoutMs) {
    ENetHost* enet = host_->enet;
    if (!enet) return;
    const Serving serving(this);
    // Everything waiting is taken in before anything goes out, so under load each member's
    // datagram carries every message queued for it; when idle the pass ends at once. Each ENet
    // service call walks every peer slot twice besides reading up to 256 datagrams, so another
    // call is made only while the last one found the socket full: a few datagrams more wait
    // for the next pass rather than cost two walks of thousands of peers.
    ENetEvent e;
    enet_uint32 before = enet->totalReceivedPackets;
    int r = enet_host_service(enet, &e, static_cast<enet_uint32>(std::max(0, timeoutMs)));
    const double until = now() + kPassSeconds;
    while (r > 0) {
        do handleEvent(&e);
        while (enet_host_check_events(enet, &e) > 0);
        if (enet->totalReceivedPackets - before < kFullRound || now() >= until) break;
        before = enet->totalReceivedPackets;
        r = enet_host_service(enet, &e, 0);
    }
    dropOversized();
    if (now() - lastTimers_ >= 0.1) timers();
    issue();
    enet_host_flush(enet);
    if (!relayed_.empty()) {
        const double t = now();
        for (const double at : relayed_) {
            const double took = t - at;
            std::size_t b = 0;
            while (b < kRelayLatencyBounds.size() && took > kRelayLatencyBounds[b]) ++b;
            ++stats_.relayLatency[b];
            stats_.relayLatencySum += took;
        }
        stats_.relayLatencyCount += relayed_.size();
        relayed_.clear();
    }
    ++pass_;
}

void RoomServer::run(const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_relaxed)) service(options_.busyPoll ? 0 : 20);
    shutdown("the server is stopping");
}

void RoomServer::handleEvent(void* event) {
    auto& e = *static_cast<ENetEvent*>(event);
    if (e.type == ENET_EVENT_TYPE_NONE) return;
    const auto slot = static_cast<int>(e.peer - host_->enet->peers);
    Peer& peer = peers_[static_cast<std::size_t>(slot)];
    switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            peer = Peer{};
            peer.enet = e.peer;
            peer.slot = slot;
            onConnect(peer);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            onDisconnect(peer, e.data);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            onReceive(peer, Packet{e.packet});
            if (e.packet->referenceCount == 0) enet_packet_destroy(e.packet);
            break;
        default:
            break;
    }
}

void RoomServer::onConnect(Peer& peer) {
    ENetPeer* p = peer.enet;
    peer.stage = Peer::Stage::Handshake;
    peer.since = heard_[static_cast<std::size_t>(peer.slot)] = now();
    peer.address = addressOf(p);
    peer.ip = p->address.host;
    // The pings keep a live peer heard from; timers() drops a silent one after the idle time.
    // ENet's own timeout (from the first unanswered message) only backs that up, for a peer
    // that sends but never acknowledges.
    enet_peer_ping_interval(p, kPingMs);
    const auto backstop = static_cast<enet_uint32>(options_.idleSeconds * 2000.0);
    enet_peer_timeout(p, 0, backstop, backstop);
    // Streams are shed by the server's own budget, not by ENet's guess from round trips.
    enet_peer_throttle_configure(p, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
}

void RoomServer::onDisconnect(Peer& peer, std::uint32_t data) {
    if (peer.stage == Peer::Stage::InRoom && !peer.closing) {
        const bool timedOut = data != kGoodbye;
        const std::string cause = timedOut ? "timed out" : "disconnected";
        log(describe(peer) + (timedOut ? " dropped: " : " left: ") + cause);
        vacate(peer, cause, timedOut && options_.rejoinSeconds > 0.0);
    }
    peer = Peer{};
}

bool RoomServer::overRate(Peer& peer, std::size_t bytes) {
    const double t = now();
    if (t - peer.windowStart >= 1.0) {
        peer.windowStart = t;
        peer.messages = 0;
        peer.bytes = 0;
    }
    ++peer.messages;
    peer.bytes += bytes;
    return peer.messages > options_.rateMessages ||
           peer.bytes > static_cast<std::size_t>(options_.rateBytes);
}

void RoomServer::onReceive(Peer& peer, const Packet& packet) {
    if (peer.stage == Peer::Stage::Free || peer.closing) return;
    ++stats_.received;
    stats_.bytesIn += packet.enet->dataLength;
    receivedAt_ = now();
    if (overRate(peer, packet.enet->dataLength))
        return drop(peer, "over the rate limit (" + std::to_string(options_.rateMessages) +
                              " messages or " + std::to_string(options_.rateBytes) +
                              " bytes a second)");
    std::string error;
    wire::Message* m = decodeMutableMessage(packet.enet->data, packet.enet->dataLength, error);
    if (!m) return drop(peer, error);
    dispatch(peer, *m, packet);
}

void RoomServer::dispatch(Peer& peer, wire::Message& m, const Packet& packet) {
    switch (peer.stage) {
        case Peer::Stage::Handshake:
            if (const auto* hello = m.body_as_Hello()) return onHello(peer, *hello);
            return drop(peer, std::string("sent ") + bodyName(m.body_type()) + " before hello");
        case Peer::Stage::Lobby:
            return lobbyMessage(peer, m);
        case Peer::Stage::InRoom:
            return roomMessage(peer, m, packet);
        default:
            return;
    }
}

// Messages for a room that arrive after leaving it are late, not wrong: they are let go.
void RoomServer::lobbyMessage(Peer& peer, const wire::Message& m) {
    switch (m.body_type()) {
        case wire::Body_JoinRandom:
            return onJoinRandom(peer);
        case wire::Body_CreateRoom:
            return onCreateRoom(peer, *m.body_as_CreateRoom());
        case wire::Body_Rejoin:
            return onRejoin(peer, *m.body_as_Rejoin());
        case wire::Body_Redeem:
            return onRedeem(peer, *m.body_as_Redeem());
        default:
            return;
    }
}

void RoomServer::roomMessage(Peer& peer, wire::Message& m, const Packet& packet) {
    switch (m.body_type()) {
        case wire::Body_Leave:
            return onLeave(peer);
        case wire::Body_LoadScene:
            return onLoadScene(peer, *m.body_as_LoadScene());
        case wire::Body_Create:
            return onCreate(peer, *static_cast<wire::Create*>(m.mutable_body()), packet);
        case wire::Body_RemoveObjects:
            return onRemove(peer, *m.body_as_RemoveObjects());
        case wire::Body_Call:
            return onCall(peer, *static_cast<wire::Call*>(m.mutable_body()), packet);
        case wire::Body_StreamBatch:
            return onStreamBatch(peer, *static_cast<wire::StreamBatch*>(m.mutable_body()), packet);
        default:
            return;
    }
}

void RoomServer::onHello(Peer& peer, const wire::Hello& hello) {
    if (hello.protocol() != kProtocolNumber)
        return refuse(peer, "the game speaks room protocol " + std::to_string(hello.protocol()) +
                                " and the server " + std::to_string(kProtocolNumber) +
                                "; update the older one");
    for (const std::string& bad : {badName("the game version", hello.game_version()),
                                   badName("the nickname", hello.nickname())})
        if (!bad.empty()) return refuse(peer, bad);
    peer.version = text(hello.game_version());
    if (peer.version.empty()) return refuse(peer, "no game version given");
    peer.nickname = text(hello.nickname(), 32);
    peer.stage = Peer::Stage::Lobby;
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateWelcome(fbb_, fbb_.CreateString("brawler-roomd")));
    sendBuilt(peer);
}

void RoomServer::onJoinRandom(Peer& peer) {
    if (directory_) return joinThroughDirectory(peer);
    if (draining_) {
        fbb_.Clear();
        finishMessage(fbb_, wire::CreateJoinRandomFailed(
                                fbb_, kNoRandomMatch, fbb_.CreateString("the server is draining")));
        return sendBuilt(peer);
    }
    for (auto& [name, room] : rooms_) {
        if (!room->joinable(peer.version)) continue;
        RejoinToken token;
        if (!newToken(peer, token)) return;
        if (Seat* seat = room->addSeat(peer.nickname, peer.slot, token))
            return enterRoom(peer, *room, *seat, false);
    }
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateJoinRandomFailed(fbb_, kNoRandomMatch,
                                                     fbb_.CreateString("no open room with space")));
    sendBuilt(peer);
}

void RoomServer::onCreateRoom(Peer& peer, const wire::CreateRoom& create) {
    RoomSettings s;
    s.maxPlayers = create.max_players() == 0
                       ? options_.maxMembers
                       : std::min<int>(create.max_players(), options_.maxMembers);
    s.visible = create.visible();
    s.open = create.open();
    if (directory_) return createThroughDirectory(peer, s);
    if (draining_) return refuse(peer, "the server is draining: it takes no new room");
    if (static_cast<int>(rooms_.size()) >= options_.maxRooms)
        return refuse(peer, "the server is full (" + std::to_string(options_.maxRooms) + " rooms)");
    makeRoom(peer, s);
}

// A new room here with peer as its first member (the caller checked that it may be made).
void RoomServer::makeRoom(Peer& peer, const RoomSettings& s) {
    RejoinToken token;
    if (!newToken(peer, token)) return;
    const std::uint64_t n = nextRoom_++;
    const std::string name = directory_ ? directory_->roomName(n) : "room-" + std::to_string(n);
    Room& room = *rooms_.emplace(name, std::make_unique<Room>(name, peer.version, s)).first->second;
    log("room " + name + " created (game version " + peer.version + ", up to " +
        std::to_string(s.maxPlayers) + " members)");
    Seat& seat = *room.addSeat(peer.nickname, peer.slot, token);
    if (directory_) directory_->roomChanged(room);
    enterRoom(peer, room, seat, false);
}

// In a fleet every random join claims its seat in the directory, the rooms here too: two
// servers never hand out the same last seat.
void RoomServer::joinThroughDirectory(Peer& peer) {
    const Placement where = directory_->claimSeat(peer.version);
    std::string failure = "no open room with space";
    if (where.kind == Placement::Kind::There) return redirect(peer, where, false);
    if (where.kind == Placement::Kind::Failed) {
        log("the room directory: " + where.error);
        failure = "the room directory cannot be reached";
    }
    if (where.kind == Placement::Kind::Here) {
        auto it = rooms_.find(where.room);
        Room* room = it == rooms_.end() ? nullptr : it->second.get();
        RejoinToken token;
        if (room && !room->full()) {
            if (!newToken(peer, token)) return;
            if (Seat* seat = room->addSeat(peer.nickname, peer.slot, token)) {
                directory_->seated(*room, where.claim);
                return enterRoom(peer, *room, *seat, false);
            }
        }
        log("the room directory gave a seat in room " + where.room + ", which has none here");
    }
    fbb_.Clear();
    finishMessage(fbb_,
                  wire::CreateJoinRandomFailed(fbb_, kNoRandomMatch, fbb_.CreateString(failure)));
    sendBuilt(peer);
}

// A new room goes to the least loaded server. While the directory cannot be reached, this
// server makes it (unless it drains): the room is listed once the directory is back.
void RoomServer::createThroughDirectory(Peer& peer, const RoomSettings& s) {
    const Placement where = directory_->placeRoom(peer.version, s);
    if (where.kind == Placement::Kind::There) return redirect(peer, where, false);
    if (where.kind == Placement::Kind::Failed) log("the room directory: " + where.error);
    if (where.kind == Placement::Kind::Nowhere || draining_)
        return refuse(peer, "no server of the fleet takes new rooms now; try again later");
    if (static_cast<int>(rooms_.size()) >= options_.maxRooms)
        return refuse(peer, "the server is full (" + std::to_string(options_.maxRooms) + " rooms)");
    makeRoom(peer, s);
}

void RoomServer::redirect(Peer& peer, const Placement& where, bool rejoin) {
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateRedirect(fbb_, fbb_.CreateString(where.host), where.port,
                                             fbb_.CreateString(where.room),
                                             fbb_.CreateVector(where.ticket), rejoin));
    sendBuilt(peer);
    log(describe(peer) + " sent to " + where.host + ":" + std::to_string(where.port) +
        " for room " + where.room);
}

// A ticket another server of the fleet (or this one) granted: every check is the directory's;
// a ticket that fails one ends the connection with the cause.
void RoomServer::onRedeem(Peer& peer, const wire::Redeem& redeem) {
    if (!directory_) return refuse(peer, "the join ticket is refused: this server is in no fleet");
    const auto* bytes = redeem.ticket();
    Grant grant;
    std::string cause = "none given";
    if (!bytes || !directory_->redeem({bytes->data(), bytes->size()}, grant, cause))
        return refuse(peer, "the join ticket is refused: " + cause);
    if (grant.version != peer.version)
        return refuse(peer, "the join ticket is refused: it is for another game version");
    if (grant.kind == Grant::Kind::Create) {
        if (draining_) return refuse(peer, "the server is draining: it takes no new room");
        if (static_cast<int>(rooms_.size()) >= options_.maxRooms)
            return refuse(peer,
                          "the server is full (" + std::to_string(options_.maxRooms) + " rooms)");
        return makeRoom(peer, grant.settings);
    }
    auto it = rooms_.find(grant.room);
    Room* room = it == rooms_.end() ? nullptr : it->second.get();
    if (!room) return refuse(peer, "the join ticket is refused: its room has closed");
    if (room->full()) return refuse(peer, "the join ticket is refused: its room is full");
    RejoinToken token;
    if (!newToken(peer, token)) return;
    Seat* seat = room->addSeat(peer.nickname, peer.slot, token);
    if (!seat) return refuse(peer, "the join ticket is refused: its room is full");
    directory_->seated(*room, grant.claim);
    enterRoom(peer, *room, *seat, false);
}

bool RoomServer::newToken(Peer& peer, RejoinToken& token) {
    if (makeRejoinToken(token)) return true;
    log("the system gave no random bytes for a rejoin token");
    refuse(peer, "the server cannot make rejoin tokens now; try again later");
    return false;
}

void RoomServer::onRejoin(Peer& peer, const wire::Rejoin& rejoin) {
    auto it = rooms_.find(text(rejoin.room()));
    Room* room = it == rooms_.end() ? nullptr : it->second.get();
    const int member = rejoin.member();
    Seat* seat = room ? room->rejoinSeat(member, fromWire(rejoin.token()), now()) : nullptr;
    if (!room && directory_) {
        // The room may be on another server of the fleet: the member is sent there and shows
        // its token to that server, which alone can check it.
        const Placement where = directory_->findRoom(text(rejoin.room()));
        if (where.kind == Placement::Kind::There) return redirect(peer, where, true);
    }
    if (!seat || room->version() != peer.version) {
        fbb_.Clear();
        finishMessage(fbb_, wire::CreateRejoinFailed(
                                fbb_, fbb_.CreateString("no seat is held for you in that room")));
        return sendBuilt(peer);
    }
    if (seat->peer >= 0) {
        // Its old connection has not timed out here yet: the token shows that this is the same
        // member back on a new one, so the old one goes as if its drop had just been noticed.
        Peer& old = peers_[static_cast<std::size_t>(seat->peer)];
        log(describe(old) + " dropped: back on a new connection");
        vacate(old, "reconnected", true);
        refuse(old, "this member is back in the room on another connection");
        seat = room->seat(member);
    }
    seat->peer = peer.slot;
    seat->nickname = peer.nickname;
    enterRoom(peer, *room, *seat, true);
}

void RoomServer::enterRoom(Peer& peer, Room& room, Seat& seat, bool rejoined) {
    peer.stage = Peer::Stage::InRoom;
    peer.room = &room;
    peer.member = seat.member;
    seat.peer = peer.slot;
    const int hostBefore = room.host();
    room.electHost();
    fbb_.Clear();
    std::vector<fb::Offset<wire::MemberInfo>> members;
    for (const Seat& s : room.seats())
        if (s.peer >= 0)
            members.push_back(
                wire::CreateMemberInfo(fbb_, s.member, fbb_.CreateString(s.nickname)));
    const wire::Token token = toWire(seat.token);
    finishMessage(fbb_, wire::CreateJoined(fbb_, fbb_.CreateString(room.name()), seat.member,
                                           room.host(), &token, fbb_.CreateString(room.scene()),
                                           fbb_.CreateVector(members)));
    sendBuilt(peer);
    peer.replayAllowance = 0;
    for (const RoomObject& o : room.objects()) {
        send(peer, o.create.data(), o.create.size());
        peer.replayAllowance += 1 + o.create.size() / kFragmentBytes;
    }
    if (room.host() != hostBefore) {
        fbb_.Clear();
        finishMessage(fbb_, wire::CreateHostChanged(fbb_, room.host()));
        broadcastBuilt(room, &peer);
    }
    fbb_.Clear();
    finishMessage(fbb_, wire::CreatePlayerEntered(
                            fbb_, wire::CreateMemberInfo(fbb_, seat.member,
                                                         fbb_.CreateString(seat.nickname))));
    broadcastBuilt(room, &peer);
    log(describe(peer) + (rejoined ? " rejoined" : " joined") + " (" +
        std::to_string(room.connectedCount()) + " in the room)");
}

void RoomServer::onLeave(Peer& peer) {
    log(describe(peer) + " left");
    vacate(peer, "left", false);
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateLeftRoom(fbb_));
    sendBuilt(peer);
}

void RoomServer::onLoadScene(Peer& peer, const wire::LoadScene& load) {
    Room& room = *peer.room;
    // A member's own load changes only its own scene and is never sent; from anyone but the
    // host it is let go.
    if (std::string bad = badName("the scene name", load.scene()); !bad.empty())
        return drop(peer, bad);
    if (peer.member != room.host() || !load.scene() || load.scene()->size() > kMaxName) return;
    room.setScene(load.scene()->str());
    // Every member tears down the old scene, and its networked objects with it.
    room.clearObjects();
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateLoadScene(fbb_, fbb_.CreateString(room.scene())));
    broadcastBuilt(room, &peer);
}

void RoomServer::onCreate(Peer& peer, wire::Create& create, const Packet& packet) {
    Room& room = *peer.room;
    wire::Creation* c = create.mutable_creation();
    if (!c || !c->template_name() || c->template_name()->size() == 0)
        return drop(peer, "creation without a template name");
    if (std::string bad = badName("the template name", c->template_name()); !bad.empty())
        return drop(peer, bad);
    const int view = c->view_id();
    if (view / kViewBlock != peer.member || view % kViewBlock == 0)
        return drop(peer, "created view id " + std::to_string(view) + " outside its own range");
    if (!c->mutate_owner(peer.member)) return drop(peer, "creation without its owner field");
    if (room.objects().size() >= kMaxObjectsPerRoom)
        return drop(peer, "more than " + std::to_string(kMaxObjectsPerRoom) + " objects");
    const std::size_t bytes = packet.enet->dataLength;
    if (room.cacheBytesOf(peer.member) + bytes > options_.cacheBytesPerMember)
        return drop(peer, "its networked objects would take more than " +
                              std::to_string(options_.cacheBytesPerMember) + " bytes");
    if (room.cacheBytes() + bytes > options_.cacheBytesPerRoom)
        return drop(peer, "the room's networked objects would take more than " +
                              std::to_string(options_.cacheBytesPerRoom) + " bytes");
    RoomObject o{
        view, peer.member, {packet.enet->data, packet.enet->data + packet.enet->dataLength}};
    if (!room.addObject(std::move(o)))
        return drop(peer, "created view id " + std::to_string(view) + " twice");
    relayReceived(room, peer, packet, false);
}

void RoomServer::onRemove(Peer& peer, const wire::RemoveObjects& remove) {
    Room& room = *peer.room;
    if (remove.member() != 0 && remove.member() != peer.member)
        return drop(peer, "removes the objects of member " + std::to_string(remove.member()));
    const int view = remove.view_id();
    if (view != 0) {
        const RoomObject* o = room.object(view);
        if (!o) return;
        if (o->owner != peer.member)
            return drop(peer, "removes object " + std::to_string(view) + " it does not own");
        room.removeObject(view);
    } else {
        room.removeObjectsOf(peer.member);
    }
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateRemoveObjects(fbb_, peer.member, view));
    broadcastBuilt(room, &peer);
}

void RoomServer::onCall(Peer& peer, wire::Call& call, const Packet& packet) {
    Room& room = *peer.room;
    if (!call.method() || call.method()->size() == 0 || call.method()->size() > kMaxName)
        return drop(peer, "call without a method name");
    if (std::string bad = badName("the method name", call.method()); !bad.empty())
        return drop(peer, bad);
    // A call for an object removed a moment ago is late, not wrong.
    if (call.view_id() >= kViewBlock && !room.object(call.view_id())) return;
    if (!call.mutate_sender(peer.member)) return drop(peer, "call without its sender field");
    relayReceived(room, peer, packet, false);
}

// Only an object's owner streams it: a member its own block of view ids (the server lets nobody
// create in another's), the host the scene's. A frame for an object removed a moment ago is
// late, not wrong, and so is one for the scene's objects from a member that was host until a
// moment ago (a member with a lower number rejoined): the first the members let go, the second
// is not relayed.
void RoomServer::onStreamBatch(Peer& peer, wire::StreamBatch& batch, const Packet& packet) {
    Room& room = *peer.room;
    std::string error;
    if (!frameViews(batch.frames(), peer.streamViews, error)) return drop(peer, error);
    bool scene = false;
    for (const int view : peer.streamViews) {
        if (view <= 0) return drop(peer, "streams view id " + std::to_string(view));
        if (view >= kViewBlock && view / kViewBlock != peer.member)
            return drop(peer, "streams object " + std::to_string(view) + " it does not own");
        scene = scene || view < kViewBlock;
    }
    if (scene && peer.member != room.host()) return;
    if (batch.seq() <= peer.streamSeq) return;  // late or duplicate
    peer.streamSeq = batch.seq();
    if (!batch.mutate_sender(peer.member)) return drop(peer, "stream without its sender field");
    relayReceived(room, peer, packet, true);
}

void RoomServer::vacate(Peer& peer, const std::string& cause, bool holdSeat) {
    Room& room = *peer.room;
    const int member = peer.member;
    Seat* seat = room.seat(member);
    if (holdSeat && seat) {
        seat->peer = -1;
        seat->heldUntil = now() + options_.rejoinSeconds;
    } else {
        room.removeSeat(member);
        if (directory_ && !room.empty()) directory_->roomChanged(room);
    }
    peer.stage = Peer::Stage::Lobby;
    peer.room = nullptr;
    peer.member = 0;
    announceDeparture(room, member, cause);
    closeIfEmpty(room);
}

// Objects first, then the host, then the departure: a new host that hears player-left already
// knows that it is host.
void RoomServer::announceDeparture(Room& room, int member, const std::string& cause) {
    room.removeObjectsOf(member);
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateRemoveObjects(fbb_, member, 0));
    broadcastBuilt(room, nullptr);
    if (room.electHost()) {
        fbb_.Clear();
        finishMessage(fbb_, wire::CreateHostChanged(fbb_, room.host()));
        broadcastBuilt(room, nullptr);
        log("room " + room.name() + ": member " + std::to_string(room.host()) + " is host");
    }
    fbb_.Clear();
    finishMessage(fbb_, wire::CreatePlayerLeft(fbb_, member, fbb_.CreateString(cause)));
    broadcastBuilt(room, nullptr);
}

void RoomServer::closeIfEmpty(Room& room) {
    if (!room.empty()) return;
    log("room " + room.name() + " closed");
    if (directory_) directory_->roomClosed(room);
    rooms_.erase(rooms_.find(room.name()));  // room goes with it
}

void RoomServer::drop(Peer& peer, const std::string& cause) {
    log(describe(peer) + " dropped: " + cause);
    ++stats_.drops[dropKind(cause)];
    if (peer.stage == Peer::Stage::InRoom) vacate(peer, cause, false);
    refuse(peer, cause);
}

void RoomServer::refuse(Peer& peer, const std::string& cause) {
    if (peer.stage == Peer::Stage::Handshake) log(describe(peer) + " refused: " + cause);
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateRefused(fbb_, fbb_.CreateString(cause)));
    sendBuilt(peer);
    out_.push_back({peer.enet, nullptr, 0, peer.enet->connectID});  // after the cause
    peer.closing = true;
    peer.closingSince = now();
}

void RoomServer::timers() {
    const double t = now();
    lastTimers_ = t;
    countHandshakes(t);
    for (Peer& peer : peers_) {
        if (peer.stage == Peer::Stage::Free) continue;
        if (peer.closing) {
            if (t - peer.closingSince > kClosingSeconds) {
                enet_peer_reset(peer.enet);
                peer = Peer{};
            }
            continue;
        }
        capRetries(peer.enet);
        const double silent = t - std::max(heard_[static_cast<std::size_t>(peer.slot)], peer.since);
        const std::size_t queued =
            static_cast<std::size_t>(options_.maxQueued) + peer.replayAllowance;
        if (peer.stage == Peer::Stage::Handshake && t - peer.since > options_.handshakeSeconds)
            refuse(peer, "no hello within " + seconds(options_.handshakeSeconds) + " s");
        else if (silent > options_.idleSeconds)
            timedOut(peer, silent);
        else if (longerThan(peer.enet, queued))
            drop(peer,
                 "too slow: more than " + std::to_string(queued) + " messages waiting for it");
    }
    std::vector<Room*> rooms;
    for (auto& [name, room] : rooms_) rooms.push_back(room.get());
    for (Room* room : rooms) {
        const std::vector<int> expired = room->expireHeld(t);
        for (int member : expired)
            log("room " + room->name() + ": the seat of member " + std::to_string(member) +
                " is given up");
        if (directory_ && !expired.empty() && !room->empty()) directory_->roomChanged(*room);
        closeIfEmpty(*room);
    }
}

// Nothing heard for the idle time: the peer is gone (a crash, a lost network), as ENet would
// have said, only on time.
void RoomServer::timedOut(Peer& peer, double silent) {
    ++stats_.drops["timed_out"];
    if (peer.stage == Peer::Stage::InRoom) {
        log(describe(peer) + " dropped: timed out (nothing heard for " + seconds(silent) + " s)");
        vacate(peer, "timed out", options_.rejoinSeconds > 0.0);
    } else {
        log(describe(peer) + " timed out");
    }
    enet_peer_disconnect_now(peer.enet, 0);
    peer = Peer{};
}

void RoomServer::shutdown(const std::string& cause) {
    if (!host_->enet) return;
    const Serving serving(this);
    log("stopping: " + cause);
    for (Peer& peer : peers_)
        if (peer.stage != Peer::Stage::Free && !peer.closing) refuse(peer, cause);
    issue();
    // Let the goodbyes go out and be acknowledged, for at most a second.
    const double until = now() + 1.0;
    ENetEvent e;
    while (now() < until && stats().peers > 0) {
        if (enet_host_service(host_->enet, &e, 20) <= 0) continue;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT)
            peers_[static_cast<std::size_t>(e.peer - host_->enet->peers)] = Peer{};
        else if (e.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(e.packet);
    }
    for (auto& [name, room] : rooms_) log("room " + name + " closed");
    rooms_.clear();
    enet_host_destroy(host_->enet);
    host_->enet = nullptr;
    log("stopped");
}

void RoomServer::send(Peer& peer, const std::uint8_t* data, std::size_t size) {
    queue(peer, Packet{enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE)},
          kReliableChannel);
}

// Everything for members goes through one queue, in order, handed to ENet at the end of the
// pass; a packet is kept alive by the queue until then.
void RoomServer::queue(Peer& peer, const Packet& packet, std::uint8_t channel) {
    ++packet.enet->referenceCount;
    out_.push_back({peer.enet, packet.enet, channel, peer.enet->connectID});
}

void RoomServer::issue() {
    for (const Outgoing& o : out_) {
        // A peer that went (or whose slot a new connection took) meanwhile gets nothing.
        const bool same = o.peer->connectID == o.connectId &&
                          (o.peer->state == ENET_PEER_STATE_CONNECTED || !o.packet);
        if (!o.packet) {
            if (same) enet_peer_disconnect_later(o.peer, 0);
            continue;
        }
        if (same && enet_peer_send(o.peer, o.channel, o.packet) == 0) {
            ++stats_.delivered;
            stats_.bytesOut += o.packet->dataLength;
        }
        if (--o.packet->referenceCount == 0) enet_packet_destroy(o.packet);
    }
    out_.clear();
}

void RoomServer::sendBuilt(Peer& peer) {
    send(peer, fbb_.GetBufferPointer(), fbb_.GetSize());
}

void RoomServer::relay(Room& room, const Peer* except, const Packet& packet, bool stream) {
    packet.enet->flags = stream ? 0 : ENET_PACKET_FLAG_RELIABLE;
    for (const Seat& s : room.seats()) {
        if (s.peer < 0 || (except && s.peer == except->slot)) continue;
        Peer& to = peers_[static_cast<std::size_t>(s.peer)];
        if (stream) {
            if (to.streamPass != pass_) to.streamPass = pass_, to.streamsQueued = 0;
            if (++to.streamsQueued > options_.streamBudget) {
                ++stats_.shed;
                continue;
            }
        }
        queue(to, packet, stream ? kStreamChannel : kReliableChannel);
    }
}

// A member's message on to the others, its arrival noted for the latency histogram.
void RoomServer::relayReceived(Room& room, const Peer& from, const Packet& packet, bool stream) {
    relayed_.push_back(receivedAt_);
    relay(room, &from, packet, stream);
}

void RoomServer::broadcastBuilt(Room& room, const Peer* except) {
    const Packet packet{
        enet_packet_create(fbb_.GetBufferPointer(), fbb_.GetSize(), ENET_PACKET_FLAG_RELIABLE)};
    relay(room, except, packet, false);
    if (packet.enet->referenceCount == 0) enet_packet_destroy(packet.enet);
}

std::string RoomServer::describe(const Peer& peer) const {
    if (peer.room)
        return "room " + peer.room->name() + ": member " + std::to_string(peer.member) + " (" +
               (peer.nickname.empty() ? "no nickname" : peer.nickname) + ")";
    return "peer " + peer.address;
}

}  // namespace brawler::net

#include "platform/net/RoomServer.h"

#include <enet/time.h>

#include <algorithm>
#include <chrono>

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
// Objects one room keeps for its late joiners.
constexpr std::size_t kMaxObjectsPerRoom = 1024;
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
    return std::string(s->c_str(), std::min<std::size_t>(s->size(), limit));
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

// How long since anything at all (a message, an acknowledgement, a ping) came from p.
enet_uint32 silentMs(const ENetPeer* p) {
    if (p->state != ENET_PEER_STATE_CONNECTED) return 0;
    return ENET_TIME_DIFFERENCE(enet_time_get(), p->lastReceiveTime);
}

std::string addressOf(const ENetPeer* p) {
    char ip[64] = "?";
    enet_address_get_host_ip(&p->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(p->address.port);
}

}  // namespace

RoomServer::RoomServer(ServerOptions options, LogFn log)
    : options_(std::move(options)),
      log_(std::move(log)),
      host_(std::make_unique<EnetHost>()),
      tokens_(std::random_device{}()) {}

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
    lastTimers_ = now();
    return true;
}

EnetHost* RoomServer::host() {
    return host_->enet ? host_.get() : nullptr;
}

std::uint16_t RoomServer::port() const {
    return host_->enet ? host_->enet->address.port : 0;
}

const ServerStats& RoomServer::stats() const {
    stats_.rooms = rooms_.size();
    stats_.peers = static_cast<std::size_t>(std::count_if(
        peers_.begin(), peers_.end(), [](const Peer& p) { return p.stage != Peer::Stage::Free; }));
    return stats_;
}

double RoomServer::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RoomServer::log(const std::string& line) const {
    if (log_) log_(line);
}

void RoomServer::service(int timeoutMs) {
    ENetHost* enet = host_->enet;
    if (!enet) return;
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
    if (now() - lastTimers_ >= 0.1) timers();
    issue();
    enet_host_flush(enet);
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
    peer.since = now();
    peer.address = addressOf(p);
    const auto idleMs = static_cast<enet_uint32>(options_.idleSeconds * 1000.0);
    // A silent peer misses a ping within kPingMs and is then given the rest of the idle time.
    enet_peer_ping_interval(p, kPingMs);
    const enet_uint32 limit = idleMs > 2 * kPingMs ? idleMs - kPingMs : idleMs;
    enet_peer_timeout(p, 0, limit, limit);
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
    peer.version = text(hello.game_version());
    if (peer.version.empty()) return refuse(peer, "no game version given");
    peer.nickname = text(hello.nickname(), 32);
    peer.stage = Peer::Stage::Lobby;
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateWelcome(fbb_, fbb_.CreateString("brawler-roomd")));
    sendBuilt(peer);
}

void RoomServer::onJoinRandom(Peer& peer) {
    for (auto& [name, room] : rooms_) {
        if (!room->joinable(peer.version)) continue;
        if (Seat* seat = room->addSeat(peer.nickname, peer.slot, tokens_()))
            return enterRoom(peer, *room, *seat, false);
    }
    fbb_.Clear();
    finishMessage(fbb_, wire::CreateJoinRandomFailed(fbb_, kNoRandomMatch,
                                                     fbb_.CreateString("no open room with space")));
    sendBuilt(peer);
}

void RoomServer::onCreateRoom(Peer& peer, const wire::CreateRoom& create) {
    if (static_cast<int>(rooms_.size()) >= options_.maxRooms)
        return refuse(peer, "the server is full (" + std::to_string(options_.maxRooms) + " rooms)");
    RoomSettings s;
    s.maxPlayers = create.max_players() == 0
                       ? options_.maxMembers
                       : std::min<int>(create.max_players(), options_.maxMembers);
    s.visible = create.visible();
    s.open = create.open();
    const std::string name = "room-" + std::to_string(nextRoom_++);
    Room& room = *rooms_.emplace(name, std::make_unique<Room>(name, peer.version, s)).first->second;
    log("room " + name + " created (game version " + peer.version + ", up to " +
        std::to_string(s.maxPlayers) + " members)");
    enterRoom(peer, room, *room.addSeat(peer.nickname, peer.slot, tokens_()), false);
}

void RoomServer::onRejoin(Peer& peer, const wire::Rejoin& rejoin) {
    auto it = rooms_.find(text(rejoin.room()));
    Seat* seat = it == rooms_.end() ? nullptr : it->second->heldSeat(rejoin.token(), now());
    if (!seat || it->second->version() != peer.version) {
        fbb_.Clear();
        finishMessage(fbb_, wire::CreateRejoinFailed(
                                fbb_, fbb_.CreateString("no seat is held for you in that room")));
        return sendBuilt(peer);
    }
    seat->peer = peer.slot;
    seat->nickname = peer.nickname;
    enterRoom(peer, *it->second, *seat, true);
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
    finishMessage(fbb_, wire::CreateJoined(fbb_, fbb_.CreateString(room.name()), seat.member,
                                           room.host(), seat.token, fbb_.CreateString(room.scene()),
                                           fbb_.CreateVector(members)));
    sendBuilt(peer);
    for (const RoomObject& o : room.objects()) send(peer, o.create.data(), o.create.size());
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
    const int view = c->view_id();
    if (view / kViewBlock != peer.member || view % kViewBlock == 0)
        return drop(peer, "created view id " + std::to_string(view) + " outside its own range");
    if (!c->mutate_owner(peer.member)) return drop(peer, "creation without its owner field");
    if (room.objects().size() >= kMaxObjectsPerRoom)
        return drop(peer, "more than " + std::to_string(kMaxObjectsPerRoom) + " objects");
    RoomObject o{
        view, peer.member, {packet.enet->data, packet.enet->data + packet.enet->dataLength}};
    if (!room.addObject(std::move(o)))
        return drop(peer, "created view id " + std::to_string(view) + " twice");
    relay(room, &peer, packet, false);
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
    // A call for an object removed a moment ago is late, not wrong.
    if (call.view_id() >= kViewBlock && !room.object(call.view_id())) return;
    if (!call.mutate_sender(peer.member)) return drop(peer, "call without its sender field");
    relay(room, &peer, packet, false);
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
    relay(room, &peer, packet, true);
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
    rooms_.erase(rooms_.find(room.name()));  // room goes with it
}

void RoomServer::drop(Peer& peer, const std::string& cause) {
    log(describe(peer) + " dropped: " + cause);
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
}

// ENet's own timeout checks a peer only when a resend falls due, and resends back off (doubling
// from about 50 ms), so a peer that went silent was given up only about 6 s into an idle time of
// 5. A member is heard every ping interval at least (its acknowledgements), so one silent for
// the idle time is gone: it is dropped then, as ENet would have, with its seat held.
void RoomServer::timeOut(Peer& peer) {
    ENetPeer* p = peer.enet;
    if (peer.stage == Peer::Stage::InRoom) {
        log(describe(peer) + " dropped: timed out");
        vacate(peer, "timed out", options_.rejoinSeconds > 0.0);
    }
    enet_peer_reset(p);
    peer = Peer{};
}

void RoomServer::timers() {
    const double t = now();
    const auto idleMs = static_cast<enet_uint32>(options_.idleSeconds * 1000.0);
    lastTimers_ = t;
    for (Peer& peer : peers_) {
        if (peer.stage == Peer::Stage::Free || peer.closing) continue;
        if (peer.stage == Peer::Stage::Handshake && t - peer.since > options_.handshakeSeconds)
            refuse(peer, "no hello within " + std::to_string(options_.handshakeSeconds) + " s");
        else if (silentMs(peer.enet) > idleMs)
            timeOut(peer);
        else if (longerThan(peer.enet, static_cast<std::size_t>(options_.maxQueued)))
            drop(peer, "too slow: more than " + std::to_string(options_.maxQueued) +
                           " messages waiting for it");
    }
    std::vector<Room*> rooms;
    for (auto& [name, room] : rooms_) rooms.push_back(room.get());
    for (Room* room : rooms) {
        for (int member : room->expireHeld(t))
            log("room " + room->name() + ": the seat of member " + std::to_string(member) +
                " is given up");
        closeIfEmpty(*room);
    }
}

void RoomServer::shutdown(const std::string& cause) {
    if (!host_->enet) return;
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
        if (same && enet_peer_send(o.peer, o.channel, o.packet) == 0) ++stats_.delivered;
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

#pragma once
// The room server core: one ENet host, many rooms, one thread. brawler-roomd runs it as a
// program; the game runs one on a thread when no server is configured. Every message is
// verified before it is read; a peer that sends a malformed, oversized or over-rate message,
// or touches an object it does not own, is dropped with the cause and the room goes on.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/Room.h"
#include "platform/net/RoomDirectory.h"
#include "platform/net/Wire.h"

namespace brawler::net {

struct EnetHost;  // platform/net/Enet.h

struct ServerOptions {
    std::string bind = "127.0.0.1";
    std::uint16_t port = 7777;  // 0: any free port (read it back with port())
    int maxRooms = 1000;
    int maxMembers = 4;
    int rateMessages = 600;         // per member and second
    int rateBytes = 256 * 1024;     // per member and second
    double handshakeSeconds = 1.0;  // from connecting to a hello
    // A peer the server has heard nothing from (no datagram at all: the server pings every
    // quarter second and a live peer answers) for this long is dropped, at most 0.2 s later.
    double idleSeconds = 5.0;
    // Connections from one address that may wait for their handshake at once (ENet's and then
    // the hello); while fewer than a quarter of the slots are free, only one each, so a flood
    // from a few addresses leaves room for everyone else.
    int handshakesPerAddress = 4;
    // Bytes of Create messages a room keeps for its late joiners, in all and for one member's
    // objects. A room of two playing the arena keeps about 1.2 KiB (nine objects), each member
    // about as much; past a cap the creator is dropped with the cause.
    std::size_t cacheBytesPerRoom = std::size_t{128} * 1024;
    std::size_t cacheBytesPerMember = std::size_t{32} * 1024;
    double rejoinSeconds = 30.0;  // a dropped member's seat is held this long
    // Stream relays queued to one peer in one pass; past it streams are shed (never reliable
    // messages), so a slow peer's queue stays bounded.
    int streamBudget = 256;
    // Messages waiting to go to one member; a member that falls further behind is dropped, so
    // a slow or stuck one cannot make the server's memory grow.
    int maxQueued = 1024;
    // Spin instead of sleeping between passes: lower latency for a core of its own.
    bool busyPoll = false;
};

// Upper bounds, in seconds, of the relay latency histogram's buckets (the last one is all).
inline constexpr std::array<double, 10> kRelayLatencyBounds{0.00005, 0.0001, 0.00025, 0.0005, 0.001,
                                                            0.0025,  0.005,  0.01,    0.025,  0.05};

struct ServerStats {
    std::uint64_t received = 0;    // messages taken in
    std::uint64_t delivered = 0;   // messages queued to members
    std::uint64_t shed = 0;        // stream messages not relayed to a peer over its budget
    std::uint64_t turnedAway = 0;  // connection attempts let go: too many waiting from there
    std::size_t rooms = 0;
    std::size_t peers = 0;
    std::size_t members = 0;                     // seats in rooms, held ones included
    std::uint64_t bytesIn = 0;                   // bytes of the messages taken in
    std::uint64_t bytesOut = 0;                  // bytes of the messages queued to members
    std::map<std::string, std::uint64_t> drops;  // peers dropped, by the kind of their cause
    // From a relayed message's arrival to its hand-over to the socket: counts by bucket of
    // kRelayLatencyBounds (one more for what lies above), their sum and number.
    std::array<std::uint64_t, kRelayLatencyBounds.size() + 1> relayLatency{};
    double relayLatencySum = 0.0;
    std::uint64_t relayLatencyCount = 0;
};

class RoomServer {
  public:
    using LogFn = std::function<void(const std::string&)>;
    explicit RoomServer(ServerOptions options, LogFn log = {});
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Opens the socket; false with error set (bad address, port in use).
    bool start(std::string& error);
    // One pass: waits up to timeoutMs for traffic, handles it, runs the timers, sends.
    void service(int timeoutMs);
    // Passes until stop is set, then tells every member and closes.
    void run(const std::atomic<bool>& stop);
    // Tells every peer the cause, lets the goodbyes go out, closes the socket.
    void shutdown(const std::string& cause);

    std::uint16_t port() const;
    // The ENet host (null before start and after shutdown), for tests that hook its socket.
    EnetHost* host();
    const ServerStats& stats() const;
    const std::map<std::string, std::unique_ptr<Room>>& rooms() const { return rooms_; }

    // One server of a fleet: random joins, new rooms and rejoins go through directory (which
    // must outlive the server); null: alone, as by default.
    void setDirectory(RoomDirectory* directory) { directory_ = directory; }
    // Draining: no new room here and no random join into one here; the rooms play on.
    void setDraining(bool on) { draining_ = on; }
    bool draining() const { return draining_; }

  private:
    struct Peer;
    struct Packet;    // a received or built ENet packet
    struct Outgoing;  // one packet (or a disconnect) waiting for the end of the pass
    struct Hook;      // ENet's intercept hook: sees each datagram before ENet reads it
    int inspect(void* host);
    void findOversized(const std::uint8_t* data, std::size_t size, int slot, std::uint32_t id);
    bool admit(std::uint32_t address);
    std::size_t reserve() const;
    void countHandshakes(double t);
    void dropOversized();
    void timedOut(Peer& peer, double silent);
    bool newToken(Peer& peer, RejoinToken& token);
    void handleEvent(void* event);
    void onConnect(Peer& peer);
    void onDisconnect(Peer& peer, std::uint32_t data);
    void onReceive(Peer& peer, const Packet& packet);
    bool overRate(Peer& peer, std::size_t bytes);
    void dispatch(Peer& peer, wire::Message& message, const Packet& packet);
    void lobbyMessage(Peer& peer, const wire::Message& message);
    void roomMessage(Peer& peer, wire::Message& message, const Packet& packet);

    void onHello(Peer& peer, const wire::Hello& hello);
    void onJoinRandom(Peer& peer);
    void onCreateRoom(Peer& peer, const wire::CreateRoom& create);
    void onRejoin(Peer& peer, const wire::Rejoin& rejoin);
    void joinThroughDirectory(Peer& peer);
    void createThroughDirectory(Peer& peer, const RoomSettings& settings);
    void makeRoom(Peer& peer, const RoomSettings& settings);
    void redirect(Peer& peer, const Placement& where, bool rejoin);
    void onRedeem(Peer& peer, const wire::Redeem& redeem);
    void relayReceived(Room& room, const Peer& from, const Packet& packet, bool stream);
    void enterRoom(Peer& peer, Room& room, Seat& seat, bool rejoined);
    void onLeave(Peer& peer);
    void onLoadScene(Peer& peer, const wire::LoadScene& load);
    void onCreate(Peer& peer, wire::Create& create, const Packet& packet);
    void onRemove(Peer& peer, const wire::RemoveObjects& remove);
    void onCall(Peer& peer, wire::Call& call, const Packet& packet);
    void onStreamBatch(Peer& peer, wire::StreamBatch& batch, const Packet& packet);

    // The member goes from its room: left (seat freed) or dropped (seat held when rejoin).
    void vacate(Peer& peer, const std::string& cause, bool holdSeat);
    void announceDeparture(Room& room, int member, const std::string& cause);
    void closeIfEmpty(Room& room);
    void drop(Peer& peer, const std::string& cause);
    void refuse(Peer& peer, const std::string& cause);
    void timers();

    void send(Peer& peer, const std::uint8_t* data, std::size_t size);
    void queue(Peer& peer, const Packet& packet, std::uint8_t channel);
    void issue();
    void sendBuilt(Peer& peer);
    // Relays packet to every connected member of room but except (streams unreliably).
    void relay(Room& room, const Peer* except, const Packet& packet, bool stream);
    void broadcastBuilt(Room& room, const Peer* except);
    std::string describe(const Peer& peer) const;
    void log(const std::string& line) const;
    double now() const;

    ServerOptions options_;
    LogFn log_;
    std::unique_ptr<EnetHost> host_;
    std::vector<Peer> peers_;  // by ENet peer index
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::uint64_t nextRoom_ = 1;
    std::vector<double> heard_;  // by slot: when the last datagram of that connection came in
    // ENet's own handshakes by slot: the connection's id and when it was first seen.
    struct Pending {
        std::uint32_t connectId = 0;
        double since = 0.0;
    };
    std::vector<Pending> pending_;
    std::unordered_map<std::uint32_t, int> waiting_;  // handshakes by source address
    std::size_t free_ = 0;                            // slots no connection holds
    struct Oversized {
        int slot;
        std::uint32_t connectId;
        std::size_t bytes;
    };
    std::vector<Oversized> oversized_;  // messages ENet would let vanish, by their first fragment
    mutable ServerStats stats_;
    flatbuffers::FlatBufferBuilder fbb_;
    double lastTimers_ = 0.0;
    std::uint64_t pass_ = 1;
    std::vector<Outgoing> out_;
    RoomDirectory* directory_ = nullptr;
    bool draining_ = false;
    double receivedAt_ = 0.0;      // when the message being handled arrived
    std::vector<double> relayed_;  // arrivals of the messages relayed in this pass
};

}  // namespace brawler::net

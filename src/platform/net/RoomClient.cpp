/*
 * Drives a single client connection to the room server over ENet. After connect() starts the
 * handshake, repeated poll() calls move the traffic and run the callbacks. Outgoing messages share
 * one builder: fresh() empties it, the method fills it, and sendBuilt() checks the size and passes
 * the bytes to sendRaw(). The server expects hello first, then a way into a room, and only then
 * the room messages. Every ending clears the ENet pointers and connected_, so the object can
 * connect again.
 */
#include "platform/net/RoomClient.h"

#include <algorithm>

#include "platform/core/JsonText.h"
#include "platform/net/Enet.h"

namespace brawler::net {

namespace {

// Hands the cause to the caller when it asked for one; always false.
bool failed(std::string* error, const std::string& cause) {
    if (error) *error = cause;
    return false;
}

}  // namespace

RoomClient::RoomClient()
    : host_(std::make_unique<EnetHost>()), peer_(std::make_unique<EnetPeer>()) {}

// True from a successful connect() until the handshake completes or the attempt ends.
bool RoomClient::connecting() const {
    return peer_->enet && !connected_;
}

EnetHost* RoomClient::host() {
    return host_->enet ? host_.get() : nullptr;
}

RoomClient::~RoomClient() {
    disconnect();
}

bool RoomClient::connect(const std::string& host, std::uint16_t port, std::string& error) {
    // An earlier connection is closed without a goodbye and without onDisconnected.
    abandon();
    if (enet_initialize() != 0) return error = "cannot start the network library", false;
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0)
        return error = "cannot resolve the room server " + host, false;
    address.port = port;
    host_->enet = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host_->enet) return error = "cannot open a UDP socket", false;
    // ENet applies this limit both ways: it refuses larger incoming messages, and enet_peer_send
    // fails for larger outgoing ones.
    host_->enet->maximumPacketSize = kMaxMessageBytes;
    peer_->enet = enet_host_connect(host_->enet, &address, kChannelCount, 0);
    if (!peer_->enet) {
        abandon();
        return error = "cannot start a connection", false;
    }
    const auto ms = static_cast<enet_uint32>(idleSeconds_ * 1000.0);
    // With minimum and maximum equal, an unanswered message ends the connection after that time,
    // whatever the retry count: 5.0 s gives 5000 ms.
    enet_peer_timeout(peer_->enet, 0, ms, ms);
    enet_peer_ping_interval(peer_->enet, 250);
    // A cause left from an earlier connection must not explain the end of this one.
    refusal_.clear();
    return true;
}

void RoomClient::poll(int timeoutMs) {
    ENetEvent e;
    if (peer_->enet) capRetries(peer_->enet);
    // Callbacks and the closing paths can destroy the host, so it is tested again before each
    // service call.
    while (host_->enet) {
        const int r = enet_host_service(host_->enet, &e, static_cast<enet_uint32>(timeoutMs));
        // Only the first call may wait; later ones just drain what is already there.
        timeoutMs = 0;
        if (r <= 0) break;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
            connected_ = true;
            if (onConnected) onConnected();
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
            closed(!refusal_.empty() ? refusal_
                   : connected_      ? "the connection to the room server was lost"
                                     : "the room server did not answer");
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            std::string error;
            const wire::Message* m = decodeMessage(e.packet->data, e.packet->dataLength, error);
            // The refusal arrives as a message ahead of the disconnect, so its cause is kept until
            // that event reports it.
            if (m && m->body_type() == wire::Body_Refused && m->body_as_Refused()->cause())
                refusal_ = escapeControl(m->body_as_Refused()->cause()->string_view());
            if (m && onMessage) onMessage(*m, {e.packet->data, e.packet->dataLength});
            // The decoded message points into the packet, so the packet is freed only after
            // onMessage has returned. A bad message is handled after that, from the error text
            // alone.
            enet_packet_destroy(e.packet);
            if (!m) badMessage(error);
        }
    }
}

void RoomClient::badMessage(const std::string& error) {
    const bool was = peer_->enet != nullptr;
    disconnect();
    if (was && onDisconnected) onDisconnected("the room server sent a bad message (" + error + ")");
}

void RoomClient::closed(const std::string& cause) {
    // Noted before the pointers are cleared, so onDisconnected runs only if there was a connection
    // or attempt. It runs last, when the state is already reset, so the callback may call
    // connect() at once.
    const bool was = peer_->enet != nullptr;
    peer_->enet = nullptr;
    connected_ = false;
    if (host_->enet) enet_host_destroy(host_->enet);
    host_->enet = nullptr;
    if (was && onDisconnected) onDisconnected(cause);
}

// Runs no onDisconnected. The goodbye is sent once and never repeated, because the host is
// destroyed right after the flush; if that datagram is lost, the server sees a timeout and may
// hold the seat.
void RoomClient::disconnect() {
    if (peer_->enet && connected_) {
        enet_peer_disconnect(peer_->enet, kGoodbye);
        enet_host_flush(host_->enet);
    }
    if (peer_->enet) enet_peer_reset(peer_->enet);
    peer_->enet = nullptr;
    connected_ = false;
    abandon();
}

void RoomClient::abandon() {
    if (host_->enet) enet_host_destroy(host_->enet);
    host_->enet = nullptr;
    // The peer lives in the host's memory, so its pointer must go together with the host.
    peer_->enet = nullptr;
    connected_ = false;
}

flatbuffers::FlatBufferBuilder& RoomClient::fresh() {
    fbb_.Clear();
    // Call, Stream and Create carry sender / owner even as 0: the server writes into them.
    fbb_.ForceDefaults(true);
    return fbb_;
}

// Sets error only for an oversized message; a send that fails in sendRaw(), for example while not
// connected, returns false and leaves error untouched.
bool RoomClient::sendBuilt(bool stream, std::string* error) {
    if (fbb_.GetSize() > kMaxMessageBytes) {
        if (error) *error = "message of " + std::to_string(fbb_.GetSize()) + " bytes is too big";
        return false;
    }
    return sendRaw(fbb_.GetBufferPointer(), fbb_.GetSize(), !stream);
}

bool RoomClient::sendRaw(const std::uint8_t* data, std::size_t size, bool reliable) {
    if (!peer_->enet || !connected_) return false;
    ENetPacket* p = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_->enet, reliable ? kReliableChannel : kStreamChannel, p) < 0) {
        // ENet takes ownership of the packet only when the send succeeds.
        enet_packet_destroy(p);
        return false;
    }
    bytesSent_ += size;
    if (flushEachSend_) enet_host_flush(host_->enet);
    return true;
}

// Must be the first message on a connection: the server drops a peer that sends anything else
// before it, and refuses an empty game version.
bool RoomClient::hello(const std::string& gameVersion, const std::string& nickname) {
    auto& b = fresh();
    finishMessage(b, wire::CreateHello(b, kProtocolNumber, b.CreateString(gameVersion),
                                       b.CreateString(nickname)));
    return sendBuilt(false);
}

bool RoomClient::joinRandom() {
    auto& b = fresh();
    finishMessage(b, wire::CreateJoinRandom(b));
    return sendBuilt(false);
}

bool RoomClient::createRoom(int maxPlayers, bool visible, bool open) {
    auto& b = fresh();
    // The wire field is one byte. Clamping turns 260 into 255, where a bare cast would give 4. The
    // server reads 0 as its own maximum and lowers larger values to it.
    const auto max = static_cast<std::uint8_t>(std::clamp(maxPlayers, 0, 255));
    finishMessage(b, wire::CreateCreateRoom(b, max, visible, open));
    return sendBuilt(false);
}

bool RoomClient::rejoin(const std::string& room, int member, const RejoinToken& token) {
    auto& b = fresh();
    const wire::Token t = toWire(token);
    finishMessage(b, wire::CreateRejoin(b, b.CreateString(room), &t, member));
    return sendBuilt(false);
}

bool RoomClient::redeem(const std::vector<std::uint8_t>& ticket) {
    auto& b = fresh();
    finishMessage(b, wire::CreateRedeem(b, b.CreateVector(ticket)));
    return sendBuilt(false);
}

// Gives up the seat but keeps the connection, which returns to the lobby and can join again.
bool RoomClient::leave() {
    auto& b = fresh();
    finishMessage(b, wire::CreateLeave(b));
    return sendBuilt(false);
}

// The server acts on this only when it comes from the host, and relays it to the other members,
// not back to the sender.
bool RoomClient::loadScene(const std::string& scene) {
    auto& b = fresh();
    finishMessage(b, wire::CreateLoadScene(b, b.CreateString(scene)));
    return sendBuilt(false);
}

// viewId divided by kViewBlock must give the member's own number, with a remainder other than 0,
// and must not be in use; otherwise the server drops the sender.
bool RoomClient::create(const CreationArgs& c, std::string* error) {
    auto& b = fresh();
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>> data;
    std::string err;
    if (!encodeValues(b, c.data.is_null() ? Json::array() : c.data, data, err))
        return failed(error, err);
    const wire::Vec3 pos(c.position.x, c.position.y, c.position.z);
    const wire::Quat rot(c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w);
    auto creation = wire::CreateCreation(b, c.viewId, 0, b.CreateString(c.templateName), &pos, &rot,
                                         static_cast<std::uint8_t>(c.group), data);
    finishMessage(b, wire::CreateCreate(b, creation));
    return sendBuilt(false, error);
}

bool RoomClient::removeObjects(int viewId) {
    auto& b = fresh();
    // Member 0 stands for the sender, and view id 0 for all of the sender's objects.
    finishMessage(b, wire::CreateRemoveObjects(b, 0, viewId));
    return sendBuilt(false);
}

bool RoomClient::call(int viewId, const std::string& method, wire::Target target, const Json& args,
                      std::string* error) {
    auto& b = fresh();
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>> values;
    std::string err;
    if (!encodeValues(b, args, values, err)) return failed(error, err);
    finishMessage(b, wire::CreateCall(b, viewId, b.CreateString(method), target, values, 0));
    return sendBuilt(false, error);
}

// Sent unreliably, so batches may be lost. The server relays a batch only if seq is above the last
// one it relayed from this connection, starting from 0: the first must be at least 1, and after 7
// a late 6 or a second 7 is discarded. Changing rooms does not restart the count.
bool RoomClient::streamBatch(std::uint32_t seq, const std::vector<std::uint8_t>& frames,
                             std::string* error) {
    auto& b = fresh();
    finishMessage(b, wire::CreateStreamBatch(b, seq, b.CreateVector(frames), 0));
    return sendBuilt(true, error);
}

bool RoomClient::stream(int viewId, std::uint32_t seq, const Json& values, std::string* error) {
    // Null counts as an empty list; any other value that is not a list fails here, before anything
    // is packed.
    if (!values.is_null() && !values.is_array()) return failed(error, "values must be a list");
    std::vector<std::uint8_t> frames;
    std::string err;
    const std::vector<Json> list =
        values.is_array() ? values.get<std::vector<Json>>() : std::vector<Json>();
    if (!packFrame(frames, 0, viewId, list, err)) return failed(error, err);
    return streamBatch(seq, frames, error);
}

}  // namespace brawler::net

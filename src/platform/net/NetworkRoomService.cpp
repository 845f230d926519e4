#include "platform/net/NetworkRoomService.h"

#include "platform/core/JsonText.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/net/EmbeddedRoomServer.h"

namespace brawler {

using net::decodeValues;
using net::EmbeddedRoomServer;
using net::kViewBlock;
using net::ServerOptions;

namespace {
// An unchanged frame goes out again after this, so a lost one is put right (a newcomer hears
// every frame at the next tick). Under the half second after which a copy shows that it waits
// for its owner, with room for a tick and the trip.
constexpr double kKeyframeSeconds = 0.4;
// The bytes of frames a batch carries at most, so that it fits one datagram (ENet's is 1,392
// bytes); a frame bigger than that goes alone.
constexpr std::size_t kBatchBytes = 1100;
}  // namespace

NetworkRoomService::NetworkRoomService(World& world, NetworkRoomSettings settings)
    : RoomService(world), settings_(std::move(settings)) {
    setGameVersion("1");
    client_.onConnected = [this] {
        client_.hello(gameVersion(), settings_.nickname ? settings_.nickname() : std::string());
    };
    client_.onMessage = [this](const wire::Message&, std::span<const std::uint8_t> bytes) {
        bytesIn_ += bytes.size();
        // The bytes are copied so that the message outlives this callback; it is decoded later,
        // from the queue.
        inbox_.push_back({{bytes.begin(), bytes.end()}, {}});
    };
    // An entry without bytes marks the end of the connection. It queues behind the messages that
    // came before it, so those are handled first.
    client_.onDisconnected = [this](const std::string& cause) { inbox_.push_back({{}, cause}); };
}

NetworkRoomService::~NetworkRoomService() {
    // Destroying the embedded server joins its thread, so the disconnect is issued while that
    // server still runs.
    client_.disconnect();
    embedded_.reset();
}

void NetworkRoomService::afterInput() {
    if (embedded_)
        for (const std::string& line : embedded_->takeLog())
            world().log().info("room server: " + line);
    client_.poll(0);
    // leftScene goes first: after a scene change it drops all of this member's entries with one
    // removal message, so removeDestroyed does not send one for each object.
    leftScene();
    removeDestroyed();
    // After a scene load request the rest waits for the new scene (the next frame).
    while (!inbox_.empty() && !world().loadPending()) {
        // Taken off the queue before it is handled, because a handler can add to the queue: a
        // listener that calls disconnect pushes another entry.
        Inbound in = std::move(inbox_.front());
        inbox_.pop_front();
        if (in.bytes.empty())
            onClosed(in.cause);
        else
            handle(*wire::GetMessage(in.bytes.data()));
    }
    // Both conditions are tested after the loop, since a message handled there may have ended the
    // room or asked for a scene load.
    if (inRoom_ && !world().loadPending()) writeStreams();
    client_.poll(0);
}

// Networked objects belong to the scene they were made in: when this member's scene changes,
// its own ones went with the old scene here, so they go on every other member too (and from
// the room's cache, so later joiners do not get them either).
void NetworkRoomService::leftScene() {
    Scene* now = &world().scene();
    if (now == lastScene_) return;
    lastScene_ = now;
    if (!inRoom_) return;
    std::erase_if(views_,
                  [&](const auto& v) { return !v.second || v.second->ownerMember == member_; });
    client_.removeObjects(0);
    // The copies of the others' objects went with the old scene too; they are still in the
    // room, so they come back here, in the state their owners streamed last: an owner sends an
    // unchanged frame only as its keyframe, and until then the copy would show the state it was
    // created in (an enemy's full health, its spawn point).
    for (const auto& [id, k] : others_) {
        if (views_.count(id) && views_[id]) continue;
        NetworkView* v = copyTemplate(k.templateName, k.position, k.rotation, k.owner, id);
        if (!v) continue;
        v->group = k.group;
        v->instantiationData = k.data;
        views_[id] = v;
        if (!k.frame.empty()) readFrame(*v, k.frame);
    }
}

// An object this member made and then destroyed here (an enemy that died, say) goes from the
// room too: otherwise its copies would stand frozen on every other member, stay in the room for
// later joiners, and come back to the others with every scene they load.
void NetworkRoomService::removeDestroyed() {
    if (!inRoom_) return;
    for (auto it = views_.begin(); it != views_.end();) {
        // The division gives the creator back from the id: member 3's fifth object has id 3 *
        // kViewBlock + 5, which divides to 3. Another member's dead copy is passed over, as only
        // its creator may take it out of the room.
        if (it->second || it->first / kViewBlock != member_) {
            ++it;
            continue;
        }
        client_.removeObjects(it->first);
        it = views_.erase(it);
    }
}

// The message points into the inbox entry that afterInput holds during this call, so a handler has
// to copy whatever it keeps.
void NetworkRoomService::handle(const wire::Message& m) {
    switch (m.body_type()) {
        case wire::Body_Welcome:
            return onWelcome();
        case wire::Body_JoinRandomFailed: {
            const auto* f = m.body_as_JoinRandomFailed();
            const std::string text = f->message() ? f->message()->str() : "";
            return notify([&](RoomListener& l) { l.onJoinRandomFailed(f->code(), text); });
        }
        case wire::Body_RejoinFailed: {
            // Cleared so that the welcome of a later plain connect is announced to the listeners
            // and does not start another rejoin.
            rejoining_ = false;
            const auto* f = m.body_as_RejoinFailed();
            const std::string text = f->message() ? f->message()->str() : "";
            return notify([&](RoomListener& l) { l.onRejoinFailed(text); });
        }
        case wire::Body_Joined:
            return onJoined(*m.body_as_Joined());
        case wire::Body_PlayerEntered:
            return onPlayerEntered(*m.body_as_PlayerEntered());
        case wire::Body_PlayerLeft:
            return onPlayerLeft(*m.body_as_PlayerLeft());
        case wire::Body_HostChanged:
            return onHostChanged(m.body_as_HostChanged()->host());
        case wire::Body_LeftRoom:
            return onLeftRoom();
        case wire::Body_LoadScene:
            if (const auto* s = m.body_as_LoadScene()->scene()) followScene(s->str());
            return;
        case wire::Body_Create:
            if (const auto* c = m.body_as_Create()->creation()) onCreate(*c);
            return;
        case wire::Body_RemoveObjects: {
            const auto* r = m.body_as_RemoveObjects();
            return onRemove(r->member(), r->view_id());
        }
        case wire::Body_Call:
            return onCall(*m.body_as_Call());
        case wire::Body_StreamBatch:
            return onStreamBatch(*m.body_as_StreamBatch());
        default:
            return;
    }
}

void NetworkRoomService::onWelcome() {
    welcomed_ = true;
    if (rejoining_) {
        client_.rejoin(rejoinRoom_, rejoinMember_, token_);
        return;
    }
    notify([](RoomListener& l) { l.onConnectedToMaster(); });
}

namespace {

// Nicknames and causes are shown on fighters and in the launcher and go to the log: whatever a
// server sends, they arrive as one line of valid UTF-8.
std::string fromServer(const flatbuffers::String* s) {
    return s ? escapeControl({s->c_str(), s->size()}) : std::string();
}

}  // namespace

void NetworkRoomService::onJoined(const wire::Joined& j) {
    inRoom_ = true;
    rejoining_ = false;
    room_ = rejoinRoom_ = j.room() ? j.room()->str() : "";
    member_ = rejoinMember_ = j.member();
    host_ = j.host();
    token_ = net::fromWire(j.token());
    members_.clear();
    if (j.members())
        for (const wire::MemberInfo* m : *j.members())
            members_.push_back({m->number(), fromServer(m->nickname())});
    if (members_.size() > 1) noteChange(member(member_), true);
    if (j.scene() && j.scene()->size() > 0) followScene(j.scene()->str());
    notify([](RoomListener& l) { l.onJoinedRoom(); });
}

void NetworkRoomService::onPlayerEntered(const wire::PlayerEntered& p) {
    if (!p.member()) return;
    RoomMember m{p.member()->number(), fromServer(p.member()->nickname())};
    std::erase_if(members_, [&](const RoomMember& x) { return x.number == m.number; });
    members_.push_back(m);
    written_.clear();  // the newcomer hears every object's state on the next tick
    noteChange(m, true);
    notify([&](RoomListener& l) { l.onPlayerEnteredRoom(m); });
}

void NetworkRoomService::onPlayerLeft(const wire::PlayerLeft& p) {
    const RoomMember m = member(p.member());
    std::erase_if(members_, [&](const RoomMember& x) { return x.number == m.number; });
    const std::string cause = p.cause() ? fromServer(p.cause()) : "left";
    // A later member may get the same number, and with it the same view ids.
    forgetStreams(m.number * kViewBlock, (m.number + 1) * kViewBlock);
    noteChange(m, false);
    notify([&](RoomListener& l) { l.onPlayerLeftRoom(m, cause); });
}

void NetworkRoomService::onHostChanged(int host) {
    host_ = host;
    forgetStreams(0, kViewBlock);  // the scene's views: the new host counts its own frames
    const RoomMember m = member(host);
    notify([&](RoomListener& l) { l.onHostChanged(m); });
}

void NetworkRoomService::onLeftRoom() {
    // The predicate accepts every view, so this member's own creations go as well as the copies,
    // and views_ ends up empty.
    removeLocal([](const NetworkView&) { return true; });
    forgetRoom();
    rejoinRoom_.clear();
    notify([](RoomListener& l) { l.onLeftRoom(); });
}

// The host's room-wide load (or, for a joiner, the room's scene): the server has forgotten every
// networked object, and every member starts the scene over, the one already in it too. Its own
// objects go with the old scene (leftScene tells the room), and the others' copies are not made
// again: their owners make new ones in their new scenes.
void NetworkRoomService::followScene(const std::string& scene) {
    if (!automaticSceneSync()) return;
    others_.clear();
    world().loadScene(scene);
}

void NetworkRoomService::onCreate(const wire::Creation& c) {
    const int id = c.view_id();
    if (!c.template_name() || (views_.count(id) && views_[id])) return;
    const Vec3 pos =
        c.position() ? Vec3(c.position()->x(), c.position()->y(), c.position()->z()) : Vec3(0.0f);
    const Quat rot = c.rotation() ? Quat(c.rotation()->w(), c.rotation()->x(), c.rotation()->y(),
                                         c.rotation()->z())
                                  : identityQuat();
    others_[id] = {c.template_name()->str(), pos, rot, c.owner(), c.group(), decodeValues(c.data()),
                   std::vector<Json>()};
    NetworkView* v = copyTemplate(c.template_name()->str(), pos, rot, c.owner(), id);
    if (!v) return;
    v->group = c.group();
    v->instantiationData = decodeValues(c.data());
    views_[id] = v;
}

// With view id 0 everything of the member goes; with another id only that object does, and member
// is not looked at. The record in others_ has to go too, or leftScene would bring the object back
// after the next scene change.
void NetworkRoomService::onRemove(int member, int viewId) {
    std::erase_if(others_, [&](const auto& k) {
        return viewId != 0 ? k.first == viewId : k.second.owner == member;
    });
    removeLocal([&](const NetworkView& v) {
        return viewId != 0 ? v.viewId == viewId : v.ownerMember == member;
    });
}

void NetworkRoomService::onCall(const wire::Call& c) {
    // A call for a view that is not here is dropped without a message, for example when the object
    // was destroyed here before the call came in.
    NetworkView* v = view(c.view_id());
    if (v && c.method()) deliverCall(*v, c.method()->str(), decodeValues(c.args()));
}

void NetworkRoomService::onStreamBatch(const wire::StreamBatch& b) {
    std::string err;
    if (!net::unpackFrames(b.frames(), frames_, err))
        return world().log().error("state streams of member " + std::to_string(b.sender()) + ": " +
                                   err);
    for (net::StreamFrame& f : frames_) {
        NetworkView* v = view(f.viewId);
        if (!v || isMine(*v)) continue;
        std::uint32_t& last = lastSeq_[f.viewId];
        if (b.seq() <= last) continue;  // late or duplicate: never applied out of order
        last = b.seq();
        readFrame(*v, f.values);
        if (auto k = others_.find(f.viewId); k != others_.end()) k->second.frame = f.values;
    }
}

void NetworkRoomService::readFrame(NetworkView& v, const std::vector<Json>& values) {
    StateStream stream;
    for (const Json& value : values) stream.send(value);
    stream.beginRead();
    v.readStream(stream);
}

// Unlike onLeftRoom, this keeps views_ and rejoinRoom_: the objects stay in the scene, and rejoin
// still has a room to name.
void NetworkRoomService::onClosed(const std::string& cause) {
    welcomed_ = false;
    rejoining_ = false;
    forgetRoom();
    notify([&](RoomListener& l) { l.onDisconnected(cause); });
}

void NetworkRoomService::forgetRoom() {
    others_.clear();
    inRoom_ = false;
    room_.clear();
    member_ = host_ = 0;
    members_.clear();
}

// Ids from 1 to kViewBlock - 1 belong to the scene's own objects, which are not in views_ and are
// searched for in the current scene. For a creation whose object is gone the result is null.
NetworkView* NetworkRoomService::view(int viewId) {
    auto it = views_.find(viewId);
    if (it != views_.end()) return it->second.get();
    if (viewId <= 0 || viewId >= kViewBlock) return nullptr;
    for (NetworkView* v : world().scene().findComponents<NetworkView>())
        if (v->viewId == viewId) return v;
    return nullptr;
}

void NetworkRoomService::removeLocal(const std::function<bool(const NetworkView&)>& which) {
    for (auto it = views_.begin(); it != views_.end();) {
        // Dead entries are erased on every call, whatever the predicate is looking for, since
        // there is no view left to ask about.
        NetworkView* v = it->second.get();
        if (v && !which(*v)) {
            ++it;
            continue;
        }
        if (v) world().scene().remove(v->object());
        it = views_.erase(it);
    }
}

// The range leaves out toView, so clearing member 2's block does not touch member 3's first id. If
// the old numbers stayed, a new sender counting from 1 would be ignored until it had passed them.
void NetworkRoomService::forgetStreams(int fromView, int toView) {
    lastSeq_.erase(lastSeq_.lower_bound(fromView), lastSeq_.lower_bound(toView));
}

RoomMember NetworkRoomService::member(int number) const {
    for (const RoomMember& m : members_)
        if (m.number == number) return m;
    // An unknown number gives a member without a nickname, so listeners can still be told about
    // someone not on the list.
    return {number, ""};
}

bool NetworkRoomService::isMine(const NetworkView& view) const {
    if (inRoom_ && view.ownerMember == 0) return isHost();
    return RoomService::isMine(view);
}

std::string NetworkRoomService::nicknameOf(int number) const {
    if (!inRoom_ || number == 0 || number == member_)
        return settings_.nickname ? settings_.nickname() : std::string();
    return member(number).nickname;
}

// One batch a tick with a frame for each object this member writes, unless the frame says what
// the last one sent said (or its writer marks it a repeat) and that went out less than
// kKeyframeSeconds ago. This is the one keyframe rule: writers send every tick.
void NetworkRoomService::writeStreams() {
    if (world().time() < nextWrite_) return;
    nextWrite_ = world().time() + 1.0 / std::max(0.1, settings_.sendRate);
    std::vector<NetworkView*> writers;
    for (auto& [id, ref] : views_)
        if (NetworkView* v = ref.get(); v && v->ownerMember == member_) writers.push_back(v);
    if (isHost())
        for (NetworkView* v : world().scene().findComponents<NetworkView>())
            if (v->ownerMember == 0 && v->viewId > 0 && v->viewId < kViewBlock)
                writers.push_back(v);
    std::map<int, Written> written;
    std::vector<std::uint8_t> batch;
    int previous = 0;
    for (NetworkView* v : writers) {
        StateStream s;
        v->writeStream(s);
        if (s.values().empty()) continue;
        const auto last = written_.find(v->viewId);
        if (last != written_.end() && (s.repeats() || last->second.values == s.values()) &&
            world().time() < last->second.at + kKeyframeSeconds) {
            written.insert(*last);
            continue;
        }
        const std::size_t before = batch.size();
        std::string err;
        if (!net::packFrame(batch, previous, v->viewId, s.values(), err)) {
            world().log().error("state stream of " + v->object().name() + ": " + err);
            continue;
        }
        if (before > 0 && batch.size() > kBatchBytes) {  // the frame starts the next batch
            std::vector<std::uint8_t> next;
            net::packFrame(next, 0, v->viewId, s.values(), err);
            batch.resize(before);
            sendBatch(batch);
            batch = std::move(next);
        }
        previous = v->viewId;
        written[v->viewId] = {s.values(), world().time()};
    }
    if (!batch.empty()) sendBatch(batch);
    written_ = std::move(written);
}

void NetworkRoomService::sendBatch(const std::vector<std::uint8_t>& frames) {
    std::string err;
    // The number is used up even if sending fails. Readers only need it to grow, so gaps do not
    // matter.
    if (!client_.streamBatch(++streamSeq_, frames, &err) && !err.empty())
        world().log().error("state streams: " + err);
}

void NetworkRoomService::sendCall(NetworkView& view, const std::string& method, RpcTarget target,
                                  const Json& args) {
    // Without a room or a view id nothing is sent: RpcTarget::All then runs only here, and
    // RpcTarget::Others does nothing.
    if (inRoom_ && view.viewId != 0) {
        std::string err;
        const auto t = target == RpcTarget::All ? wire::Target_All : wire::Target_Others;
        if (!client_.call(view.viewId, method, t, args, &err) && !err.empty())
            world().log().error("remote call " + method + ": " + err);
    }
    // Sent first: a call the handler makes in turn reaches the others after this one.
    if (target == RpcTarget::All) deliverCall(view, method, args);
}

bool NetworkRoomService::ensureServer(std::string& host, std::uint16_t& port, std::string& error) {
    if (!settings_.server.empty()) return parseServerAddress(settings_.server, host, port, error);
    host = settings_.embeddedBind == "0.0.0.0" ? "127.0.0.1" : settings_.embeddedBind;
    port = settings_.embeddedPort;
    if (embedded_) {
        port = embedded_->port();
        return true;
    }
    ServerOptions o;
    o.bind = settings_.embeddedBind;
    o.port = settings_.embeddedPort;
    auto server = std::make_unique<EmbeddedRoomServer>(o);
    std::string err;
    if (server->start(err)) {
        embedded_ = std::move(server);
        port = embedded_->port();
    } else if (settings_.embeddedPort == 0) {
        error = "room server: " + err;  // no port to look for another game's server on
        return false;
    } else {
        // Most likely another game on this machine hosts one there already: join it.
        world().log().info("room server: " + err + "; trying the one at that port");
    }
    return true;
}

void NetworkRoomService::connect() {
    if (client_.connected() || client_.connecting()) return;
    std::string host, error;
    std::uint16_t port = 0;
    client_.setIdleTimeout(settings_.idleSeconds);
    // An immediate failure goes through the inbox as well, so listeners hear onDisconnected from
    // afterInput and not in the middle of this call.
    if (!ensureServer(host, port, error) || !client_.connect(host, port, error))
        inbox_.push_back({{}, error});
}

void NetworkRoomService::disconnect() {
    // Read before the client is told to disconnect, so that a call without a connection reports
    // nothing. welcomed_ and inRoom_ keep their values until afterInput handles the queued entry.
    const bool was = client_.connected() || client_.connecting();
    client_.disconnect();
    rejoinRoom_.clear();
    if (was) inbox_.push_back({{}, "disconnected by the game"});
}

bool NetworkRoomService::rejoin() {
    if (inRoom_ || rejoinRoom_.empty()) return false;
    rejoining_ = true;
    if (welcomed_)
        client_.rejoin(rejoinRoom_, rejoinMember_, token_);
    else
        connect();
    return true;
}

void NetworkRoomService::joinRandomRoom() {
    if (!welcomed_) return world().log().error("room: joining a room needs a connection");
    client_.joinRandom();
}

void NetworkRoomService::createRoom(const RoomOptions& options) {
    if (!welcomed_) return world().log().error("room: creating a room needs a connection");
    client_.createRoom(options.maxPlayers, options.visible, options.open);
}

void NetworkRoomService::leaveRoom() {
    if (inRoom_) client_.leave();
}

void NetworkRoomService::loadRoomScene(const std::string& scene) {
    world().loadScene(scene);
    if (inRoom_ && isHost()) {
        others_.clear();  // the room forgets them all; every member makes its own again
        client_.loadScene(scene);
    }
}

SceneObject* NetworkRoomService::instantiate(const std::string& templateName, Vec3 position,
                                             Quat rotation, int group, const Json& data) {
    if (!inRoom_) return RoomService::instantiate(templateName, position, rotation, group, data);
    // Runs from 1 to kViewBlock - 1 and then starts at 1 again: at kViewBlock - 1 the remainder is
    // 0, and adding 1 gives 1. The id below therefore stays inside this member's block.
    nextView_ = nextView_ % (kViewBlock - 1) + 1;
    const int id = member_ * kViewBlock + nextView_;
    NetworkView* v = copyTemplate(templateName, position, rotation, member_, id);
    if (!v) return nullptr;
    v->group = group;
    v->instantiationData = data;
    views_[id] = v;
    std::string err;
    if (!client_.create({id, templateName, position, rotation, group, data}, &err) && !err.empty())
        world().log().error("networked creation of " + templateName + ": " + err);
    return &v->object();
}

void NetworkRoomService::destroyPlayerObjects(int member) {
    if (!inRoom_) return RoomService::destroyPlayerObjects(member);
    if (member != member_)
        return world().log().error("room: only this member's own objects can be removed");
    // The entries leave views_ together with the objects, so removeDestroyed finds nothing to
    // report next frame and the one removal below covers them all.
    removeLocal([&](const NetworkView& v) { return v.ownerMember == member; });
    client_.removeObjects(0);
}

}  // namespace brawler

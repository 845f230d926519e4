#pragma once
// The online room as the game sees it: connected?, is this object's network view owned here?,
// the owning member's nickname, remote calls and state streams. The default service is the
// offline one: not connected, every object owned here, a call to all runs at once on this
// copy and a call to others goes nowhere. The networked service replaces it in online play;
// tests replace it with a recording double.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Service.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/RoomListener.h"
#include "platform/net/StreamObserver.h"

namespace brawler {

class World;
class NetworkView;
class SceneObject;

enum class RpcTarget { All, Others };

// The last time the room's members changed, as this member heard it: who came (this member
// itself, when it joined a room with others in it) or went, and when on the game clock.
struct RoomChange {
    RoomMember member;
    bool entered = false;
    double at = -1.0;  // below 0: no change heard yet
};

struct RoomOptions {
    int maxPlayers = 0;  // 0: the server's limit
    bool visible = true;
    bool open = true;
};

class RoomService : public Service {
  public:
    explicit RoomService(World& world) : world_(world) {}

    virtual bool isConnected() const { return false; }
    // A connection has been asked for and is on its way.
    virtual bool isConnecting() const { return false; }
    virtual bool isHost() const { return true; }
    virtual int localMember() const { return 1; }
    virtual bool isMine(const NetworkView& view) const;
    virtual std::string nicknameOf(int member) const;
    // Sends a call through view; the sender's own copy runs a call to all at once.
    virtual void sendCall(NetworkView& view, const std::string& method, RpcTarget target,
                          const Json& args);

    // Connection and rooms. Offline there is nothing to connect to: these do nothing and no
    // room event ever comes.
    virtual void connect() {}
    virtual void disconnect() {}
    virtual void setGameVersion(const std::string& version) { gameVersion_ = version; }
    const std::string& gameVersion() const { return gameVersion_; }
    virtual bool inRoom() const { return false; }
    virtual void joinRandomRoom() {}
    // The server names the room.
    virtual void createRoom(const RoomOptions&) {}
    // Leaves as inactive: the others hear player-left, this member left-room.
    virtual void leaveRoom() {}
    virtual int playerCount() const { return 0; }
    virtual std::string roomName() const { return {}; }
    virtual std::vector<RoomMember> members() const { return {}; }
    const RoomChange& lastChange() const { return lastChange_; }
    // With it on, a joiner loads the host's current scene and every member follows the
    // host's room-wide loads.
    void setAutomaticSceneSync(bool on) { autoSync_ = on; }
    bool automaticSceneSync() const { return autoSync_; }
    // The caller loads scene; when it is host of a room, every member loads it too.
    virtual void loadRoomScene(const std::string& scene);
    // A copy of the template with a network view owned here, at once; in a room every other
    // member gets a copy with the same view. Null (with an error line) when there is no such
    // template.
    virtual SceneObject* instantiate(const std::string& templateName, Vec3 position, Quat rotation,
                                     int group = 0, const Json& data = Json());
    // Makes a template known under its object name for networked creation (a scene's own
    // templates, whose file names may differ); other names are looked up as template files.
    void registerTemplate(SceneObject& original) { registered_[original.name()] = &original; }
    // Removes the networked objects of member (only this member's own may be removed) here
    // and, in a room, on every member.
    virtual void destroyPlayerObjects(int member);

    // Room events reach the active, enabled components that implement RoomListener, then the
    // listeners added here (which must outlive the service or be removed).
    void addListener(RoomListener* l) { listeners_.push_back(l); }
    void removeListener(RoomListener* l) { std::erase(listeners_, l); }

    // Runs a call that arrived for view: the first component of its object with an operation of
    // that name takes it (its one argument is args[0]). False when nothing could take it.
    bool deliverCall(NetworkView& view, const std::string& method, const Json& args);
    World& world() const { return world_; }

  protected:
    void noteChange(const RoomMember& member, bool entered);
    void notify(const std::function<void(RoomListener&)>& event);
    // The local copy of a template, with a network view (added when the template has none)
    // that carries its owner and id before the copy's components are created, so their
    // onCreate already knows whose the object is.
    NetworkView* copyTemplate(const std::string& templateName, Vec3 position, Quat rotation,
                              int owner, int viewId = 0);

  private:
    World& world_;
    std::string gameVersion_;
    bool autoSync_ = false;
    std::vector<RoomListener*> listeners_;
    std::map<std::string, Ref<SceneObject>> registered_;
    RoomChange lastChange_;
};

}  // namespace brawler

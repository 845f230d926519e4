#pragma once
// The recording room double, plus the room operations the launcher and the arena manager use,
// each written to one list in the order they were asked for; and a scene source that hands
// out empty scenes by name, so scene loads can be seen taking effect.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "support/RecordingRoom.h"

namespace brawler::test {

class OnlineRoom : public RecordingRoom {
  public:
    using RecordingRoom::RecordingRoom;
    bool host = true;
    int players = 1;
    std::vector<std::string> ops;
    RoomOptions created;

    bool isHost() const override { return host; }
    int localMember() const override { return 1; }
    int playerCount() const override { return players; }
    void connect() override { ops.push_back("connect"); }
    void setGameVersion(const std::string& v) override {
        ops.push_back("version " + v);
        RoomService::setGameVersion(v);
    }
    void joinRandomRoom() override { ops.push_back("joinRandom"); }
    void createRoom(const RoomOptions& o) override {
        ops.push_back("createRoom");
        created = o;
    }
    void leaveRoom() override { ops.push_back("leaveRoom"); }
    void disconnect() override { ops.push_back("disconnect"); }
    void loadRoomScene(const std::string& scene) override {
        ops.push_back("load " + scene + (automaticSceneSync() ? " (synced)" : ""));
        RoomService::loadRoomScene(scene);
    }
    void destroyPlayerObjects(int member) override {
        ops.push_back("destroyPlayerObjects " + std::to_string(member));
        RoomService::destroyPlayerObjects(member);
    }
};

class EmptyScenes : public SceneSource {
  public:
    std::unique_ptr<Scene> build(World& world, const std::string& name, std::string&) override {
        return std::make_unique<Scene>(world, name);
    }
};

}  // namespace brawler::test

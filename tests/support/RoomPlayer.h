/*
 * Puts a network room service into a test world and turns its callbacks into strings a test can
 * search. RoomPlayer wires the parts up: the world gets the blank scene source and the service,
 * and the service gets RoomEvents as its listener. Callbacks append to one list, so their order
 * can be checked as well as their presence.
 */
#pragma once
// A game's room service in a test world, pointed at one server, with every room event it hears
// written down. The scenes it is asked to load are empty.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/AssetStore.h"
#include "platform/net/NetworkRoomService.h"
#include "support/TestWorld.h"

namespace brawler::test {

// Every scene name builds an empty scene.
class BlankScenes : public SceneSource {
  public:
    std::unique_ptr<Scene> build(World& w, const std::string& name, std::string&) override {
        return std::make_unique<Scene>(w, name);
    }
};

// Each entry is the event's name, followed where there is more to tell by colon-separated details:
// member 2 called Rina entering gives "entered:2:Rina", and a change of host to member 1 gives
// "host:1".
struct RoomEvents : RoomListener {
    std::vector<std::string> seen;
    void onConnectedToMaster() override { seen.push_back("connected"); }
    void onJoinRandomFailed(int, const std::string&) override { seen.push_back("randomFailed"); }
    void onJoinedRoom() override { seen.push_back("joined"); }
    void onDisconnected(const std::string& c) override { seen.push_back("disconnected:" + c); }
    void onPlayerEnteredRoom(const RoomMember& m) override {
        seen.push_back("entered:" + std::to_string(m.number) + ":" + m.nickname);
    }
    void onPlayerLeftRoom(const RoomMember& m, const std::string& cause) override {
        seen.push_back("left:" + std::to_string(m.number) + ":" + cause);
    }
    void onLeftRoom() override { seen.push_back("leftRoom"); }
    void onHostChanged(const RoomMember& m) override {
        seen.push_back("host:" + std::to_string(m.number));
    }
    // Matches the whole entry, details included: "left:2" does not find "left:2:timeout".
    bool has(const std::string& e) const {
        return std::find(seen.begin(), seen.end(), e) != seen.end();
    }
};

struct RoomPlayer {
    TestWorld tw;
    BlankScenes scenes;
    RoomEvents events;
    NetworkRoomService* room = nullptr;
    RoomPlayer(std::uint16_t port, const std::string& nick) {
        tw.world.setSceneSource(&scenes);
        tw.world.service<AssetStore>().setRoot(BRAWLER_ASSETS_DIR);
        NetworkRoomSettings s;
        s.server = "127.0.0.1:" + std::to_string(port);
        s.nickname = [nick] { return nick; };
        // The world takes ownership of the service; room only points to it and is valid as long as
        // the world keeps it.
        room = &tw.world.replaceService<RoomService>(
            std::make_unique<NetworkRoomService>(tw.world, s));
        room->addListener(&events);
    }
    // Members are destroyed in reverse order, so events goes before the world that holds the
    // service. Unhooking it first keeps the service from calling a dead listener.
    ~RoomPlayer() { room->removeListener(&events); }
    RoomPlayer(const RoomPlayer&) = delete;
    RoomPlayer& operator=(const RoomPlayer&) = delete;
};

}  // namespace brawler::test

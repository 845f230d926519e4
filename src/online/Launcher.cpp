/*
 * Runs the way into a room as a chain of room service callbacks. Connect joins a random room at
 * once if already connected, otherwise it opens the connection and onConnectedToMaster does the
 * join; a failed join creates a room, and onJoinedRoom loads the arena for its first member.
 * isConnecting, set by Connect and cleared by onDisconnected, marks that a join is wanted.
 */
#include "online/Launcher.h"

#include <algorithm>

#include "common/Names.h"
#include "online/LoadingIndicator.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/net/RoomService.h"
#include "platform/os/Translator.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

RoomService& Launcher::room() const {
    return world().service<RoomService>();
}

void Launcher::onCreate() {
    if (!loaderAnime) log().error("<Color=Red><b>Missing</b></Color> loaderAnime Reference.");
    // Set before Connect can join a room: onJoinedRoom loads nothing for later members, so they
    // depend on this sync to reach the arena.
    room().setAutomaticSceneSync(true);
}

void Launcher::Connect() {
    // Cleared first because feedback appends; without this the lines of an earlier attempt would
    // stay above the new ones.
    if (feedbackText) feedbackText->text.clear();
    isConnecting = true;
    if (controlPanel) controlPanel->setActive(false);
    if (auto* l = loaderAnime.get()) l->StartAnime();
    if (room().isConnected()) {
        feedback(shownText("Joining Room..."));
        room().joinRandomRoom();
    } else {
        feedback(shownText("Connecting..."));
        room().connect();
        room().setGameVersion(gameVersion);
    }
}

void Launcher::onLateUpdate() {
    SceneObject* panel = feedbackPanel.get();
    if (!panel) return;
    // The panel follows the text itself, so code that writes or clears the label need not touch
    // the panel.
    const bool any = feedbackText && !feedbackText->text.empty();
    if (panel->activeSelf() != any) panel->setActive(any);
}

void Launcher::LogFeedback(const std::string& message) {
    if (feedbackText) feedbackText->appendComposed(message);
}

void Launcher::feedback(const char* format, std::vector<std::string> values) {
    if (feedbackText) feedbackText->appendComposed(format, std::move(values));
}

void Launcher::Menu() {
    world().loadScene(names::kSceneMenu);
}

void Launcher::onConnectedToMaster() {
    // A connection reported while no join is wanted must not pull the player into a room.
    if (!isConnecting) return;
    feedback(shownText("Connected to the server, now trying to join a random room..."));
    log().info("Launcher: connected to the master server, joining a random room");
    room().joinRandomRoom();
}

void Launcher::onJoinRandomFailed(int, const std::string&) {
    feedback(shownText("<Color=Red>Failed to join a random room</Color>, creating a new room..."));
    log().info("Launcher: no open room with space, creating one");
    RoomOptions options;
    // The limit is a registered field, so it is clamped here: 300 becomes 255 and -1 becomes 0.
    options.maxPlayers = std::clamp(maxPlayersPerRoom, 0, 255);
    options.visible = true;
    options.open = true;
    room().createRoom(options);
}

void Launcher::onDisconnected(const std::string& cause) {
    feedback(shownText("<Color=Red>Disconnected: </Color>%s"), {cause});
    log().error("Launcher: disconnected: " + cause);
    if (auto* l = loaderAnime.get()) l->StopAnime();
    isConnecting = false;
    // Brings back the panel Connect hid, so the player can try again.
    if (controlPanel) controlPanel->setActive(true);
}

void Launcher::onJoinedRoom() {
    const int count = room().playerCount();
    feedback(shownText("<Color=Green>Joined the room</Color> with %s Player(s)"),
             {std::to_string(count)});
    log().info("Launcher: joined room " + room().roomName() + " with " + std::to_string(count) +
               " Player(s)");
    // The count includes this member, so 1 means the room was empty before.
    if (count != 1) return;
    log().info("Launcher: first in the room, loading the arena");
    room().loadRoomScene(names::kSceneOnline);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Launcher) {
    t.field("controlPanel", &Launcher::controlPanel);
    t.field("feedbackText", &Launcher::feedbackText);
    t.field("maxPlayersPerRoom", &Launcher::maxPlayersPerRoom);
    t.field("loaderAnime", &Launcher::loaderAnime);
    t.field("isConnecting", &Launcher::isConnecting);
    t.field("gameVersion", &Launcher::gameVersion);
    t.field("feedbackPanel", &Launcher::feedbackPanel);
    t.op("Connect", &Launcher::Connect);
    t.op("LogFeedback", &Launcher::LogFeedback);
    t.op("Menu", &Launcher::Menu);
}

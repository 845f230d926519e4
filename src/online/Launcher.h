#pragma once
// The door to the online arena: the play button connects to the room service, joins any open
// room or creates one, and takes a new room's first member into "mabar"; later members follow
// the host there by the service's scene synchronisation. Progress goes into the feedback label;
// the panel behind it (`feedbackPanel`) shows only while there is progress to read.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/net/RoomListener.h"

namespace brawler {

class LoadingIndicator;
class RoomService;
class TextLabel;

class Launcher : public Component, public RoomListener {
  public:
    Ref<SceneObject> controlPanel;
    Ref<TextLabel> feedbackText;
    int maxPlayersPerRoom = 4;  // a byte: kept within 0..255
    Ref<LoadingIndicator> loaderAnime;
    bool isConnecting = false;
    std::string gameVersion = "1";
    Ref<SceneObject> feedbackPanel;

    void onCreate() override;
    void onLateUpdate() override;
    void Connect();
    void LogFeedback(const std::string& message);
    void Menu();

    void onConnectedToMaster() override;
    void onJoinRandomFailed(int code, const std::string& message) override;
    void onDisconnected(const std::string& cause) override;
    void onJoinedRoom() override;

  private:
    RoomService& room() const;
    // A line of the game's own under the feedback label, drawn in the player's language.
    void feedback(const char* format, std::vector<std::string> values = {});
};

}  // namespace brawler

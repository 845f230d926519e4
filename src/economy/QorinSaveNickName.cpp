/*
 * Stores the typed nickname in the profile, then shows a notice on the interface canvas.
 */
#include "economy/QorinSaveNickName.h"

#include "common/ProfileKeys.h"
#include "common/Qorin_CanvasNotif.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/InputField.h"

namespace brawler {

void QorinSaveNickName::Save() {
    // Exactly as typed: no trimming, no length limit, an empty name included.
    const std::string text = nicknameInput ? nicknameInput->text : std::string();
    ProfileStore& store = world().service<ProfileService>().store();
    // With no input field the text is empty, and that replaces any earlier nickname.
    store.setString(profile::kNickname, text);
    store.save();
    // The notifier runs its own routine; without one, the name is already saved and only the
    // notice is left out.
    if (Qorin_CanvasNotif* notif = Qorin_CanvasNotif::instance.get())
        notif->start(notif->MunculNotifKostum(kSavedNotice));
    log().info("Nickname saved: " + text);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(QorinSaveNickName) {
    t.field("nicknameInput", &QorinSaveNickName::nicknameInput);
    t.op("Save", &QorinSaveNickName::Save);
}

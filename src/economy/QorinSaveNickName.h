#pragma once
// Stores the nickname the player typed and confirms it with notification 7.
#include "platform/core/Component.h"

namespace brawler {

class InputField;

class QorinSaveNickName : public Component {
  public:
    static constexpr int kSavedNotice = 7;
    Ref<InputField> nicknameInput;

    void Save();
};

}  // namespace brawler

#pragma once
// The world's profile store: commits what was written at the end of every frame.
#include "platform/core/Service.h"
#include "platform/prefs/ProfileStore.h"

namespace brawler {

class ProfileService : public Service {
  public:
    ProfileStore& store() { return store_; }
    int order() const override { return 1000; }
    void endFrame() override { store_.commitFrame(); }

  private:
    ProfileStore store_;
};

}  // namespace brawler

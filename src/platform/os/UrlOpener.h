#pragma once
// Opens web addresses outside the game with SDL's URL opener (the system browser): no shell, no
// command line is built from the text. Only https:// addresses are opened; anything else is
// refused with one log line. Headless (the default until a window switches it on) the request is
// traced as "url" and nothing opens.
#include <string>

#include "platform/core/Service.h"

namespace brawler {

class World;

class UrlOpener : public Service {
  public:
    static constexpr const char* kDefaultProfilePage = "https://www.tiktok.com/@qoringamedev";

    explicit UrlOpener(World& world) : world_(world) {}

    // The makers' profile page (a setting).
    std::string profilePage = kDefaultProfilePage;
    // True in the windowed game: addresses really open.
    bool live = false;

    // True when the address was handed on (traced headless, opened live).
    bool open(const std::string& url);
    static bool acceptable(const std::string& url);
    int opened() const { return opened_; }

  private:
    World& world_;
    int opened_ = 0;
};

}  // namespace brawler

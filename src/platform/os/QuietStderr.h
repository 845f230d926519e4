#pragma once
// Holds back what libraries write straight to stderr while it lives (ALSA's complaints when
// there is no sound card, before SDL gives up and the game says it plays silently). The
// game's own messages say what matters. Does nothing where the system has no such redirect.
namespace brawler {

class QuietStderr {
  public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace brawler

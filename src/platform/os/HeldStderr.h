#pragma once
// Holds back what libraries write straight to stderr while the window opens, to be decided on
// once it is clear whether there was a display at all: with none, libwayland's "XDG_RUNTIME_DIR
// is invalid" is noise (the game says in its own line that it runs offscreen); with one, what was
// written may matter and is passed on. Does nothing where the system has no such redirect.
#include <cstdio>

namespace brawler {

class HeldStderr {
  public:
    HeldStderr();
    ~HeldStderr();  // passes on what is still held
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    // Writes what was held to the real stderr, which is used again from here.
    void release();
    // Forgets what was held; the real stderr is used again from here.
    void drop();

  private:
    void restore(bool passOn);
    std::FILE* held_ = nullptr;
    int saved_ = -1;
};

}  // namespace brawler

/*
 * Swaps descriptor 2 for a temporary file on construction and keeps a duplicate of the real one;
 * the first release, drop or destruction puts it back.
 */
#include "platform/os/HeldStderr.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define BRAWLER_HAVE_DUP 1
#endif

namespace brawler {

HeldStderr::HeldStderr() {
#ifdef BRAWLER_HAVE_DUP
    std::fflush(stderr);
    held_ = std::tmpfile();
    if (!held_) return;
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ < 0 || ::dup2(::fileno(held_), STDERR_FILENO) < 0) {
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
        std::fclose(held_);
        held_ = nullptr;
    }
#endif
}

HeldStderr::~HeldStderr() {
    release();
}

void HeldStderr::release() {
    restore(true);
}

void HeldStderr::drop() {
    restore(false);
}

void HeldStderr::restore(bool passOn) {
#ifdef BRAWLER_HAVE_DUP
    // Negative when nothing is held, so the destructor does nothing after release or drop.
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    if (passOn) {
        // The duplicated descriptor shares its offset with held_, so reading would otherwise start
        // at the end.
        std::rewind(held_);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, held_)) > 0;)
            std::fwrite(buf, 1, n, stderr);
        std::fflush(stderr);
    }
    std::fclose(held_);
    held_ = nullptr;
#else
    (void)passOn;
#endif
}

}  // namespace brawler

/*
 * Points the stderr descriptor at /dev/null on construction and puts it back on destruction from
 * the duplicate in saved_.
 */
#include "platform/os/QuietStderr.h"

#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define BRAWLER_HAVE_DUP 1
#endif

namespace brawler {

QuietStderr::QuietStderr() {
#ifdef BRAWLER_HAVE_DUP
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0) ::dup2(null, STDERR_FILENO);
    ::close(null);
#endif
}

QuietStderr::~QuietStderr() {
#ifdef BRAWLER_HAVE_DUP
    // saved_ is still -1 if nothing was redirected, so there is nothing to restore.
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
#endif
}

}  // namespace brawler

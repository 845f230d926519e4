#include "app/QuitSignal.h"

#include <csignal>

namespace brawler {

namespace {

volatile std::sig_atomic_t gReceived = 0;

extern "C" void onQuitSignal(int sig) {
    gReceived = sig;
    std::signal(sig, SIG_DFL);  // a second one is not waited for
}

}  // namespace

void QuitSignal::install() {
    std::signal(SIGINT, onQuitSignal);
    std::signal(SIGTERM, onQuitSignal);
}

int QuitSignal::received() {
    return gReceived;
}

void QuitSignal::reset() {
    gReceived = 0;
    install();
}

}  // namespace brawler

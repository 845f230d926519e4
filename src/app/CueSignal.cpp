/*
 * Two handlers count signals, and the frame code reads or takes the counts.
 */
#include "app/CueSignal.h"

#include <csignal>

namespace brawler {

namespace {

// Handlers may interrupt at any point, so they touch nothing but these volatile sig_atomic_t
// counters.
volatile std::sig_atomic_t gCues = 0;
volatile std::sig_atomic_t gDumps = 0;

extern "C" void onCueSignal(int sig) {
    if (sig == SIGUSR2)
        gCues = gCues + 1;
    else
        gDumps = gDumps + 1;
}

}  // namespace

void CueSignal::install() {
    std::signal(SIGUSR1, onCueSignal);
    std::signal(SIGUSR2, onCueSignal);
}

int CueSignal::cues() {
    return gCues;
}

int CueSignal::takeDumps() {
    const int n = gDumps;
    gDumps = gDumps - n;  // one that arrives meanwhile stays for the next frame
    return n;
}

void CueSignal::reset() {
    gCues = 0;
    gDumps = 0;
}

}  // namespace brawler

#pragma once
// A headless run can be driven from outside while it plays, for the tools and tests that wait
// on what the game does rather than on the clock: SIGUSR1 asks for a dump of the whole scene at
// the end of the next frame, SIGUSR2 gives the next cue (script actions with a "cue" wait for
// theirs).
namespace brawler {

class CueSignal {
  public:
    // Installs the handlers for the life of the process (idempotent).
    static void install();
    // Cues received so far.
    static int cues();
    // Dumps asked for and not yet taken; taking them sets the count back to 0.
    static int takeDumps();
    // Forgets what was received (tests run several sessions in one process).
    static void reset();
};

}  // namespace brawler

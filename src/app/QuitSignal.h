#pragma once
// Ctrl-C (SIGINT) and SIGTERM end a run the way closing the window does: the frame loop stops
// at the end of the current frame, the end-of-run dumps are written, the profile is saved and
// the trace flushed. A second signal while that happens ends the process at once.
namespace brawler {

class QuitSignal {
  public:
    // Installs the handlers for the life of the process (idempotent).
    static void install();
    // The signal that asked to quit, 0 when none did.
    static int received();
    // Forgets a received signal (tests run several sessions in one process).
    static void reset();
};

}  // namespace brawler

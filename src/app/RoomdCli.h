#pragma once

namespace brawler {

// The brawler-roomd command line: runs the room server until SIGINT or SIGTERM; returns the
// process exit code.
int runRoomdCli(int argc, char** argv);

}  // namespace brawler

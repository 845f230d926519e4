#pragma once

namespace brawler {

// The brawler command line; returns the process exit code.
int runCli(int argc, char** argv);

}  // namespace brawler

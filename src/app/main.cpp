/*
 * Passes the command line unchanged to runCli and returns its result as the process's exit code.
 */
#include "app/Cli.h"

int main(int argc, char** argv) {
    return brawler::runCli(argc, argv);
}

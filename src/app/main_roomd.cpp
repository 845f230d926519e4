/*
 * Passes the command line unchanged to runRoomdCli and returns its result as the process's exit
 * code.
 */
#include "app/RoomdCli.h"

int main(int argc, char** argv) {
    return brawler::runRoomdCli(argc, argv);
}

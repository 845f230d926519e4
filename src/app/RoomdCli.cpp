#include "app/RoomdCli.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "app/CliText.h"
#include "platform/core/JsonText.h"
#include "platform/net/RoomServer.h"

namespace brawler {

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void onStopSignal(int) {
    stopRequested.store(true);
}

void printLine(const std::string& line) {
    const std::time_t t = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::gmtime(&t));
    std::printf("%s brawler-roomd: %s\n", stamp, line.c_str());
    std::fflush(stdout);
}

// A whole-number option from lo to hi; the help names its range and default.
template <class T>
void addCount(CLI::App& app, const std::string& name, T& value, long long lo, long long hi,
              const std::string& what) {
    app.add_option(name, value,
                   what + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ", default " +
                       std::to_string(value) + ")")
        ->check(cli::wholeRange(lo, hi))
        ->option_text("N");
}

// A duration, written in seconds as people write them: "5 s", not "5.000000".
void addSeconds(CLI::App& app, const std::string& name, double& value, double lo, double hi,
                const std::string& what) {
    app.add_option(name, value,
                   what + " (" + cli::number(lo) + " s to " + cli::number(hi) + " s, default " +
                       cli::number(value) + " s)")
        ->check(cli::secondsRange(lo, hi))
        ->option_text("SECONDS");
}

void addOptions(CLI::App& app, net::ServerOptions& o) {
    app.add_option("--bind", o.bind,
                   "Address to listen on (default " + o.bind + "; 0.0.0.0: every interface)")
        ->option_text("ADDRESS");
    addCount(app, "--port", o.port, 0, 65535, "UDP port; 0: any free one");
    addCount(app, "--max-rooms", o.maxRooms, 1, 4095, "Rooms the server holds at most");
    addCount(app, "--max-members", o.maxMembers, 1, 255, "Members a room holds at most");
    addCount(app, "--rate-messages", o.rateMessages, 1, 1000000,
             "Messages a member may send a second");
    addCount(app, "--rate-bytes", o.rateBytes, 1024, 1 << 30, "Bytes a member may send a second");
    addSeconds(app, "--idle-timeout", o.idleSeconds, 0.5, 600.0,
               "Silence before a peer is dropped");
    addSeconds(app, "--handshake-timeout", o.handshakeSeconds, 0.5, 600.0,
               "Time a new peer has to say hello");
    addCount(app, "--handshakes-per-address", o.handshakesPerAddress, 1, 4095,
             "Connections from one address that may wait for their hello at once");
    addSeconds(app, "--rejoin-window", o.rejoinSeconds, 0.0, 3600.0,
               "How long a dropped member's seat is held for its rejoin; 0: never");
    addCount(app, "--max-queued", o.maxQueued, 16, 1 << 20,
             "Messages that may wait for one member before it is dropped as too slow");
    app.add_flag("--busy-poll", o.busyPoll,
                 "Never sleep between passes (a core of its own, lowest latency)");
}

}  // namespace

int runRoomdCli(int argc, char** argv) {
    CLI::App app{"brawler-roomd: the room server of the brawler's online arena (UDP)",
                 "brawler-roomd"};
    cli::useHouseStyle(app);
    net::ServerOptions options;
    addOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return cli::refuseArguments("brawler-roomd", e);
    }
    net::RoomServer server(options, printLine);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "brawler-roomd: %s\n", escapeControl(error).c_str());
        return 1;
    }
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    printLine("listening on " + options.bind + ":" + std::to_string(server.port()) + ", up to " +
              std::to_string(options.maxRooms) + " rooms of " + std::to_string(options.maxMembers));
    server.run(stopRequested);
    return 0;
}

}  // namespace brawler

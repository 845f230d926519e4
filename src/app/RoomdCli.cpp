#include "app/RoomdCli.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>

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

void addOptions(CLI::App& app, net::ServerOptions& o) {
    app.add_option("--bind", o.bind, "Address to listen on (0.0.0.0: every interface)")
        ->capture_default_str();
    app.add_option("--port", o.port, "UDP port (0: any free one)")->capture_default_str();
    app.add_option("--max-rooms", o.maxRooms, "Rooms the server holds at most")
        ->check(CLI::Range(1, 4095))
        ->capture_default_str();
    app.add_option("--max-members", o.maxMembers, "Members a room holds at most")
        ->check(CLI::Range(1, 255))
        ->capture_default_str();
    app.add_option("--rate-messages", o.rateMessages, "Messages a member may send a second")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--rate-bytes", o.rateBytes, "Bytes a member may send a second")
        ->check(CLI::Range(1024, 1 << 30))
        ->capture_default_str();
    app.add_option("--idle-timeout", o.idleSeconds, "Seconds of silence before a peer is dropped")
        ->check(CLI::Range(0.5, 600.0))
        ->capture_default_str();
    app.add_option("--handshake-timeout", o.handshakeSeconds, "Seconds a new peer has to say hello")
        ->check(CLI::Range(0.5, 600.0))
        ->capture_default_str();
    app.add_option("--handshakes-per-address", o.handshakesPerAddress,
                   "Connections from one address that may wait for their hello at once")
        ->check(CLI::Range(1, 4095))
        ->capture_default_str();
    app.add_option("--rejoin-window", o.rejoinSeconds,
                   "Seconds a dropped member's seat is held for its rejoin (0: never)")
        ->check(CLI::Range(0.0, 3600.0))
        ->capture_default_str();
    app.add_option("--max-queued", o.maxQueued,
                   "Messages that may wait for one member before it is dropped as too slow")
        ->check(CLI::Range(16, 1 << 20))
        ->capture_default_str();
    app.add_flag("--busy-poll", o.busyPoll,
                 "Never sleep between passes (a core of its own, lowest latency)");
}

}  // namespace

int runRoomdCli(int argc, char** argv) {
    CLI::App app{"brawler-roomd: the room server of the brawler's online arena (UDP)"};
    net::ServerOptions options;
    addOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    net::RoomServer server(options, printLine);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "brawler-roomd: %s\n", error.c_str());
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

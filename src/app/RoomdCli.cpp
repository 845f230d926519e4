/*
 * Runs the room server as a command-line program: options are read into plain structs, the fleet
 * settings that need no socket are checked, the server starts listening, and only then do the room
 * directory and the metrics start, because both need what is known after listening, such as the
 * real port. A single loop in serve then alternates server passes with directory heartbeats and
 * metrics reports. Signal handlers share two atomics with that loop and do no work themselves.
 * Each setup step returns false with an error text, which ends the run with exit code 1 before the
 * loop begins.
 */
#include "app/RoomdCli.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include "app/CliText.h"
#include "platform/core/JsonText.h"
#include "platform/fleet/MetricsServer.h"
#include "platform/fleet/RedisDirectory.h"
#include "platform/net/RoomServer.h"
#include "platform/net/ServerAddress.h"

namespace brawler {

namespace {

// Written by the signal handler and read by the serve loop. A handler may touch little more than
// lock-free atomics, so printing, draining and shutting down are left to the loop's next pass.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignals{0};

// The first SIGTERM or SIGINT drains when --drain-seconds says so; the next one stops.
extern "C" void onStopSignal(int) {
    // Counted before the flag is raised, so a loop that sees stopRequested also sees a count of at
    // least 1. SIGINT and SIGTERM share the count: one of each makes 2, which cuts a drain short.
    stopSignals.fetch_add(1);
    stopRequested.store(true);
}

// What the fleet's options add to the server's own.
struct FleetOptions {
    // Empty means not given: no directory and no metrics, the bind address for advertise, and the
    // environment variable for the secret.
    std::string directory, advertise, secretFile, metrics;
    double ttlSeconds = 5.0, ticketSeconds = 10.0, drainSeconds = 0.0;
};

// Steady time does not jump when the system clock is set, so heartbeats and the drain deadline
// keep their spacing. Its starting point is arbitrary: compare these values with each other, never
// with a date.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Also handed to the server as its log function. The stamp is UTC and takes 19 characters, well
// within the buffer. The flush matters when stdout is a pipe or a file, where lines would
// otherwise sit in the buffer until it fills.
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
    // The default shown in the help is whatever value holds at this moment, so the struct must
    // carry its defaults before the options are added. The parser keeps a reference to value and
    // writes through it during parse, so the variable must also outlive the parser's use.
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
    // The default texts come from the ServerOptions passed in; changing a default there changes
    // the help as well, with nothing to edit here.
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

void addFleetOptions(CLI::App& app, FleetOptions& f) {
    app.add_option("--directory", f.directory,
                   "Join a fleet of servers on the room directory in Redis at URL "
                   "(redis://HOST:PORT or unix:///PATH): random joins span every server, new "
                   "rooms go to the least loaded one, players are sent to the server of their "
                   "room. Needs the fleet's secret (BRAWLER_ROOMD_SECRET or --secret-file); "
                   "a password for Redis comes from BRAWLER_ROOMD_REDIS_PASSWORD. "
                   "Default: none, one server alone")
        ->option_text("URL");
    app.add_option("--advertise", f.advertise,
                   "The address players reach this server at, as HOST or HOST:PORT (default: "
                   "the --bind address and the port in use)")
        ->option_text("HOST[:PORT]");
    app.add_option("--secret-file", f.secretFile,
                   "File whose first line is the fleet's shared secret (16 bytes or more) that "
                   "signs join tickets; the environment variable BRAWLER_ROOMD_SECRET is read "
                   "when this is not given. Never logged")
        ->option_text("FILE");
    addSeconds(app, "--directory-ttl", f.ttlSeconds, 1.0, 600.0,
               "Time after which a server that stopped its heartbeat (one a second) leaves the "
               "directory with its rooms");
    addSeconds(app, "--ticket-seconds", f.ticketSeconds, 0.5, 600.0,
               "How long a join ticket (and the seat it claims) is good for");
    app.add_option("--metrics", f.metrics,
                   "Serve /metrics (Prometheus text) and /healthz (200 when ready, 503 while "
                   "draining or not yet in the directory) over HTTP at ADDRESS:PORT (port 0: any "
                   "free one). Default: none")
        ->option_text("ADDRESS:PORT");
    addSeconds(app, "--drain-seconds", f.drainSeconds, 0.0, 86400.0,
               "On SIGTERM or SIGINT, drain first: take no new room, say so in the directory "
               "and stop once the rooms are empty or after this long (a second signal stops at "
               "once); 0: stop at once");
}

// The secret from the file or the environment; empty with error set when there is none.
std::string fleetSecret(const FleetOptions& f, std::string& error) {
    // A secret file, when named, is the only source: if it cannot be read the run fails and does
    // not fall back to the environment. An entirely empty file counts as unreadable, since getline
    // finds no line, while a blank first line ends in the message below.
    std::string secret;
    if (!f.secretFile.empty()) {
        std::ifstream in(f.secretFile);
        if (!in || !std::getline(in, secret)) {
            error = "cannot read the secret file " + escapeControl(f.secretFile);
            return {};
        }
        // A file saved with Windows line ends leaves a carriage return after getline. Left in, it
        // would make this server's secret differ from that of servers reading the same text
        // without it.
        if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    } else if (const char* env = std::getenv("BRAWLER_ROOMD_SECRET")) {
        secret = env;
    }
    if (secret.empty())
        error =
            "--directory needs the fleet's secret: set BRAWLER_ROOMD_SECRET or give "
            "--secret-file";
    return secret;
}

// The address to advertise: HOST or HOST:PORT, by default the bound address and port.
bool advertised(const FleetOptions& f, const net::ServerOptions& o, std::uint16_t port,
                std::string& host, std::uint16_t& advertisedPort, std::string& error) {
    host = f.advertise.empty() ? o.bind : f.advertise;
    // Set first, so an address without a port keeps the port in use. With the server on port 7777,
    // "arena" is advertised with 7777 and "arena:9000" with 9000.
    advertisedPort = port;
    const auto colon = host.rfind(':');
    if (colon != std::string::npos) {
        // The parser writes its result into host, so the input is copied first; the copy also
        // keeps the full text for the message.
        const std::string whole = host;
        if (!parseServerAddress(whole, host, advertisedPort, error))
            return error =
                       "--advertise \"" + escapeControl(whole) + "\": expected HOST or HOST:PORT",
                   false;
    }
    if (host == "0.0.0.0" || host.empty())
        return error =
                   "--advertise: give the address players reach this server at (the server "
                   "listens on every interface)",
               false;
    return true;
}

// The fleet's parts of one run: the directory and the metrics, when asked for.
struct Fleet {
    fleet::DirectoryOptions d;
    fleet::TicketKey key;
    std::unique_ptr<fleet::RedisDirectory> directory;
    std::unique_ptr<fleet::MetricsServer> metrics;
};

// What can be checked before the socket opens: the directory's URL and the secret.
bool prepareFleet(const FleetOptions& f, const net::ServerOptions& o, Fleet& parts,
                  std::string& error) {
    // Without a directory there is nothing to prepare, and neither a secret nor the other fleet
    // settings are looked at.
    if (f.directory.empty()) return true;
    // The parsed pieces are thrown away: the call is made to refuse a malformed URL early, and the
    // directory later gets the URL as text.
    std::string host, path;
    int port = 0;
    if (!fleet::RedisDirectory::parseUrl(f.directory, host, port, path, error)) return false;
    const std::string secret = fleetSecret(f, error);
    if (secret.empty() || !parts.key.fromSecret(secret, error)) return false;
    parts.d.url = f.directory;
    if (const char* password = std::getenv("BRAWLER_ROOMD_REDIS_PASSWORD"))
        parts.d.password = password;
    parts.d.ttlSeconds = f.ttlSeconds;
    parts.d.ticketSeconds = f.ticketSeconds;
    parts.d.maxRooms = o.maxRooms;
    return true;
}

// Once the server listens (its port known): into the directory, and the metrics up.
bool startFleet(const FleetOptions& f, const net::ServerOptions& o, net::RoomServer& server,
                Fleet& parts, std::string& error) {
    if (!f.directory.empty()) {
        // Fills the advertised host and port straight into parts.d, so it must come before the
        // directory is built from those options. It takes server.port() and not the option,
        // because port 0 lets the system choose.
        if (!advertised(f, o, server.port(), parts.d.advertiseHost, parts.d.advertisePort, error))
            return false;
        parts.directory = std::make_unique<fleet::RedisDirectory>(parts.d, parts.key);
        if (!parts.directory->start(error)) return false;
        // The server gets a plain pointer and parts keeps ownership, so parts must outlive the
        // server. It is handed over only once the directory has started.
        server.setDirectory(parts.directory.get());
    }
    if (!f.metrics.empty()) {
        parts.metrics = std::make_unique<fleet::MetricsServer>();
        if (!parts.metrics->start(f.metrics, error)) return false;
    }
    return true;
}

// The server's passes until it is told to stop (or, draining, until its rooms are empty or the
// drain time is up), with the directory's heartbeat and the metrics between them.
void serve(net::RoomServer& server, const net::ServerOptions& options, const FleetOptions& f,
           fleet::RedisDirectory* directory, fleet::MetricsServer* metrics) {
    // Zero makes the first heartbeat and the first metrics report due on the first pass.
    double nextBeat = 0.0, nextPublish = 0.0, drainUntil = 0.0;
    bool draining = false;
    std::string shownError;
    for (;;) {
        server.service(options.busyPoll ? 0 : 20);
        // Read after the pass, so time spent inside it counts towards the deadlines below.
        const double t = steadySeconds();
        if (stopRequested.load()) {
            // With the default of 0 drain seconds the first signal ends the loop; with a drain
            // time set, the second does.
            if (f.drainSeconds <= 0.0 || stopSignals.load() > 1) break;
            if (!draining) {
                draining = true;
                server.setDraining(true);
                drainUntil = t + f.drainSeconds;
                // The heartbeat block further down then runs in this same pass and passes draining
                // as true, without waiting out the rest of the second.
                nextBeat = 0.0;  // the directory hears of it at once
                printLine("draining: no new rooms; stopping when the rooms are empty or in " +
                          cli::number(f.drainSeconds) + " s");
            }
            // Checked in the pass that starts the drain as well, so a server with no rooms stops
            // right away. With 30 drain seconds and a signal seen at t = 100, a server with rooms
            // leaves at the first pass that finds them empty or reaches t = 130.
            if (server.rooms().empty() || t >= drainUntil) break;
        }
        if (directory && t >= nextBeat) {
            // Taken before the heartbeat, which may change the state; comparing the two shows
            // whether this beat brought the server in.
            const bool was = directory->registered();
            directory->heartbeat(server.rooms(), draining);
            // Counted from now, not from the time the beat was due, so a long stall is followed by
            // one beat and not a burst of overdue ones.
            nextBeat = t + 1.0;
            // Each change is told once: in, out, and a new reason while out.
            if (directory->registered() && !was) {
                printLine("in the room directory as " + directory->id());
                // Forgotten on return, so the same reason is printed again if the server drops out
                // a second time. While it stays out, ten beats failing for one reason give one
                // line.
                shownError.clear();
            } else if (!directory->registered() && directory->lastError() != shownError) {
                shownError = directory->lastError();
                printLine("out of the room directory: " + shownError);
            }
        }
        if (metrics && t >= nextPublish) {
            fleet::FleetState state;
            state.inFleet = directory != nullptr;
            state.registered = directory && directory->registered();
            state.draining = draining;
            state.directoryErrors = directory ? directory->errors() : 0;
            state.directoryCommands = directory ? directory->commands() : 0;
            // A server alone is ready unless it drains; one in a fleet must also be registered, so
            // health checks fail while the directory has not accepted it.
            const bool ready = !draining && (!directory || state.registered);
            metrics->publish(fleet::metricsText(server.stats(), state), ready,
                             draining ? "draining" : "not in the room directory");
            nextPublish = t + 0.25;
        }
    }
    // The order matters: the health report turns not ready first, then the directory entry is
    // given up, and the server shuts down last.
    if (metrics) metrics->publish(fleet::metricsText(server.stats(), {}), false, "stopping");
    if (directory) directory->leave();
    server.shutdown(draining ? "the server drained and is stopping" : "the server is stopping");
}

}  // namespace

int runRoomdCli(int argc, char** argv) {
    CLI::App app{"brawler-roomd: the room server of the brawler's online arena (UDP)",
                 "brawler-roomd"};
    cli::useHouseStyle(app);
    net::ServerOptions options;
    FleetOptions fleetOptions;
    addOptions(app, options);
    addFleetOptions(app, fleetOptions);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help is itself a kind of ParseError in CLI11, so this handler has to come before the
        // general one or asking for help would be refused as a bad argument.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return cli::refuseArguments("brawler-roomd", e);
    }
    // Messages can repeat text from the command line, so control characters are escaped before
    // they reach the terminal.
    const auto fail = [](const std::string& error) {
        std::fprintf(stderr, "brawler-roomd: %s\n", escapeControl(error).c_str());
        return 1;
    };
    std::string error;
    // Declared before the server, and so destroyed after it: the directory the server points to
    // still exists while the server is torn down, on the early error returns too.
    Fleet parts;
    if (!prepareFleet(fleetOptions, options, parts, error)) return fail(error);
    net::RoomServer server(options, printLine);
    if (!server.start(error)) return fail(error);
    if (!startFleet(fleetOptions, options, server, parts, error)) return fail(error);
    // Installed only after startup has succeeded. Until here a signal has its default effect and
    // ends the process, so a slow start can still be interrupted.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    // A Redis or an HTTP client that goes away mid-write is an error to handle, not the end.
    std::signal(SIGPIPE, SIG_IGN);
    printLine("listening on " + options.bind + ":" + std::to_string(server.port()) + ", up to " +
              std::to_string(options.maxRooms) + " rooms of " + std::to_string(options.maxMembers));
    if (parts.directory)
        printLine("room directory " + escapeControl(fleetOptions.directory) + ", this server " +
                  parts.directory->id() + " at " + parts.d.advertiseHost + ":" +
                  std::to_string(parts.d.advertisePort));
    // The port given may be 0, so the text before the last colon is joined with the port really in
    // use.
    if (parts.metrics)
        printLine("metrics on http://" +
                  fleetOptions.metrics.substr(0, fleetOptions.metrics.rfind(':')) + ":" +
                  std::to_string(parts.metrics->port()) + "/metrics");
    serve(server, options, fleetOptions, parts.directory.get(), parts.metrics.get());
    return 0;
}

}  // namespace brawler

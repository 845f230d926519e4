// A fleet of brawler-roomd on one room directory in Redis (a redis-server of the benchmark's
// own on a unix socket in a temporary folder, nothing saved).
//   BM_FleetJoinWithRedirect: a player connects to server A and joins at random; the room with
//     space is on server B, so A claims the seat and sends the player on with a ticket: the
//     time from the JoinRandom sent to Joined heard (second handshake included), and the Redis
//     commands each such join costs (Redis's own count, all servers' heartbeats included).
//   BM_FleetSeatClaims: 25,000 rooms of four listed by one server, 100,000 seats claimed from
//     four other servers' directories on four threads at once: every seat goes exactly once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RedisServer.h"
#include "platform/fleet/RedisDirectory.h"
#include "platform/net/RoomClient.h"

namespace {

using namespace brawler;
constexpr const char* kSecret = "the benchmark fleet's own secret";

using bench::Redis;
using bench::spawn;

double nowS() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A brawler-roomd of the fleet; its port from its first line.
struct Roomd {
    pid_t pid = -1;
    std::uint16_t port = 0;
    int out = -1;
    std::thread sink;
    Roomd(const Redis& redis, const std::string& secretFile) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Every joiner here comes from 127.0.0.1, twice a join (the redirect): the per-address
        // handshake limit, there against floods, is raised so it does not turn them away.
        pid = spawn({BRAWLER_ROOMD, "--port", "0", "--directory", redis.url(), "--secret-file",
                     secretFile, "--handshakes-per-address", "256"},
                    fds[1]);
        close(fds[1]);
        std::string text;
        char buf[512];
        while (text.find("in the room directory") == std::string::npos) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        const auto at = text.find("127.0.0.1:");
        if (at != std::string::npos)
            port = static_cast<std::uint16_t>(std::stoi(text.substr(at + 10)));
        sink = std::thread([fd = fds[0]] {
            char b[4096];
            while (read(fd, b, sizeof b) > 0) {
            }
            close(fd);
        });
    }
    ~Roomd() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (sink.joinable()) sink.join();
    }
};

// A member that joins as the game does: hello, join at random, follow a redirect.
struct Joiner {
    net::RoomClient c;
    bool welcomed = false, joined = false, failed = false;
    std::string host;
    std::uint16_t redirectPort = 0;
    std::vector<std::uint8_t> ticket;
    Joiner() {
        c.onConnected = [this] { c.hello("1", "bench"); };
        c.onMessage = [this](const wire::Message& m, std::span<const std::uint8_t>) {
            switch (m.body_type()) {
                case wire::Body_Welcome:
                    welcomed = true;
                    if (!ticket.empty()) c.redeem(ticket);
                    break;
                case wire::Body_Redirect:
                    redirectPort = m.body_as_Redirect()->port();
                    ticket.assign(m.body_as_Redirect()->ticket()->begin(),
                                  m.body_as_Redirect()->ticket()->end());
                    break;
                case wire::Body_Joined:
                    joined = true;
                    break;
                default:
                    failed = failed || m.body_type() == wire::Body_JoinRandomFailed ||
                             m.body_type() == wire::Body_Refused;
            }
        };
        c.onDisconnected = [this](const std::string&) { failed = true; };
    }
    bool pumpUntil(const std::function<bool()>& pred, double seconds = 10.0) {
        const double end = nowS() + seconds;
        while (!pred() && !failed && nowS() < end) {
            c.poll(1);
            if (redirectPort != 0) {
                const std::uint16_t to = redirectPort;
                redirectPort = 0;
                c.disconnect();
                std::string e;
                c.connect("127.0.0.1", to, e);
            }
        }
        return pred();
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_FleetJoinWithRedirect(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    Redis redis;
    const std::string secret = (redis.dir / "secret").string();
    std::ofstream(secret) << kSecret << "\n";
    Roomd a(redis, secret), b(redis, secret);
    // The room lives on b: its first member creates it there.
    Joiner holder;
    std::string e;
    holder.c.connect("127.0.0.1", b.port, e);
    holder.pumpUntil([&] { return holder.welcomed; });
    holder.c.createRoom(4, true, true);
    holder.pumpUntil([&] { return holder.joined; });
    std::vector<double> ms;
    long long joins = 0, failures = 0;
    const long long before = redis.commands();
    const double started = nowS();
    for (auto _ : state) {
        Joiner j;
        j.c.connect("127.0.0.1", a.port, e);
        j.pumpUntil([&] { return j.welcomed; });
        j.welcomed = false;
        const double t0 = nowS();
        j.c.joinRandom();
        holder.c.poll(0);
        if (j.pumpUntil([&] { return j.joined; })) {
            ms.push_back((nowS() - t0) * 1000.0);
            ++joins;
        } else {
            ++failures;
        }
        j.c.leave();
        j.c.poll(5);
        j.c.disconnect();
        holder.c.poll(0);
    }
    const double seconds = nowS() - started;
    const long long commands = redis.commands() - before;
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
    state.counters["failed"] = static_cast<double>(failures);
    // Every command Redis ran meanwhile (both servers' heartbeats too) per join, and a second.
    state.counters["redis_cmds/join"] = joins ? static_cast<double>(commands) / joins : 0.0;
    state.counters["redis_cmds/s"] = static_cast<double>(commands) / seconds;
}
BENCHMARK(BM_FleetJoinWithRedirect)->Iterations(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FleetSeatClaims(benchmark::State& state) {
    std::signal(SIGPIPE, SIG_IGN);
    constexpr int kRooms = 25'000;
    constexpr int kThreads = 4;
    for (auto _ : state) {
        state.PauseTiming();
        Redis redis;
        fleet::TicketKey key;
        std::string error;
        key.fromSecret(kSecret, error);
        const auto directory = [&](int port) {
            fleet::DirectoryOptions o;
            o.url = redis.url();
            o.advertiseHost = "127.0.0.1";
            o.advertisePort = static_cast<std::uint16_t>(port);
            o.ticketSeconds = 600.0;  // no claim runs out during the run
            o.timeoutSeconds = 5.0;
            auto d = std::make_unique<fleet::RedisDirectory>(o, key);
            d->start(error);
            return d;
        };
        auto holder = directory(1);
        std::vector<std::unique_ptr<net::Room>> rooms;
        std::map<std::string, std::unique_ptr<net::Room>> none;
        holder->heartbeat(none, false);
        for (int i = 0; i < kRooms; ++i) {
            rooms.push_back(
                std::make_unique<net::Room>(holder->roomName(static_cast<std::uint64_t>(i)), "1",
                                            net::RoomSettings{4, true, true}));
            holder->roomChanged(*rooms.back());
        }
        std::vector<std::unique_ptr<fleet::RedisDirectory>> claimers;
        for (int t = 0; t < kThreads; ++t) claimers.push_back(directory(2 + t));
        for (auto& c : claimers) c->heartbeat(none, false);
        std::mutex mutex;
        std::map<std::string, int> seats;
        std::atomic<long long> claims{0};
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                std::map<std::string, int> mine;
                for (;;) {
                    const net::Placement p = claimers[static_cast<std::size_t>(t)]->claimSeat("1");
                    if (p.kind != net::Placement::Kind::There) break;
                    ++mine[p.room];
                    ++claims;
                }
                const std::lock_guard lock(mutex);
                for (const auto& [room, n] : mine) seats[room] += n;
            });
        for (auto& th : threads) th.join();
        state.PauseTiming();
        int over = 0;
        for (const auto& [room, n] : seats) over += n > 4 ? n - 4 : 0;
        state.counters["claims"] = static_cast<double>(claims.load());
        state.counters["rooms_filled"] = static_cast<double>(seats.size());
        state.counters["double_seats"] = over;
        state.counters["claims/s"] =
            benchmark::Counter(static_cast<double>(claims.load()), benchmark::Counter::kIsRate);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FleetSeatClaims)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

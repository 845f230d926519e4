// brawler-roomd under load: R rooms of four members on loopback, each member streaming one
// object at 30 Hz (a stream batch with that object's frame) and sending 2 remote calls a
// second to all. The server is a real process pinned to one core; the members are ENet hosts
// on client threads pinned to other cores.
// Figures: messages delivered to members a second, relay latency (member to member through
// the server, from a send time carried in the message), server memory per room (growth of the
// server's resident memory from empty to R full rooms, divided by R).
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Cores.h"
#include "RedisServer.h"
#include "platform/net/Wire.h"

namespace {

using namespace brawler;
using bench::idlestCore;
using bench::pin;
namespace fb = flatbuffers;

std::int64_t nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// brawler-roomd pinned to one core, on a free port.
struct Server {
    pid_t pid = -1;
    std::uint16_t port = 0;
    int core = 0;
    explicit Server(const std::vector<std::string>& extra, int pinTo = -1) {
        const int serverCore = pinTo >= 0 ? pinTo : idlestCore();
        core = serverCore;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            pin(serverCore);
            dup2(fds[1], 1);
            std::vector<std::string> args = {BRAWLER_ROOMD, "--port", "0"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string out;
        char buf[512];
        while (out.find('\n') == std::string::npos) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        const auto at = out.find("127.0.0.1:");
        if (at != std::string::npos)
            port = static_cast<std::uint16_t>(std::stoi(out.substr(at + 10)));
        // Its log goes on into the pipe: read and dropped, so the server never waits on it.
        drain = std::thread([fd = fds[0]] {
            char sink[4096];
            while (read(fd, sink, sizeof sink) > 0) {
            }
            close(fd);
        });
    }
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (drain.joinable()) drain.join();
    }
    std::thread drain;
    // CPU seconds the server has used so far.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string field;
        for (int i = 0; i < 13 && in >> field; ++i) {
        }
        long utime = 0, stime = 0;
        in >> utime >> stime;
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    long rssKiB() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        long value = 0;
        while (in >> key) {
            if (key == "VmRSS:") {
                in >> value;
                return value;
            }
            in.ignore(256, '\n');
        }
        return 0;
    }
};

struct Member {
    ENetPeer* peer = nullptr;
    bool creator = false, welcomed = false, joined = false;
    int number = 0;
    std::uint32_t seq = 0;
    std::int64_t nextStream = 0, nextCall = 0, retryJoin = 0;
    // A fleet's redirect: the ticket shown to the server it names once that one welcomes.
    std::vector<std::uint8_t> ticket;
    bool redeeming = false;
};

// Many members on one ENet host, on one thread.
class Swarm {
  public:
    std::vector<Member> members;
    std::vector<std::int64_t> latency;  // ns, during the measured window
    std::uint64_t streamsIn = 0, callsIn = 0, callsOut = 0, streamsOut = 0;
    // The measured window by send time: what is sent in it is counted out, and what arrives
    // with a send time in it is counted in, whenever it lands (messages sent before the window
    // and still in flight at its start are in neither count).
    const std::atomic<std::int64_t>* windowStart = nullptr;
    const std::atomic<std::int64_t>* windowEnd = nullptr;
    bool inWindow(std::int64_t sent) const {
        return windowStart && sent >= windowStart->load(std::memory_order_relaxed) &&
               sent < windowEnd->load(std::memory_order_relaxed);
    }

    Swarm(std::uint16_t port, int count, bool creatorsFirst) {
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = port;
        members.resize(static_cast<std::size_t>(count));
        // A few connections at a time: a burst of thousands overflows the socket buffers.
        for (int i = 0; i < count; ++i) {
            if (i % kMembersPerHost == 0)
                hosts_.push_back(
                    enet_host_create(nullptr, kMembersPerHost, net::kChannelCount, 0, 0));
            Member& m = members[static_cast<std::size_t>(i)];
            m.creator = creatorsFirst && i % 4 == 0;
            m.peer = enet_host_connect(hosts_.back(), &a, net::kChannelCount, 0);
            m.peer->data = &m;
            enet_peer_timeout(m.peer, 0, 30000, 30000);
            if (i % 16 == 15) step(false, 1, 1);
        }
    }
    ~Swarm() {
        for (ENetHost* h : hosts_) enet_host_destroy(h);
    }
    bool allJoined() const {
        return std::all_of(members.begin(), members.end(),
                           [](const Member& m) { return m.joined; });
    }

    // One pass: due sends, then everything that arrived.
    void step(bool load, double streamHz, double callHz) {
        const std::int64_t t = nowNs();
        for (Member& m : members) {
            if (m.welcomed && !m.joined && !m.creator && !m.redeeming && t >= m.retryJoin) {
                m.retryJoin = t + 200'000'000;  // rooms are still being created
                send(m, [](fb::FlatBufferBuilder& b) {
                    net::finishMessage(b, wire::CreateJoinRandom(b));
                });
            }
            if (!load || !m.joined) continue;
            const auto streamPeriod = std::int64_t(1e9 / streamHz);
            const auto callPeriod = std::int64_t(1e9 / callHz);
            if (!m.nextStream) {
                // Players' clocks are not in step: each member starts at its own point of the
                // period (all at once, the server would meet every member's frame in one burst).
                const double phase = std::fmod(double(&m - members.data()) * 0.6180339887, 1.0);
                m.nextStream = t + std::int64_t(phase * double(streamPeriod));
                m.nextCall = t + std::int64_t(phase * double(callPeriod));
            }
            if (t >= m.nextStream) {
                m.nextStream += streamPeriod;
                stream(m, t);
            }
            if (t >= m.nextCall) {
                m.nextCall += callPeriod;
                call(m, t);
            }
        }
        // Every host is looked at once a pass, without waiting; the pass sleeps a little when
        // nothing came in at all, so a thread that is ahead lets the others have the core.
        bool any = false;
        for (ENetHost* h : hosts_) {
            ENetEvent e;
            for (int r = enet_host_service(h, &e, 0); r > 0; r = enet_host_service(h, &e, 0)) {
                handle(e);
                any = true;
            }
            enet_host_flush(h);
        }
        if (!any) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }

  private:
    template <class F>
    void send(Member& m, F build, bool reliable = true) {
        b_.Clear();
        b_.ForceDefaults(true);
        build(b_);
        ENetPacket* p = enet_packet_create(b_.GetBufferPointer(), b_.GetSize(),
                                           reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(m.peer, reliable ? net::kReliableChannel : net::kStreamChannel, p) < 0)
            enet_packet_destroy(p);
    }
    void stream(Member& m, std::int64_t t) {
        const int view = m.number * net::kViewBlock + 1;
        const std::uint32_t seq = ++m.seq;
        // A batch with the one object's frame: the send time, then two numbers.
        frames_.clear();
        std::string error;
        net::packFrame(frames_, 0, view, {net::Json(t), net::Json(80.0), net::Json(100.0)}, error);
        send(
            m,
            [&](fb::FlatBufferBuilder& b) {
                net::finishMessage(b, wire::CreateStreamBatch(b, seq, b.CreateVector(frames_), 0));
            },
            false);
        if (inWindow(t)) ++streamsOut;
    }
    void call(Member& m, std::int64_t t) {
        const int view = m.number * net::kViewBlock + 1;
        send(m, [&](fb::FlatBufferBuilder& b) {
            std::vector<fb::Offset<wire::Value>> v = {
                wire::CreateValue(b, wire::ValueKind_Int, false, t)};
            net::finishMessage(b, wire::CreateCall(b, view, b.CreateString("SetIsKnock"),
                                                   wire::Target_All, b.CreateVector(v), 0));
        });
        if (inWindow(t)) ++callsOut;
    }
    void handle(ENetEvent& e) {
        Member& m = *static_cast<Member*>(e.peer->data);
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
            enet_peer_throttle_configure(m.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
            send(m, [](fb::FlatBufferBuilder& b) {
                net::finishMessage(b,
                                   wire::CreateHello(b, net::kProtocolNumber, b.CreateString("1"),
                                                     b.CreateString("bench")));
            });
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            receive(m, e.packet);
            enet_packet_destroy(e.packet);
        }
    }
    void receive(Member& m, ENetPacket* p) {
        const wire::Message* msg = wire::GetMessage(p->data);
        switch (msg->body_type()) {
            case wire::Body_Welcome:
                m.welcomed = true;
                if (!m.ticket.empty()) {
                    m.redeeming = true;
                    send(m, [&](fb::FlatBufferBuilder& b) {
                        net::finishMessage(b, wire::CreateRedeem(b, b.CreateVector(m.ticket)));
                    });
                    m.ticket.clear();
                    break;
                }
                m.retryJoin = nowNs() + 300'000'000;  // the creators go first
                if (m.creator)
                    send(m, [](fb::FlatBufferBuilder& b) {
                        net::finishMessage(b, wire::CreateCreateRoom(b, 4, true, true));
                    });
                break;
            case wire::Body_Redirect: {
                // The room is on another server of the fleet: over there, on the same host.
                const auto* r = msg->body_as_Redirect();
                if (m.joined || !r->ticket()) break;
                m.ticket.assign(r->ticket()->begin(), r->ticket()->end());
                m.welcomed = false;
                ENetHost* host = m.peer->host;
                enet_peer_disconnect_now(m.peer, net::kGoodbye);
                ENetAddress a{};
                enet_address_set_host(&a, "127.0.0.1");
                a.port = r->port();
                m.peer = enet_host_connect(host, &a, net::kChannelCount, 0);
                if (!m.peer) break;
                m.peer->data = &m;
                enet_peer_timeout(m.peer, 0, 30000, 30000);
                break;
            }
            case wire::Body_Joined: {
                m.joined = true;
                m.redeeming = false;
                m.number = msg->body_as_Joined()->member();
                const int view = m.number * net::kViewBlock + 1;
                send(m, [&](fb::FlatBufferBuilder& b) {
                    const wire::Vec3 pos(0, 0, 0);
                    const wire::Quat rot(0, 0, 0, 1);
                    auto c = wire::CreateCreation(b, view, 0, b.CreateString("Fighter"), &pos, &rot,
                                                  0, 0);
                    net::finishMessage(b, wire::CreateCreate(b, c));
                });
                break;
            }
            case wire::Body_StreamBatch: {
                std::string error;
                if (!net::unpackFrames(msg->body_as_StreamBatch()->frames(), in_, error)) break;
                for (const net::StreamFrame& f : in_) arrived(f.values, streamsIn);
                break;
            }
            case wire::Body_Call:
                arrived(msg->body_as_Call()->args(), callsIn);
                break;
            default:
                break;
        }
    }
    void arrived(const fb::Vector<fb::Offset<wire::Value>>* v, std::uint64_t& count) {
        if (!v || v->size() == 0) return;
        arrivedSentAt(v->Get(0)->i(), count);
    }
    void arrived(const net::Json& values, std::uint64_t& count) {
        if (values.empty() || !values[0].is_number_integer()) return;
        arrivedSentAt(values[0].get<std::int64_t>(), count);
    }
    void arrivedSentAt(std::int64_t sent, std::uint64_t& count) {
        if (!inWindow(sent)) return;
        ++count;
        latency.push_back(nowNs() - sent);
    }

    // Real members each have a host of their own. A few share one here (a host walks all its
    // peers on every service call, so thousands on one host would measure that walk, not the
    // server), which keeps the number of sockets and calls per pass reasonable.
    static constexpr int kMembersPerHost = 8;
    std::vector<ENetHost*> hosts_;
    fb::FlatBufferBuilder b_;
    std::vector<std::uint8_t> frames_;
    std::vector<net::StreamFrame> in_;
};

struct Run {
    double delivered = 0, p50 = 0, p99 = 0, max = 0, perRoomKiB = 0, callLoss = 0;
    double shedShare = 0, serverCpu = 0;
};

void summarize(const std::vector<std::unique_ptr<Swarm>>& swarms, double seconds, Run& out) {
    std::vector<std::int64_t> lat;
    std::uint64_t in = 0, callsIn = 0, callsOut = 0, streamsIn = 0, streamsOut = 0;
    for (auto& s : swarms) {
        lat.insert(lat.end(), s->latency.begin(), s->latency.end());
        in += s->streamsIn + s->callsIn;
        callsIn += s->callsIn;
        callsOut += s->callsOut;
        streamsIn += s->streamsIn;
        streamsOut += s->streamsOut;
    }
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double q) {
        return lat.empty()
                   ? 0.0
                   : double(lat[std::min(lat.size() - 1, std::size_t(q * lat.size()))]) / 1e3;
    };
    out.delivered = double(in) / seconds;
    out.p50 = pct(0.50);
    out.p99 = pct(0.99);
    out.max = lat.empty() ? 0.0 : double(lat.back()) / 1e3;
    // Calls to all reach the three others; a shortfall is calls still queued or in flight when
    // the window and half a second more were over (reliable messages are not dropped).
    out.callLoss = callsOut ? 1.0 - double(callsIn) / double(callsOut * 3) : 0.0;
    out.shedShare = streamsOut ? 1.0 - double(streamsIn) / double(streamsOut * 3) : 0.0;
}

// R rooms on K servers, each pinned to a core of its own; with K > 1 (or a directory given)
// they are one fleet on the directory, and members follow its redirects.
Run runRooms(int rooms, double streamHz, double seconds, int k = 1,
             const std::string& directory = "") {
    enet_initialize();
    std::vector<std::string> args = {"--max-rooms", std::to_string(std::max(rooms, 1)),
                                     "--rate-messages", "2000"};
    if (std::getenv("ROOMD_BUSY")) args.push_back("--busy-poll");
    if (!directory.empty()) {
        // Every member connects from 127.0.0.1, many at once and again after a redirect: the
        // per-address handshake limit is raised, and the slots with it (under a quarter of them
        // free, the server lets one handshake an address wait at a time).
        args[1] = std::to_string(2 * std::max(rooms, 1));
        for (const char* a : {"--directory", directory.c_str(), "--handshakes-per-address", "4095"})
            args.push_back(a);
    }
    const std::vector<int> cores = bench::idlestCores(k);
    std::vector<std::unique_ptr<Server>> fleet;
    for (int i = 0; i < k; ++i)
        fleet.push_back(std::make_unique<Server>(args, cores[static_cast<std::size_t>(i)]));
    Run out;
    for (const auto& s : fleet)
        if (!s->port) return out;
    // Each server lists itself within its first pass; give every one its first heartbeat.
    if (!directory.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    long rssEmpty = 0;
    for (const auto& s : fleet) rssEmpty += s->rssKiB();
    const int members = rooms * 4;
    const int threads = std::clamp(members / 64, 1, 6 + 2 * (k - 1));
    // Client threads on the cores the servers do not run on.
    std::vector<int> clientCores;
    const int cpus = std::max(static_cast<int>(std::thread::hardware_concurrency()), k + 1);
    for (int c = 0; c < cpus; ++c)
        if (std::find(cores.begin(), cores.end(), c) == cores.end()) clientCores.push_back(c);
    if (clientCores.empty()) clientCores.push_back(0);
    std::atomic<std::int64_t> windowStart{std::numeric_limits<std::int64_t>::max()};
    std::atomic<std::int64_t> windowEnd{std::numeric_limits<std::int64_t>::max()};
    std::vector<std::unique_ptr<Swarm>> swarms(static_cast<std::size_t>(threads));
    std::atomic<int> phase{0};  // 0 joining, 1 load, 2 measure, 3 drain, 4 stop
    std::vector<std::thread> pool;
    std::atomic<int> ready{0};
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            pin(clientCores[static_cast<std::size_t>(t) % clientCores.size()]);
            // Rooms go whole to threads; every fourth member creates one.
            const int roomsHere = rooms / threads + (t < rooms % threads ? 1 : 0);
            auto& s = swarms[static_cast<std::size_t>(t)];
            s = std::make_unique<Swarm>(fleet[static_cast<std::size_t>(t % k)]->port, roomsHere * 4,
                                        true);
            s->windowStart = &windowStart;
            s->windowEnd = &windowEnd;
            bool counted = false;
            while (phase.load() < 4) {
                const int p = phase.load();
                s->step(p == 1 || p == 2, streamHz, 2.0);
                if (!counted && s->allJoined()) counted = true, ++ready;
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ready.load() < threads && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        if (std::getenv("BENCH_NET_DEBUG")) {
            int j = 0, w = 0;
            for (auto& s : swarms)
                if (s)
                    for (const Member& m : s->members) j += m.joined, w += m.welcomed;
            std::fprintf(stderr, "welcomed %d joined %d\n", w, j);
        }
    }
    if (ready.load() < threads) std::fprintf(stderr, "bench_net: not every member joined\n");
    phase = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    long rssFull = 0;
    double cpuBefore = 0.0, cpuAfter = 0.0;
    for (const auto& s : fleet) rssFull += s->rssKiB(), cpuBefore += s->cpuSeconds();
    windowStart = nowNs();
    phase = 2;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    for (const auto& s : fleet) cpuAfter += s->cpuSeconds();
    out.serverCpu = (cpuAfter - cpuBefore) / seconds;  // cores, all servers together
    windowEnd = nowNs();
    phase = 3;  // no more sends counted; what is in flight still lands
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    phase = 4;
    for (auto& th : pool) th.join();
    summarize(swarms, seconds, out);
    out.perRoomKiB = double(rssFull - rssEmpty) / std::max(rooms, 1);
    return out;
}

void report(benchmark::State& state, const Run& r) {
    state.counters["delivered/s"] = r.delivered;
    state.counters["p50_us"] = r.p50;
    state.counters["p99_us"] = r.p99;
    state.counters["max_us"] = r.max;
    state.counters["KiB/room"] = r.perRoomKiB;
    state.counters["calls_missing"] = r.callLoss;
    state.counters["streams_shed"] = r.shedShare;
    state.counters["server_cpu"] = r.serverCpu;
}

void BM_RoomRelay(benchmark::State& state) {
    for (auto _ : state) report(state, runRooms(static_cast<int>(state.range(0)), 30.0, 3.0));
}
BENCHMARK(BM_RoomRelay)
    ->Arg(1)
    ->Arg(100)
    ->Arg(300)
    ->Arg(600)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Past saturation: 1,000 rooms with streams at a rate the one server core cannot relay.
void BM_RoomRelaySaturated(benchmark::State& state) {
    for (auto _ : state) report(state, runRooms(1000, static_cast<double>(state.range(0)), 3.0));
}
BENCHMARK(BM_RoomRelaySaturated)
    ->Arg(120)
    ->Arg(240)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// K servers of a fleet on one Redis, each on a core of its own, R rooms of four at 30 Hz spread
// over them by the directory: the scaling of the relay with the servers.
void BM_FleetRelay(benchmark::State& state) {
    bench::Redis redis;
    setenv("BRAWLER_ROOMD_SECRET", "the benchmark fleet's own secret", 1);
    for (auto _ : state)
        report(state, runRooms(static_cast<int>(state.range(1)), 30.0, 3.0,
                               static_cast<int>(state.range(0)), redis.url()));
    unsetenv("BRAWLER_ROOMD_SECRET");
    state.counters["servers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FleetRelay)
    ->Args({1, 250})
    ->Args({1, 300})
    ->Args({2, 600})
    ->Args({4, 1000})
    ->Args({4, 1200})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

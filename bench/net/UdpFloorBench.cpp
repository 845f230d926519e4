// What one core can send over loopback UDP at all, with no protocol above it: the floor under
// the room server's figures. One sender thread, pinned to the most idle core, sends 100-byte
// datagrams round robin to 256 receiving sockets (one per member it would serve), either one
// sendmsg per datagram or sendmmsg in batches; four receiver threads drain the sockets. On
// loopback the sender's core also runs the receiving side of the network stack (the softirq that
// puts each datagram into its socket), as brawler-roomd's core does for everything it relays.
// Reported: datagrams a second and the sender thread's CPU time per datagram.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "Cores.h"

namespace {

constexpr int kReceivers = 256;
constexpr int kReceiverThreads = 4;
constexpr std::size_t kDatagram = 100;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Receivers {
    std::vector<int> fds;
    std::vector<sockaddr_in> addresses;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> received{0};
    std::vector<std::thread> threads;

    Receivers() {
        for (int i = 0; i < kReceivers; ++i) {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
                continue;
            fds.push_back(fd);
            addresses.push_back(a);
        }
        for (int t = 0; t < kReceiverThreads; ++t) threads.emplace_back([this, t] { drain(t); });
    }
    ~Receivers() {
        stop = true;
        for (auto& t : threads) t.join();
        for (int fd : fds) close(fd);
    }
    void drain(int part) {
        std::vector<pollfd> mine;
        for (std::size_t i = static_cast<std::size_t>(part); i < fds.size(); i += kReceiverThreads)
            mine.push_back({fds[i], POLLIN, 0});
        std::array<char, 2048> sink{};
        while (!stop.load(std::memory_order_relaxed)) {
            if (poll(mine.data(), mine.size(), 20) <= 0) continue;
            for (pollfd& p : mine)
                while (p.revents & POLLIN && recv(p.fd, sink.data(), sink.size(), 0) > 0)
                    received.fetch_add(1, std::memory_order_relaxed);
        }
    }
};

// Sends for `seconds` in batches of `batch` datagrams (1: plain sendmsg); returns datagrams sent
// and the sender's CPU seconds.
std::pair<std::uint64_t, double> sendFor(const Receivers& r, int batch, double seconds) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    std::array<char, kDatagram> payload{};
    std::vector<iovec> iov(static_cast<std::size_t>(batch), {payload.data(), payload.size()});
    std::vector<mmsghdr> msgs(static_cast<std::size_t>(batch));
    std::uint64_t sent = 0;
    std::size_t next = 0;
    const double cpu0 = threadCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < batch; ++i) {
            auto& h = msgs[static_cast<std::size_t>(i)].msg_hdr;
            h = {};
            h.msg_name = const_cast<sockaddr_in*>(&r.addresses[next++ % r.addresses.size()]);
            h.msg_namelen = sizeof(sockaddr_in);
            h.msg_iov = &iov[static_cast<std::size_t>(i)];
            h.msg_iovlen = 1;
        }
        const int n = batch == 1 ? (sendmsg(fd, &msgs[0].msg_hdr, 0) >= 0 ? 1 : 0)
                                 : sendmmsg(fd, msgs.data(), static_cast<unsigned>(batch), 0);
        if (n > 0) sent += static_cast<std::uint64_t>(n);
    }
    const double cpu = threadCpuSeconds() - cpu0;
    close(fd);
    return {sent, cpu};
}

void BM_UdpFloor(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    Receivers receivers;
    if (receivers.fds.empty()) return state.SkipWithError("no loopback sockets");
    std::uint64_t sent = 0;
    double cpu = 0.0;
    const double seconds = 2.0;
    for (auto _ : state) {
        std::thread sender([&] {
            brawler::bench::pin(brawler::bench::idlestCore());
            std::tie(sent, cpu) = sendFor(receivers, batch, seconds);
        });
        sender.join();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.counters["datagrams/s"] = double(sent) / seconds;
    state.counters["cpu_us/datagram"] = sent ? cpu * 1e6 / double(sent) : 0.0;
    state.counters["received_share"] =
        sent ? double(receivers.received.load()) / double(sent) : 0.0;
}
BENCHMARK(BM_UdpFloor)->Arg(1)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

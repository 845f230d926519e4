#pragma once
// brawler-roomd's /metrics (Prometheus text) and /healthz over HTTP, through libmicrohttpd on a
// thread of its own. The server's thread publishes what they show; a request never touches the
// rooms.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/net/RoomServer.h"

namespace brawler::fleet {

// What /metrics and /healthz show besides the room server's own counters.
struct FleetState {
    bool inFleet = false;     // runs with a room directory
    bool registered = false;  // listed in the directory at the last heartbeat
    bool draining = false;
    std::uint64_t directoryErrors = 0;
    std::uint64_t directoryCommands = 0;
};

// The Prometheus text of stats and fleet (every metric with its HELP and TYPE lines).
std::string metricsText(const net::ServerStats& stats, const FleetState& fleet);

class MetricsServer {
  public:
    MetricsServer() = default;
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Listens on "ADDRESS:PORT" (port 0: any free one); false with error set.
    bool start(const std::string& address, std::string& error);
    std::uint16_t port() const { return port_; }
    // What the next requests get: the metrics text, and whether the server is ready (200) or
    // not (503, with the reason).
    void publish(std::string metrics, bool ready, std::string notReady);

    struct Answer {
        unsigned status;
        std::string type, body;
    };
    // The answer to a GET of path (also what the HTTP thread sends).
    Answer answer(const std::string& method, const std::string& path);

  private:
    void* daemon_ = nullptr;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::string metrics_ = "", notReady_ = "starting";
    bool ready_ = false;
};

}  // namespace brawler::fleet

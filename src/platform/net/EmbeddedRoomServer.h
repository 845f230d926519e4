#pragma once
// A room server core on a thread of its own inside the game, for online play with no
// brawler-roomd running. Its log lines wait here until the main thread takes them.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/RoomServer.h"

namespace brawler::net {

class EmbeddedRoomServer {
  public:
    explicit EmbeddedRoomServer(ServerOptions options);
    ~EmbeddedRoomServer();
    EmbeddedRoomServer(const EmbeddedRoomServer&) = delete;
    EmbeddedRoomServer& operator=(const EmbeddedRoomServer&) = delete;

    // Opens the socket on this thread (so the error is known at once), then serves on its own.
    bool start(std::string& error);
    void stop();
    std::uint16_t port() const { return port_; }
    std::vector<std::string> takeLog();

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    RoomServer server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::uint16_t port_ = 0;
};

}  // namespace brawler::net

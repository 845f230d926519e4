/*
 * Runs a RoomServer loop on its own thread: start opens the socket before the thread exists, stop
 * raises a flag and joins, and log lines cross to the caller through a buffer guarded by a mutex.
 */
#include "platform/net/EmbeddedRoomServer.h"

namespace brawler::net {

EmbeddedRoomServer::EmbeddedRoomServer(ServerOptions options)
    : server_(std::move(options), [this](const std::string& line) {
          std::lock_guard lock(mutex_);
          // Past 1000 untaken lines, new ones are dropped.
          if (lines_.size() < 1000) lines_.push_back(line);
      }) {}

EmbeddedRoomServer::~EmbeddedRoomServer() {
    stop();
}

bool EmbeddedRoomServer::start(std::string& error) {
    if (!server_.start(error)) return false;
    port_ = server_.port();
    thread_ = std::thread([this] { server_.run(stop_); });
    return true;
}

void EmbeddedRoomServer::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> EmbeddedRoomServer::takeLog() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

}  // namespace brawler::net

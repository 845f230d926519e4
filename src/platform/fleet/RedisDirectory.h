#pragma once
// The room directory of a fleet of brawler-roomd on one Redis: each server lists itself and its
// rooms there with a heartbeat and a time to live, random joins claim their seat with one Lua
// script (atomic in Redis: two servers never hand out the same last seat), new rooms go to the
// least loaded server, and a room on another server is reached through a signed ticket.
//
// Keys, under the prefix ("brawler:"): server:<id> (a hash: address, rooms, members, full,
// draining; expires with the time to live), servers (the set of ids), room:<name> (a hash:
// server, address, version, members, capacity, open, visible; expires likewise),
// open:<version> (a sorted set of the rooms that may have space, oldest first),
// claims:<name> (a sorted set of the seats claimed and not yet taken, by their end). Only the
// server that holds a room writes its hash; claims are added by the script and removed by the
// holder when the claimed member arrives (or by the script when they run out).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fleet/Ticket.h"
#include "platform/net/RoomDirectory.h"

namespace brawler::fleet {

struct DirectoryOptions {
    std::string url;  // redis://HOST:PORT or unix:///PATH
    std::string advertiseHost;
    std::uint16_t advertisePort = 0;
    std::string password;  // Redis's AUTH password; empty: none
    std::string prefix = "brawler:";
    double ttlSeconds = 5.0;       // a silent server and its rooms leave the directory after this
    double ticketSeconds = 10.0;   // a ticket (and its claimed seat) is good this long
    double timeoutSeconds = 0.25;  // for connecting to Redis and for each answer
    int maxRooms = 1000;
};

struct ListedServer {
    std::string id, address;
    int rooms = 0, members = 0;
    bool draining = false;
};

struct ListedRoom {
    std::string name, server, address, version;
    int members = 0, capacity = 0;
    bool open = false, visible = false;
};

struct RedisLink;  // the hiredis connection, in RedisDirectory.cpp

class RedisDirectory : public net::RoomDirectory {
  public:
    // Splits a directory URL; false with error set when it is not one.
    static bool parseUrl(const std::string& url, std::string& host, int& port, std::string& path,
                         std::string& error);

    RedisDirectory(DirectoryOptions options, TicketKey key);
    ~RedisDirectory() override;
    RedisDirectory(const RedisDirectory&) = delete;
    RedisDirectory& operator=(const RedisDirectory&) = delete;

    // Checks the options and connects; false with error set when the URL is bad. A Redis that
    // does not answer is not an error here: heartbeat() keeps trying.
    bool start(std::string& error);
    // Lists this server and every room it holds again (every second or so): that survives a
    // Redis restart, and lets dead servers' entries run out.
    void heartbeat(const std::map<std::string, std::unique_ptr<net::Room>>& rooms, bool draining);
    // Takes this server and its rooms out at once (a clean stop).
    void leave();

    const std::string& id() const { return id_; }
    bool registered() const { return registered_; }
    std::uint64_t errors() const { return errors_; }      // commands that failed
    std::uint64_t commands() const { return commands_; }  // commands sent to Redis
    const std::string& lastError() const { return lastError_; }

    std::vector<ListedServer> servers();
    std::vector<ListedRoom> rooms();

    net::Placement claimSeat(const std::string& version) override;
    net::Placement placeRoom(const std::string& version, const net::RoomSettings& s) override;
    net::Placement findRoom(const std::string& room) override;
    bool redeem(std::span<const std::uint8_t> ticket, net::Grant& grant,
                std::string& cause) override;
    void seated(const net::Room& room, const std::string& claim) override;
    void roomChanged(const net::Room& room) override;
    void roomClosed(const net::Room& room) override;
    std::string roomName(std::uint64_t n) override;

  private:
    struct Reply;
    bool connected();
    // Sends the commands as one pipeline; the replies in order, or false (all failed).
    bool run(const std::vector<std::vector<std::string>>& commands, std::vector<Reply>& replies);
    void fail(const std::string& error);
    void appendRoom(std::vector<std::vector<std::string>>& commands, const net::Room& room,
                    bool draining);
    void appendServer(std::vector<std::vector<std::string>>& commands, bool draining);
    net::Placement there(const std::string& address, const std::string& room, Ticket ticket);
    std::string key(const std::string& kind, const std::string& name) const;

    DirectoryOptions options_;
    TicketKey key_;
    std::unique_ptr<RedisLink> link_;
    std::string id_, address_;
    bool registered_ = false, draining_ = false;
    double lastAttempt_ = -1e9;
    std::uint64_t errors_ = 0, commands_ = 0;
    std::string lastError_;
    struct Local {
        std::string version;
        int members = 0;
        std::uint64_t createdMs = 0;
    };
    std::map<std::string, Local> local_;                   // the rooms here, as last told
    std::unordered_map<std::string, std::uint64_t> used_;  // redeemed tickets, until they end
};

}  // namespace brawler::fleet

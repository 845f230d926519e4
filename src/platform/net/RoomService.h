#pragma once
// The online room as the game sees it: connected?, is this object's network view owned here?,
// the owning member's nickname, remote calls and state streams. The default service is the
// offline one: not connected, every object owned here, a call to all runs at once on this
// copy and a call to others goes nowhere. The networked service replaces it in online play;
// tests replace it with a recording double.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Service.h"
#include "platform/core/TypeRegistry.h"

namespace brawler {

class World;
class NetworkView;

enum class RpcTarget { All, Others };

// Values written by an object's owner and read, in the same order, by every other copy.
class StateStream {
  public:
    bool isWriting() const { return writing_; }
    void send(const Json& v) { values_.push_back(v); }
    // The next value, or null once the stream is read out.
    Json receive() { return read_ < values_.size() ? values_[read_++] : Json(); }
    const std::vector<Json>& values() const { return values_; }
    void beginRead() { writing_ = false, read_ = 0; }
    void clear() { values_.clear(), read_ = 0, writing_ = true; }

  private:
    std::vector<Json> values_;
    std::size_t read_ = 0;
    bool writing_ = true;
};

// Implemented by components that take part in their object's state stream.
class StreamObserver {
  public:
    virtual ~StreamObserver() = default;
    virtual void onStreamWrite(StateStream&) {}
    virtual void onStreamRead(StateStream&) {}
};

class RoomService : public Service {
  public:
    explicit RoomService(World& world) : world_(world) {}

    virtual bool isConnected() const { return false; }
    virtual bool isHost() const { return true; }
    virtual int localMember() const { return 1; }
    virtual bool isMine(const NetworkView& view) const;
    virtual std::string nicknameOf(int member) const;
    // Sends a call through view; the sender's own copy runs a call to all at once.
    virtual void sendCall(NetworkView& view, const std::string& method, RpcTarget target,
                          const Json& args);

    // Runs a call that arrived for view: the first component of its object with an operation of
    // that name takes it (its one argument is args[0]). False when nothing could take it.
    bool deliverCall(NetworkView& view, const std::string& method, const Json& args);
    World& world() const { return world_; }

  private:
    World& world_;
};

}  // namespace brawler

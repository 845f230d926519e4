#pragma once
// The values one object's components write into its state stream on the owner, and read back,
// in the same order, on every other copy. Each networked object has one per send tick.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

namespace brawler {

using Json = nlohmann::ordered_json;

class StateStream {
  public:
    bool isWriting() const { return writing_; }
    void send(const Json& v) { values_.push_back(v); }
    // The writer says that what it sent repeats its last frame but for a clock: the room
    // service then treats the frame as unchanged (it waits for the keyframe, unless someone
    // new has to hear it), as it does one whose values are all the same.
    void markRepeat() { repeat_ = true; }
    bool repeats() const { return repeat_; }
    // The next value, or null once the stream is read out.
    Json receive() { return read_ < values_.size() ? values_[read_++] : Json(); }
    const std::vector<Json>& values() const { return values_; }
    void beginRead() { writing_ = false, read_ = 0; }
    void clear() { values_.clear(), read_ = 0, writing_ = true, repeat_ = false; }

  private:
    std::vector<Json> values_;
    std::size_t read_ = 0;
    bool writing_ = true;
    bool repeat_ = false;
};

}  // namespace brawler

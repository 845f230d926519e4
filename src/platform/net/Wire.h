#pragma once
// The room protocol's constants, the verified decode of a received buffer and the conversions
// between the game's JSON values and the wire's typed values. Messages are declared in
// protocol.fbs; protocol_generated.h is made from it by the build.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "protocol_generated.h"

namespace brawler::net {

using Json = nlohmann::ordered_json;  // the game's own JSON type

// Raised whenever protocol.fbs changes in a way old peers cannot read.
inline constexpr std::uint32_t kProtocolNumber = 4;
// The largest message either side accepts (ENet's own default would be 32 MB).
inline constexpr std::size_t kMaxMessageBytes = std::size_t{16} * 1024;
// Room operations, creations, removals and calls: reliable and ordered.
inline constexpr std::uint8_t kReliableChannel = 0;
// State streams: unreliable and sequenced.
inline constexpr std::uint8_t kStreamChannel = 1;
inline constexpr std::size_t kChannelCount = 2;
// A member's view ids are member * kViewBlock + n; ids below the block belong to the scene.
inline constexpr int kViewBlock = 1'000'000;
inline constexpr int kMaxMemberNumber = 255;
// Disconnect data: a peer that says goodbye on purpose (no rejoin is held for it).
inline constexpr std::uint32_t kGoodbye = 1;

// The message in buffer, or null with error set when the buffer is empty, too big, fails the
// FlatBuffers verifier or carries no body. Nothing reads the buffer before this passes.
const wire::Message* decodeMessage(const std::uint8_t* data, std::size_t size, std::string& error);
wire::Message* decodeMutableMessage(std::uint8_t* data, std::size_t size, std::string& error);

// Nulls, booleans, numbers and strings travel; anything else (arrays, objects) is refused
// with error set.
bool encodeValues(flatbuffers::FlatBufferBuilder& fbb, const Json& values,
                  flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>>& out,
                  std::string& error);
// A JSON array of the values (empty when v is null).
Json decodeValues(const flatbuffers::Vector<flatbuffers::Offset<wire::Value>>* v);

// One object's frame in a stream batch: the values its components wrote, in that order.
struct StreamFrame {
    int viewId = 0;
    Json values = Json::array();
};

// Appends one frame to a batch's packed frames (the layout is described in protocol.fbs);
// previousView is the view id of the frame before it in the batch, 0 for the first. Nulls,
// booleans, numbers, strings and bytes (JSON binary values) travel; a number that a float32
// holds exactly takes four bytes. False with error set, and out as it was, for anything else.
bool packFrame(std::vector<std::uint8_t>& out, int previousView, int viewId,
               const std::vector<Json>& values, std::string& error);
// Every frame of a batch, or false with error set when the bytes are not well formed.
bool unpackFrames(const flatbuffers::Vector<std::uint8_t>* frames, std::vector<StreamFrame>& out,
                  std::string& error);
// Only the view ids of a batch's frames (what the server checks), or false with error set.
bool frameViews(const flatbuffers::Vector<std::uint8_t>* frames, std::vector<int>& out,
                std::string& error);

// Finishes fbb with one message of body type t.
template <class T>
void finishMessage(flatbuffers::FlatBufferBuilder& fbb, flatbuffers::Offset<T> body) {
    fbb.Finish(wire::CreateMessage(fbb, wire::BodyTraits<T>::enum_value, body.Union()));
}

// Short name of a body type for log lines ("Call", "StreamBatch").
const char* bodyName(wire::Body b);
// Every field of a verified message as text, for logs and debugging.
std::string describeMessage(const std::uint8_t* data);

}  // namespace brawler::net

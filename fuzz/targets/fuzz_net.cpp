// The room protocol's decoder on arbitrary bytes: whatever passes the verifier is read in full
// (every field, as text) and stamped the way the server stamps a relayed message.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/Wire.h"

using namespace brawler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const wire::Message* m = net::decodeMessage(data, size, error);
    if (!m) return 0;
    (void)net::describeMessage(data);
    (void)net::bodyName(m->body_type());
    if (const auto* c = m->body_as_Call()) (void)net::decodeValues(c->args());
    if (const auto* s = m->body_as_StreamBatch()) {
        std::vector<net::StreamFrame> frames;
        std::vector<int> views;
        const bool whole = net::unpackFrames(s->frames(), frames, error);
        // The server's look at the views alone refuses exactly what the full read refuses.
        if (net::frameViews(s->frames(), views, error) != whole) __builtin_trap();
        for (const net::StreamFrame& f : frames) (void)f.values.dump();
    }
    if (const auto* c = m->body_as_Create())
        if (c->creation()) (void)net::decodeValues(c->creation()->data());
    std::vector<std::uint8_t> copy(data, data + size);
    wire::Message* mut = net::decodeMutableMessage(copy.data(), copy.size(), error);
    if (mut->body_type() == wire::Body_Call)
        static_cast<wire::Call*>(mut->mutable_body())->mutate_sender(3);
    if (mut->body_type() == wire::Body_StreamBatch)
        static_cast<wire::StreamBatch*>(mut->mutable_body())->mutate_sender(3);
    return 0;
}

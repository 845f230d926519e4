/*
 * Makes the random tokens that win a seat back, compares them and copies them to and from the
 * wire's 16-byte field, with all zeros standing for no token.
 */
#include "platform/net/RejoinToken.h"

#include <algorithm>

#include "platform/os/SecureRandom.h"

namespace brawler::net {

bool makeRejoinToken(RejoinToken& out) {
    // All zeros is what an absent token reads as: never hand it out.
    for (int attempt = 0; attempt < 4; ++attempt)
        if (secureRandomBytes(out.data(), out.size()) &&
            std::any_of(out.begin(), out.end(), [](std::uint8_t b) { return b != 0; }))
            return true;
    // Four draws failed or came out all zeros; out holds no usable token then.
    return false;
}

bool sameToken(const RejoinToken& a, const RejoinToken& b) {
    // volatile keeps the compiler from ending the loop early once a difference is found.
    volatile std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff = static_cast<std::uint8_t>(diff | (a[i] ^ b[i]));
    return diff == 0;
}

wire::Token toWire(const RejoinToken& t) {
    return wire::Token(flatbuffers::span<const std::uint8_t, 16>(t.data(), t.size()));
}

RejoinToken fromWire(const wire::Token* t) {
    RejoinToken out{};
    if (t)
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = t->bytes()->Get(static_cast<flatbuffers::uoffset_t>(i));
    return out;
}

}  // namespace brawler::net

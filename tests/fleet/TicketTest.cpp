// The fleet's join tickets: what one secret signs, another refuses, and every byte counts.
#include <gtest/gtest.h>

#include "platform/fleet/Ticket.h"

namespace brawler::fleet {
namespace {

// Builds the Join ticket the tests start from, the same on each call. The nonce bytes step by
// seven and wrap at 256, so byte 36 would be 252 and byte 37 would be 3. Neighbouring bytes
// therefore differ, and a nonce that came back shifted or zeroed would not compare equal.
Ticket sample() {
    Ticket t;
    t.kind = Ticket::Kind::Join;
    t.server = "5f71b7932c948d3d";
    t.room = "room-5f71b7932c948d3d-7";
    t.version = "1";
    t.settings.maxPlayers = 4;
    t.expiresMs = 1'800'000'000'123;
    for (std::size_t i = 0; i < t.nonce.size(); ++i) t.nonce[i] = static_cast<std::uint8_t>(i * 7);
    return t;
}

TEST(Ticket, WhatOneSecretSignsItOpensWholeAndAnotherRefuses) {
    TicketKey key, other;
    std::string error;
    ASSERT_TRUE(key.fromSecret("the fleet's secret, 32 bytes long", error)) << error;
    ASSERT_TRUE(other.fromSecret("another fleet's secret entirely", error)) << error;
    Ticket create = sample();
    // The second ticket covers what the sample does not: another kind, an empty room that must
    // come back empty, and other settings.
    create.kind = Ticket::Kind::Create;
    create.room.clear();
    create.settings = {2, false, true};
    for (const Ticket& t : {sample(), create}) {
        const std::vector<std::uint8_t> bytes = key.sign(t);
        Ticket back;
        std::string cause;
        ASSERT_TRUE(key.open(bytes, back, cause)) << cause;
        EXPECT_EQ(back.kind, t.kind);
        EXPECT_EQ(back.server, t.server);
        EXPECT_EQ(back.room, t.room);
        EXPECT_EQ(back.version, t.version);
        EXPECT_EQ(back.expiresMs, t.expiresMs);
        EXPECT_EQ(back.nonce, t.nonce);
        EXPECT_EQ(back.settings.maxPlayers, t.settings.maxPlayers);
        EXPECT_EQ(back.settings.visible, t.settings.visible);
        EXPECT_EQ(back.settings.open, t.settings.open);
        // The same bytes under the other key must fail, and with the signature cause, not a
        // complaint about their form.
        EXPECT_FALSE(other.open(bytes, back, cause));
        EXPECT_EQ(cause, "it is not signed with this fleet's secret");
    }
}

TEST(Ticket, AnyChangedByteOrLengthIsRefused) {
    TicketKey key;
    std::string error;
    ASSERT_TRUE(key.fromSecret("the fleet's secret, 32 bytes long", error));
    const std::vector<std::uint8_t> good = key.sign(sample());
    Ticket out;
    std::string cause;
    // Flips the lowest bit of one byte at a time. XOR with 1 always alters the value, so no round
    // can pass by leaving the ticket as it was. The cause is not compared here, only the refusal.
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::vector<std::uint8_t> bad = good;
        bad[i] ^= 0x01;
        EXPECT_FALSE(key.open(bad, out, cause)) << "byte " << i;
    }
    // Truncated tickets, from nothing at all to a single byte short of the whole.
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{32}, good.size() - 1}) {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_FALSE(key.open(cut, out, cause)) << n << " bytes";
    }
    std::vector<std::uint8_t> huge(4096, 0xab);
    EXPECT_FALSE(key.open(huge, out, cause));
    EXPECT_EQ(cause, "it is not a ticket");
}

TEST(Ticket, ASecretShorterThanSixteenBytesIsRefused) {
    TicketKey key;
    std::string error;
    EXPECT_FALSE(key.fromSecret("short", error));
    EXPECT_NE(error.find("16 bytes"), std::string::npos) << error;
    Ticket out;
    std::string cause;
    // A key whose secret was refused must not open anything afterwards either.
    EXPECT_FALSE(key.open(std::vector<std::uint8_t>(80, 1), out, cause));
}

}  // namespace
}  // namespace brawler::fleet

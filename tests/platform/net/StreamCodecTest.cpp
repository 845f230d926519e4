#include <gtest/gtest.h>

#include <limits>

#include "platform/net/StreamCodec.h"

namespace brawler::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using net::StreamReader;
using net::StreamWriter;

// The layout is what the wire and every stream component rely on: little-endian, varints low
// bits first, zigzag for signed ones.
TEST(StreamCodec, WritesTheDocumentedBytesAndReadsThemBack) {
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    Bytes out;
    StreamWriter w(out);
    w.u16(0x1234);
    w.u32(0xa1b2c3d4);
    w.i16(-2);
    w.i8(-128);
    w.varint(300);
    w.signedVarint(-1);
    w.signedVarint(1);
    w.step(1'000'000, 999'998);
    const std::uint8_t text[] = {'h', 'i'};
    w.blob(text, 2);
    EXPECT_EQ(out, (Bytes{0x34, 0x12, 0xd4, 0xc3, 0xb2, 0xa1, 0xfe, 0xff, 0x80, 0xac, 0x02, 0x01,
                          0x02, 0x03, 0x02, 'h', 'i'}));
    w.f32(-1.5f);
    w.f64(1e300);
    for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{127}, std::uint64_t{128}, u64max})
        w.varint(v);
    for (std::int64_t v : {i64min, i64max, std::int64_t{-64}}) w.signedVarint(v);
    const int ints[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0};
    w.step(0, ints[0]);
    w.step(ints[0], ints[1]);  // the whole int range in one step
    w.step(ints[1], ints[2]);

    StreamReader r(out);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0xa1b2c3d4u);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i8(), -128);
    EXPECT_EQ(r.varint(), 300u);
    EXPECT_EQ(r.signedVarint(), -1);
    EXPECT_EQ(r.signedVarint(), 1);
    int id = 1'000'000;
    EXPECT_TRUE(r.step(id));
    EXPECT_EQ(id, 999'998);
    ASSERT_EQ(r.varint(), 2u);
    const std::uint8_t* p = r.take(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + 2), Bytes(text, text + 2));
    EXPECT_EQ(r.f32(), -1.5f);
    EXPECT_EQ(r.f64(), 1e300);
    for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{127}, std::uint64_t{128}, u64max})
        EXPECT_EQ(r.varint(), v);
    for (std::int64_t v : {i64min, i64max, std::int64_t{-64}}) EXPECT_EQ(r.signedVarint(), v);
    id = 0;
    for (int v : ints) {
        EXPECT_TRUE(r.step(id));
        EXPECT_EQ(id, v);
    }
    EXPECT_TRUE(r.done());
}

// Hostile bytes: each read fails cleanly (no overflow, nothing read past the end), and once a
// read has failed every later one gives 0, however many bytes are left.
TEST(StreamCodec, BadBytesFailTheReadAndTheFailureSticks) {
    struct Case {
        const char* name;
        Bytes bytes;
        int start;  // the value a step moves on from
    };
    const Case cases[] = {
        {"varint cut short", {0x80, 0x80}, 0},
        {"varint that never ends", Bytes(10, 0xff), 0},
        {"varint past 64 bits", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}, 0},
        // The largest signed varint, from a view past zero: the sum would overflow int64.
        {"step of int64 max",
         {0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},
         1'000'001},
        {"step of int64 min", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, -1},
        {"step past int max", {0x02}, std::numeric_limits<int>::max()},
        {"step below int min", {0x01}, std::numeric_limits<int>::min()},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        Bytes bytes = c.bytes;
        bytes.insert(bytes.end(),
                     {0x05, 0x05, 0x05, 0x05});  // readable, were it not for the failure
        StreamReader r(bytes.data(), c.bytes.size());
        int id = c.start;
        EXPECT_FALSE(r.step(id)) << c.name;
        EXPECT_EQ(id, c.start) << c.name;
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.u8(), 0) << c.name;
        EXPECT_EQ(r.remaining(), 0u) << c.name;
        EXPECT_FALSE(r.more()) << c.name;
        EXPECT_FALSE(r.done()) << c.name;
    }
    const Bytes three = {1, 2, 3};
    StreamReader r(three);
    EXPECT_EQ(r.take(4), nullptr);  // more than is there
    EXPECT_EQ(r.u8(), 0);
    StreamReader wide(three);
    EXPECT_EQ(wide.u32(), 0u);  // a number cut short reads as nothing
    EXPECT_FALSE(wide.ok());
    StreamReader fine(three);
    EXPECT_EQ(fine.u16(), 0x0201);
    EXPECT_TRUE(fine.more());
    EXPECT_FALSE(fine.done());
}

}  // namespace
}  // namespace brawler::test

/*
 * Checks the wire format from both ends: JSON values and stream frames are packed into FlatBuffers
 * messages, read back, and compared with what went in. One helper builds a finished call, which
 * the round trip reads as it is and the bad-buffer test damages in several ways. Stream frames go
 * into a plain byte list where a view id is written against the one before it, so they must be
 * read in the order they were packed. Refused input has to give a failure and a text naming the
 * cause.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/net/Wire.h"

namespace brawler::test {
namespace {

using net::Json;

// The values are encoded before CreateCall because FlatBuffers cannot build a vector or string
// while a table is open; the string, being an argument, is finished in time too. The check is
// EXPECT because ASSERT returns without a value and would not compile in a function that returns
// one. The released buffer owns its bytes, so it outlives the builder.
flatbuffers::DetachedBuffer call(const Json& args) {
    flatbuffers::FlatBufferBuilder b;
    // Otherwise a scalar equal to its schema default is left out of the buffer.
    b.ForceDefaults(true);
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>> v;
    std::string err;
    EXPECT_TRUE(net::encodeValues(b, args, v, err)) << err;
    net::finishMessage(b, wire::CreateCall(b, 5, b.CreateString("Hit"), wire::Target_All, v, 0));
    return b.Release();
}

TEST(Wire, ValuesTravelWithTheirTypesAndInOrder) {
    // 9000000000 needs more than 32 bits, so a number narrowed on the way would fail the
    // comparison.
    const Json args = Json::array({true, -3, 2.5, "Rina", nullptr, 9000000000LL});
    auto buf = call(args);
    std::string err;
    // The message is read in place: m points into buf, which must stay alive as long as m is used.
    const wire::Message* m = net::decodeMessage(buf.data(), buf.size(), err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_EQ(net::decodeValues(m->body_as_Call()->args()), args);
}

TEST(Wire, ListsAndObjectsAreRefusedBeforeAnythingIsSent) {
    // A list and an object are each refused as an element; the last case is an object where the
    // argument list itself should be.
    for (const Json& bad : {Json::array({Json::array({1})}), Json::array({Json::object()}),
                            Json::object({{"a", 1}})}) {
        flatbuffers::FlatBufferBuilder b;
        flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>> v;
        std::string err;
        EXPECT_FALSE(net::encodeValues(b, bad, v, err)) << bad.dump();
        EXPECT_FALSE(err.empty());
    }
}

TEST(Wire, EveryBadBufferIsRefusedWithACause) {
    auto good = call(Json::array({1}));
    std::vector<std::uint8_t> bytes(good.data(), good.data() + good.size());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* cause;
    };
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    std::vector<std::uint8_t> offset = bytes;
    offset[0] = 0xff;  // the root table points outside the buffer
    // One byte too long and all zeros: the expected cause is the limit, so the length has to be
    // reported and not the meaningless content.
    std::vector<std::uint8_t> big(net::kMaxMessageBytes + 1, 0);
    // A well-formed buffer whose message has no fields set. Its structure holds, so it needs a
    // cause of its own instead of "malformed".
    flatbuffers::FlatBufferBuilder empty;
    empty.Finish(wire::CreateMessage(empty));
    std::vector<std::uint8_t> bodiless(empty.GetBufferPointer(),
                                       empty.GetBufferPointer() + empty.GetSize());
    const std::vector<Case> cases = {
        {"empty", {}, "empty"},
        {"cut short", cut, "malformed"},
        {"root out of range", offset, "malformed"},
        {"over the limit", big, "limit 16384"},
        {"no body", bodiless, "without a body"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(net::decodeMessage(c.bytes.data(), c.bytes.size(), err), nullptr) << c.name;
        EXPECT_NE(err.find(c.cause), std::string::npos) << c.name << ": " << err;
    }
    std::string err;
    // The undamaged bytes still decode, which shows that the refusals above come from the damage
    // and not from the call they were made from.
    EXPECT_NE(net::decodeMessage(bytes.data(), bytes.size(), err), nullptr);
}

// Frames of a stream batch: every kind of value, views up and down, read back as written.
TEST(Wire, StreamFramesTravelWithTheirViewsTypesAndOrder) {
    // The views step by +2000001 from zero, then +6, -2000002 and -45, so both directions are
    // covered. 0.1 has no exact float form and would come back changed if it were stored as one,
    // while the largest float has one. The frame without values must still keep its place.
    const std::vector<net::StreamFrame> frames = {
        {2'000'001, Json::array({true, false, nullptr, -3, 9000000000LL, 2.5, 0.1, "Rina",
                                 "D\u00e1rah \u2665 \U0001F600"})},
        {2'000'007, Json::array({Json::binary({0, 255, 7}), Json::binary({}), ""})},
        {5, Json::array()},
        {-40, Json::array({-1e300, 18446744073709551615ULL, std::numeric_limits<float>::max()})},
    };
    std::vector<std::uint8_t> packed;
    // The first frame is measured from 0. unpackFrames is given no starting view, so packing from
    // another number would shift the ids read back.
    int previous = 0;
    for (const net::StreamFrame& f : frames) {
        std::string err;
        ASSERT_TRUE(net::packFrame(packed, previous, f.viewId, f.values, err)) << err;
        previous = f.viewId;
    }
    flatbuffers::FlatBufferBuilder b;
    b.ForceDefaults(true);
    net::finishMessage(b, wire::CreateStreamBatch(b, 9, b.CreateVector(packed), 0));
    std::string err;
    const wire::Message* m = net::decodeMessage(b.GetBufferPointer(), b.GetSize(), err);
    ASSERT_NE(m, nullptr) << err;
    std::vector<net::StreamFrame> back;
    ASSERT_TRUE(net::unpackFrames(m->body_as_StreamBatch()->frames(), back, err)) << err;
    ASSERT_EQ(back.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(back[i].viewId, frames[i].viewId);
        EXPECT_EQ(back[i].values.size(), frames[i].values.size());
        // Numbers are compared as doubles without any tolerance. 18446744073709551615 rounds to
        // 2^64 on both sides and so still matches; the other integers are small enough to convert
        // exactly.
        for (std::size_t k = 0; k < frames[i].values.size(); ++k)
            if (frames[i].values[k].is_number())  // unsigned past int64 comes back a double
                EXPECT_EQ(back[i].values[k].get<double>(), frames[i].values[k].get<double>());
            else
                EXPECT_EQ(back[i].values[k], frames[i].values[k]) << i << " " << k;
    }
    // Reading the views alone must give the same ids in the same order, including the frame that
    // holds no values.
    std::vector<int> views;
    ASSERT_TRUE(net::frameViews(m->body_as_StreamBatch()->frames(), views, err));
    EXPECT_EQ(views, (std::vector<int>{2'000'001, 2'000'007, 5, -40}));
}

TEST(Wire, AStreamFrameWithAListOrObjectIsRefusedAndLeavesTheBatchAsItWas) {
    std::vector<std::uint8_t> packed;
    std::string err;
    ASSERT_TRUE(net::packFrame(packed, 0, 7, {Json(1)}, err));
    const auto before = packed;
    // The good value 2 stands before the bad one, so the refusal comes after a value that could
    // already have been written; the batch must still equal the copy, byte for byte.
    for (const Json& bad : {Json::array({1}), Json::object({{"a", 1}})}) {
        EXPECT_FALSE(net::packFrame(packed, 7, 8, {Json(2), bad}, err)) << bad.dump();
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(packed, before);
    }
}

TEST(Wire, MalformedStreamFramesAreRefusedWhole) {
    const std::vector<std::vector<std::uint8_t>> cases = {
        {0x02},                              // a view and nothing more
        {0x02, 0x01, 0x03},                  // an integer that is not there
        {0x02, 0x01, 0x09},                  // no such kind
        {0x02, 0x01, 0x04, 0x00, 0x00},      // a float cut short
        {0x02, 0x01, 0x06, 0x05, 'R', 'i'},  // text longer than what is left
        {0x02, 0x7f, 0x00},                  // more values than bytes
        {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},  // endless
        {0xfe, 0xff, 0xff, 0xff, 0x7f, 0x00},              // a view past the int range
        {0x02, 0x00, 0xff, 0xff, 0xff, 0xff, 0x1f, 0x00},  // the second view below it
        // A member's view, then a step of the largest int64: the sum overflows int64 itself.
        {0x82, 0x89, 0x7a, 0x00, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0x00},
        // A second view of more than 64 bits.
        {0x02, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0x00},
    };
    for (const auto& bytes : cases) {
        flatbuffers::FlatBufferBuilder b;
        b.Finish(b.CreateVector(bytes));
        // The root here is the bare byte vector, the type that frames() hands out, so the readers
        // meet the bytes with no message around them. It points into the builder's memory, hence
        // the builder lives through the whole pass.
        const auto* v =
            flatbuffers::GetRoot<flatbuffers::Vector<std::uint8_t>>(b.GetBufferPointer());
        std::vector<net::StreamFrame> frames;
        std::vector<int> views;
        std::string err;
        EXPECT_FALSE(net::unpackFrames(v, frames, err)) << testing::PrintToString(bytes);
        EXPECT_NE(err.find("malformed"), std::string::npos) << err;
        // The server's look at the views alone walks every value too.
        EXPECT_FALSE(net::frameViews(v, views, err)) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace brawler::test

#include <gtest/gtest.h>

#include "platform/net/Wire.h"

namespace brawler::test {
namespace {

using net::Json;

flatbuffers::DetachedBuffer call(const Json& args) {
    flatbuffers::FlatBufferBuilder b;
    b.ForceDefaults(true);
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>> v;
    std::string err;
    EXPECT_TRUE(net::encodeValues(b, args, v, err)) << err;
    net::finishMessage(b, wire::CreateCall(b, 5, b.CreateString("Hit"), wire::Target_All, v, 0));
    return b.Release();
}

TEST(Wire, ValuesTravelWithTheirTypesAndInOrder) {
    const Json args = Json::array({true, -3, 2.5, "Rina", nullptr, 9000000000LL});
    auto buf = call(args);
    std::string err;
    const wire::Message* m = net::decodeMessage(buf.data(), buf.size(), err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_EQ(net::decodeValues(m->body_as_Call()->args()), args);
}

TEST(Wire, ListsAndObjectsAreRefusedBeforeAnythingIsSent) {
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
    std::vector<std::uint8_t> big(net::kMaxMessageBytes + 1, 0);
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
    EXPECT_NE(net::decodeMessage(bytes.data(), bytes.size(), err), nullptr);
}

}  // namespace
}  // namespace brawler::test

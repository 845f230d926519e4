#include "platform/net/Wire.h"

#include <flatbuffers/minireflect.h>

namespace brawler::net {

namespace {

bool checkSize(std::size_t size, std::string& error) {
    if (size == 0) return error = "empty message", false;
    if (size > kMaxMessageBytes)
        return error = "message of " + std::to_string(size) + " bytes (limit " +
                       std::to_string(kMaxMessageBytes) + ")",
               false;
    return true;
}

bool verify(const std::uint8_t* data, std::size_t size, std::string& error) {
    if (!checkSize(size, error)) return false;
    // Depth and table counts well above any real message, far below what would cost time.
    flatbuffers::Verifier v(data, size, 16, 4096);
    if (!wire::VerifyMessageBuffer(v)) return error = "malformed message", false;
    const wire::Message* m = wire::GetMessage(data);
    if (m->body_type() == wire::Body_NONE || !m->body())
        return error = "message without a body", false;
    return true;
}

}  // namespace

const wire::Message* decodeMessage(const std::uint8_t* data, std::size_t size, std::string& error) {
    return verify(data, size, error) ? wire::GetMessage(data) : nullptr;
}

wire::Message* decodeMutableMessage(std::uint8_t* data, std::size_t size, std::string& error) {
    return verify(data, size, error) ? wire::GetMutableMessage(data) : nullptr;
}

bool encodeValues(flatbuffers::FlatBufferBuilder& fbb, const Json& values,
                  flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>>& out,
                  std::string& error) {
    std::vector<flatbuffers::Offset<wire::Value>> items;
    if (!values.is_null() && !values.is_array()) return error = "values must be a list", false;
    if (values.is_array()) items.reserve(values.size());
    for (const Json& v : values.is_array() ? values : Json::array()) {
        flatbuffers::Offset<flatbuffers::String> s;
        if (v.is_string()) s = fbb.CreateString(v.get_ref<const std::string&>());
        wire::ValueBuilder b(fbb);
        if (v.is_null()) {
            b.add_kind(wire::ValueKind_Null);
        } else if (v.is_boolean()) {
            b.add_kind(wire::ValueKind_Bool), b.add_b(v.get<bool>());
        } else if (v.is_number_integer()) {
            b.add_kind(wire::ValueKind_Int), b.add_i(v.get<std::int64_t>());
        } else if (v.is_number()) {
            b.add_kind(wire::ValueKind_Float), b.add_f(v.get<double>());
        } else if (v.is_string()) {
            b.add_kind(wire::ValueKind_Text), b.add_s(s);
        } else {
            return error = "only nulls, booleans, numbers and strings can be sent", false;
        }
        items.push_back(b.Finish());
    }
    out = fbb.CreateVector(items);
    return true;
}

Json decodeValues(const flatbuffers::Vector<flatbuffers::Offset<wire::Value>>* v) {
    Json out = Json::array();
    if (!v) return out;
    for (const wire::Value* x : *v) {
        switch (x->kind()) {
            case wire::ValueKind_Bool:
                out.push_back(x->b());
                break;
            case wire::ValueKind_Int:
                out.push_back(x->i());
                break;
            case wire::ValueKind_Float:
                out.push_back(x->f());
                break;
            case wire::ValueKind_Text:
                out.push_back(x->s() ? x->s()->str() : std::string());
                break;
            default:
                out.push_back(nullptr);
                break;
        }
    }
    return out;
}

std::string describeMessage(const std::uint8_t* data) {
    return flatbuffers::FlatBufferToString(data, wire::MessageTypeTable());
}

const char* bodyName(wire::Body b) {
    const char* n = wire::EnumNameBody(b);
    return n && *n ? n : "unknown";
}

}  // namespace brawler::net

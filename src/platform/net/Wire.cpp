/*
 * Checks incoming messages and converts JSON values to and from their two wire forms. encodeValues
 * and decodeValues use a FlatBuffers list of tables, while packFrame, unpackFrames and frameViews
 * use the denser byte codec for state streams. Each packed frame stores its view id as a step from
 * the frame before it, so a batch can only be read from its start and in order. Both frame readers
 * share readFrames, and failures come back as false or null with error set.
 */
#include "platform/net/Wire.h"

#include <flatbuffers/minireflect.h>

#include <functional>
#include <limits>

#include "platform/net/StreamCodec.h"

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

// The checks run from cheap to costly, and the root is only read once the verifier has accepted
// the whole buffer. The decode functions rely on this, as getting the root does no checking of its
// own.
bool verify(const std::uint8_t* data, std::size_t size, std::string& error) {
    if (!checkSize(size, error)) return false;
    // Depth and table counts well above any real message, far below what would cost time.
    flatbuffers::Verifier v(data, size, 16, 4096);
    if (!wire::VerifyMessageBuffer(v)) return error = "malformed message", false;
    const wire::Message* m = wire::GetMessage(data);
    // The verifier accepts a message whose union is absent, so that case is turned away here and
    // callers can use the body without a null test.
    if (m->body_type() == wire::Body_NONE || !m->body())
        return error = "message without a body", false;
    return true;
}

// The packed values of stream frames.
enum class Packed : std::uint8_t { Null, False, True, Int, Float, Double, Text, Bytes };

// The enumerator's position is the tag byte on the wire, so reordering Packed or inserting into
// its middle changes the format for both ends.
std::uint8_t kind(Packed k) {
    return static_cast<std::uint8_t>(k);
}

// Picks the smallest form that keeps the value: 7 becomes an Int of two bytes with its tag, 0.5 a
// Float of five, 0.1 a Double of nine. An unsigned number above the int64 maximum does not fit Int
// and goes as a Double, rounded to that type's precision.
void putNumber(StreamWriter& out, const Json& v) {
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return out.u8(kind(Packed::Double)), out.f64(v.get<double>());
    if (v.is_number_integer())
        return out.u8(kind(Packed::Int)), out.signedVarint(v.get<std::int64_t>());
    const double d = v.get<double>();
    const auto f = static_cast<float>(d);
    // NaN never equals itself, so it takes the Double path.
    if (static_cast<double>(f) == d) return out.u8(kind(Packed::Float)), out.f32(f);
    out.u8(kind(Packed::Double)), out.f64(d);
}

// Writes a tag and then the payload; null and booleans are the tag alone. Arrays and objects give
// false before any of their bytes are written.
bool putValue(StreamWriter& out, const Json& v) {
    if (v.is_null()) {
        out.u8(kind(Packed::Null));
    } else if (v.is_boolean()) {
        out.u8(kind(v.get<bool>() ? Packed::True : Packed::False));
    } else if (v.is_number()) {
        putNumber(out, v);
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        out.u8(kind(Packed::Text));
        out.blob(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    } else if (v.is_binary()) {
        const auto& b = v.get_binary();
        out.u8(kind(Packed::Bytes));
        out.blob(b.data(), b.size());
    } else {
        return false;
    }
    return true;
}

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past
// U+10FFFF (what the JSON writer refuses).
bool validUtf8(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t c = p[i];
        std::size_t more = 0;
        // The range allowed for the first continuation byte. Some lead bytes narrow it below;
        // later continuation bytes take the full 0x80 to 0xbf.
        std::uint8_t lo = 0x80, hi = 0xbf;
        if (c < 0x80) {
            more = 0;
        } else if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            // 0xe0 followed by less than 0xa0 would be an overlong form, and 0xed followed by more
            // than 0x9f a surrogate. 0xf0 and 0xf4 are narrowed likewise, against overlong forms
            // and code points past U+10FFFF.
            if (c == 0xe0) lo = 0xa0;
            if (c == 0xed) hi = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0) lo = 0x90;
            if (c == 0xf4) hi = 0x8f;
        } else {
            return false;
        }
        // A sequence cut off by the end is refused before its missing bytes are read. The
        // subtraction cannot wrap, because i is below n.
        if (n - i - 1 < more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const std::uint8_t b = p[i + k];
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf)) return false;
        }
        i += more + 1;
    }
    return true;
}

// Reads packed frames; a failed read sticks (the codec's reader).
struct FrameReader {
    StreamReader in;

    // One value into out (when not null), or only past it.
    void value(Json* out) {
        // On empty input this reads as 0, the Null tag, but the reader has failed by then, so
        // nothing is appended at the end.
        const auto k = static_cast<Packed>(in.u8());
        Json v;
        switch (k) {
            case Packed::Null:
                break;
            case Packed::False:
            case Packed::True:
                v = k == Packed::True;
                break;
            case Packed::Int:
                v = in.signedVarint();
                break;
            case Packed::Float:
                v = static_cast<double>(in.f32());
                break;
            case Packed::Double:
                v = in.f64();
                break;
            case Packed::Text:
            case Packed::Bytes: {
                const std::uint64_t n = in.varint();
                const std::uint8_t* p = in.take(n);
                // Text is checked even when values are skipped, so frameViews refuses the same
                // frames as unpackFrames.
                if (p && k == Packed::Text && !validUtf8(p, n)) in.fail();
                if (!p || !out || !in.ok()) break;
                if (k == Packed::Text)
                    v = std::string(reinterpret_cast<const char*>(p), n);
                else
                    v = Json::binary(std::vector<std::uint8_t>(p, p + n));
                break;
            }
            default:
                in.fail();
                break;
        }
        if (in.ok() && out) out->push_back(std::move(v));
    }
    // One frame, its view id from the one before it; values is null to skip them.
    bool frame(int& id, Json* values) {
        if (!in.step(id)) return false;
        const std::uint64_t n = in.varint();
        // Without this a few bytes could claim an enormous number of values.
        if (n > in.remaining()) return in.fail();  // a byte a value at least
        for (std::uint64_t i = 0; i < n && in.ok(); ++i) value(values);
        return in.ok();
    }
};

// Ids start from 0, so the first frame of a batch has to be packed with a previous view of 0.
// Views 1001 and 1002 are then stored as steps of 1001 and 1. Frames ahead of a malformed one have
// already been handed to each when this returns false.
bool readFrames(const flatbuffers::Vector<std::uint8_t>* frames,
                const std::function<void(int, Json*)>& each, bool withValues, std::string& error) {
    if (!frames) return true;
    FrameReader reader{StreamReader(frames->data(), frames->size())};
    int id = 0;
    while (reader.in.more()) {
        Json values = withValues ? Json::array() : Json();  // the server only reads the ids
        // The failure sticks in the reader, so the check after the loop reports it.
        if (!reader.frame(id, withValues ? &values : nullptr)) break;
        each(id, &values);
    }
    if (!reader.in.ok()) return error = "malformed stream frames", false;
    return true;
}

}  // namespace

// The result points into data and is valid only as long as those bytes are.
const wire::Message* decodeMessage(const std::uint8_t* data, std::size_t size, std::string& error) {
    return verify(data, size, error) ? wire::GetMessage(data) : nullptr;
}

// Changes made through the result are written into the caller's own buffer.
wire::Message* decodeMutableMessage(std::uint8_t* data, std::size_t size, std::string& error) {
    return verify(data, size, error) ? wire::GetMutableMessage(data) : nullptr;
}

// A null values gives an empty list. Unlike packFrame, this form takes no binary values.
bool encodeValues(flatbuffers::FlatBufferBuilder& fbb, const Json& values,
                  flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>>& out,
                  std::string& error) {
    std::vector<flatbuffers::Offset<wire::Value>> items;
    if (!values.is_null() && !values.is_array()) return error = "values must be a list", false;
    if (values.is_array()) items.reserve(values.size());
    for (const Json& v : values.is_array() ? values : Json::array()) {
        flatbuffers::Offset<flatbuffers::String> s;
        // FlatBuffers cannot build a string while a table is open, so it is created before the
        // ValueBuilder.
        if (v.is_string()) s = fbb.CreateString(v.get_ref<const std::string&>());
        wire::ValueBuilder b(fbb);
        if (v.is_null()) {
            b.add_kind(wire::ValueKind_Null);
        } else if (v.is_boolean()) {
            b.add_kind(wire::ValueKind_Bool), b.add_b(v.get<bool>());
        } else if (v.is_number_integer()) {
            // Integers are tested before numbers in general, since is_number is true for them as
            // well and would send them as floats.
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

// Each entry yields exactly one element, so positions survive: an unknown kind becomes null and a
// text without its string becomes an empty one. An absent list gives an empty array.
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

// Appends one frame: the id step, the value count, then the values. View 9 after view 7 with the
// single value true gives the bytes 4, 1, 2: the zigzag of 2, the count and the True tag.
bool packFrame(std::vector<std::uint8_t>& out, int previousView, int viewId,
               const std::vector<Json>& values, std::string& error) {
    const std::size_t was = out.size();
    StreamWriter w(out);
    w.step(previousView, viewId);
    w.varint(values.size());
    for (const Json& v : values)
        if (!putValue(w, v)) {
            // Cuts off the partial frame, so the frames packed earlier stay readable. The next
            // frame must still be stepped from the last one that succeeded.
            out.resize(was);
            return error = "only nulls, booleans, numbers, strings and bytes can be streamed",
                   false;
        }
    return true;
}

bool unpackFrames(const flatbuffers::Vector<std::uint8_t>* frames, std::vector<StreamFrame>& out,
                  std::string& error) {
    out.clear();
    return readFrames(
        frames,
        [&](int id, Json* values) {
            // The array belongs to this frame alone, as readFrames makes a new one each round, so
            // it can be moved out.
            out.push_back({id, std::move(*values)});
        },
        true, error);
}

// Walks the values too, because only reading past them finds the next id.
bool frameViews(const flatbuffers::Vector<std::uint8_t>* frames, std::vector<int>& out,
                std::string& error) {
    out.clear();
    return readFrames(
        frames, [&](int id, Json*) { out.push_back(id); }, false, error);
}

// Takes no size and so cannot check bounds: data must already have passed decodeMessage or
// decodeMutableMessage.
std::string describeMessage(const std::uint8_t* data) {
    return flatbuffers::FlatBufferToString(data, wire::MessageTypeTable());
}

const char* bodyName(wire::Body b) {
    const char* n = wire::EnumNameBody(b);
    // The generated lookup gives an empty name for a value outside the enum.
    return n && *n ? n : "unknown";
}

}  // namespace brawler::net

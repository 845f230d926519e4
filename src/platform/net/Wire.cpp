/*
 * Checks, reads and builds the messages that cross the network. Whole messages are FlatBuffers,
 * verified once by the decode functions and then read in place. Call arguments travel as tables of
 * values, while stream frames use a tighter byte packing inside a byte vector, which the
 * FlatBuffers verifier cannot look into. FrameReader therefore does its own bounds checks on them.
 * packFrame and FrameReader must agree on every tag, length and id difference, so a change to one
 * needs the same change in the other.
 */
#include "platform/net/Wire.h"

#include <flatbuffers/minireflect.h>

#include <cstring>
#include <functional>
#include <limits>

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
    // The size comes first, so the verifier never walks an oversized buffer.
    if (!checkSize(size, error)) return false;
    // Depth and table counts well above any real message, far below what would cost time.
    flatbuffers::Verifier v(data, size, 16, 4096);
    if (!wire::VerifyMessageBuffer(v)) return error = "malformed message", false;
    const wire::Message* m = wire::GetMessage(data);
    // The verifier lets a message without a body through, because table fields are optional;
    // callers may rely on body() after this.
    if (m->body_type() == wire::Body_NONE || !m->body())
        return error = "message without a body", false;
    return true;
}

// The packed values of stream frames.
enum class Packed : std::uint8_t { Null, False, True, Int, Float, Double, Text, Bytes };

// The tag byte is the enumerator's number, so the order of Packed is part of the wire format.
void putKind(std::vector<std::uint8_t>& out, Packed kind) {
    out.push_back(static_cast<std::uint8_t>(kind));
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. Zero
// still takes one byte, and a full 64-bit value takes ten.
void putVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

// Moves the sign to the lowest bit so that small negative numbers stay short as varints: 0, -1, 1,
// -2 become 0, 1, 2, 3.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ (v < 0 ? ~std::uint64_t{0} : 0);
}

template <class T>
void putRaw(std::vector<std::uint8_t>& out, T v) {
    std::uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.insert(out.end(), b, b + sizeof v);  // little-endian machines only, as FlatBuffers
}

void putBlob(std::vector<std::uint8_t>& out, Packed kind, const std::uint8_t* data,
             std::size_t size) {
    putKind(out, kind);
    putVarint(out, size);
    out.insert(out.end(), data, data + size);
}

void putNumber(std::vector<std::uint8_t>& out, const Json& v) {
    // Unsigned values past the signed 64-bit maximum would turn negative as Int, so they go as
    // doubles and may lose their low digits.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return putKind(out, Packed::Double), putRaw(out, v.get<double>());
    if (v.is_number_integer())
        return putKind(out, Packed::Int), putVarint(out, zigzag(v.get<std::int64_t>()));
    const double d = v.get<double>();
    const auto f = static_cast<float>(d);
    // Four bytes are used only when nothing is lost: 0.5 goes as Float, 0.1 as Double. NaN never
    // equals itself and so goes as Double.
    if (static_cast<double>(f) == d) return putKind(out, Packed::Float), putRaw(out, f);
    putKind(out, Packed::Double), putRaw(out, d);
}

// Lists and objects are refused before anything is written for them, so a false return adds no
// bytes.
bool putValue(std::vector<std::uint8_t>& out, const Json& v) {
    if (v.is_null()) {
        putKind(out, Packed::Null);
    } else if (v.is_boolean()) {
        putKind(out, v.get<bool>() ? Packed::True : Packed::False);
    } else if (v.is_number()) {
        putNumber(out, v);
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        putBlob(out, Packed::Text, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    } else if (v.is_binary()) {
        const auto& b = v.get_binary();
        putBlob(out, Packed::Bytes, b.data(), b.size());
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
        // The range allowed for the second byte; some lead bytes narrow it below. ED A0 80, which
        // would be surrogate U+D800, fails because A0 is above 9F.
        std::uint8_t lo = 0x80, hi = 0xbf;
        if (c < 0x80) {
            // C0 and C1 fall through to the refusal, since they could only begin overlong forms.
            more = 0;
        } else if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            if (c == 0xe0) lo = 0xa0;
            if (c == 0xed) hi = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0) lo = 0x90;
            if (c == 0xf4) hi = 0x8f;
        } else {
            return false;
        }
        // Checked before the loop so that a sequence cut off at the end is never read past; i < n
        // keeps the subtraction from wrapping.
        if (n - i - 1 < more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const std::uint8_t b = p[i + k];
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf)) return false;
        }
        i += more + 1;
    }
    return true;
}

// Reads packed frames; every read is checked against the end, and a failed one sticks.
struct FrameReader {
    const std::uint8_t* at;
    const std::uint8_t* end;
    bool ok = true;

    bool more() const { return ok && at < end; }
    // Takes at most ten bytes. Running out of data, or a tenth byte that still announces another,
    // clears ok and gives 0.
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64 && at < end; shift += 7) {
            const std::uint8_t b = *at++;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    // Undoes zigzag: 3 becomes 1 ^ -1, which is -2.
    std::int64_t signedVarint() {
        const std::uint64_t u = varint();
        return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    }
    const std::uint8_t* take(std::uint64_t n) {
        // The length is compared with what is left instead of being added to the pointer, so a
        // huge n cannot overflow it.
        if (!ok || n > static_cast<std::uint64_t>(end - at)) return ok = false, nullptr;
        const std::uint8_t* p = at;
        at += n;
        return p;
    }
    template <class T>
    T raw() {
        // Stays zero when the bytes are not there; callers have to look at ok to tell that from a
        // real zero.
        T v{};
        if (const std::uint8_t* p = take(sizeof v)) std::memcpy(&v, p, sizeof v);
        return v;
    }
    // The next view id, from the one before it.
    bool view(int& id) {
        const std::int64_t v = static_cast<std::int64_t>(id) + signedVarint();
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return ok = false;
        id = static_cast<int>(v);
        return true;
    }
    // One value into out (when not null), or only past it.
    void value(Json* out) {
        // At the end of the data this reads as Null, but ok is then false and nothing is appended.
        const auto kind = static_cast<Packed>(raw<std::uint8_t>());
        Json v;
        switch (kind) {
            case Packed::Null:
                break;
            case Packed::False:
            case Packed::True:
                v = kind == Packed::True;
                break;
            case Packed::Int:
                v = signedVarint();
                break;
            case Packed::Float:
                // Widening a float to double is exact, so the receiver gets the very number
                // putNumber tested.
                v = static_cast<double>(raw<float>());
                break;
            case Packed::Double:
                v = raw<double>();
                break;
            case Packed::Text:
            case Packed::Bytes: {
                const std::uint64_t n = varint();
                const std::uint8_t* p = take(n);
                // Text is checked even when values are skipped, so frameViews refuses the same
                // frames as unpackFrames.
                if (p && kind == Packed::Text && !validUtf8(p, n)) ok = false;
                if (!p || !out || !ok) break;
                if (kind == Packed::Text)
                    v = std::string(reinterpret_cast<const char*>(p), n);
                else
                    v = Json::binary(std::vector<std::uint8_t>(p, p + n));
                break;
            }
            default:
                // An unknown tag has no known length, so nothing after it could be found either.
                ok = false;
                break;
        }
        if (ok && out) out->push_back(std::move(v));
    }
    // One frame; values is null to skip them.
    bool frame(int& id, Json* values) {
        if (!view(id)) return false;
        // If the count cannot be read it comes back as 0, the loop does not run, and ok carries
        // the failure out.
        const std::uint64_t n = varint();
        if (n > static_cast<std::uint64_t>(end - at)) return ok = false;  // a byte a value at least
        for (std::uint64_t i = 0; i < n && ok; ++i) value(values);
        return ok;
    }
};

bool readFrames(const flatbuffers::Vector<std::uint8_t>* frames,
                const std::function<void(int, Json*)>& each, bool withValues, std::string& error) {
    if (!frames) return true;
    FrameReader in{frames->data(), frames->data() + frames->size()};
    // Ids are sent as differences and counting starts from 0, so the first frame's difference is
    // its id itself.
    int id = 0;
    while (in.more()) {
        Json values = withValues ? Json::array() : Json();  // the server only reads the ids
        if (!in.frame(id, withValues ? &values : nullptr)) break;
        // Called as soon as a frame is read, so the callback may already have taken good frames
        // when a later one turns out malformed.
        each(id, &values);
    }
    if (!in.ok) return error = "malformed stream frames", false;
    return true;
}

}  // namespace

// The result points into data, which must stay alive and unchanged for as long as the message is
// read.
const wire::Message* decodeMessage(const std::uint8_t* data, std::size_t size, std::string& error) {
    return verify(data, size, error) ? wire::GetMessage(data) : nullptr;
}

// Writes through the result change the caller's buffer itself, so the bytes in data can be sent on
// with the edits in them.
wire::Message* decodeMutableMessage(std::uint8_t* data, std::size_t size, std::string& error) {
    return verify(data, size, error) ? wire::GetMutableMessage(data) : nullptr;
}

bool encodeValues(flatbuffers::FlatBufferBuilder& fbb, const Json& values,
                  flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::Value>>>& out,
                  std::string& error) {
    std::vector<flatbuffers::Offset<wire::Value>> items;
    // Null stands for no arguments and encodes as an empty vector.
    if (!values.is_null() && !values.is_array()) return error = "values must be a list", false;
    if (values.is_array()) items.reserve(values.size());
    for (const Json& v : values.is_array() ? values : Json::array()) {
        flatbuffers::Offset<flatbuffers::String> s;
        // The string has to be written before ValueBuilder opens its table, because FlatBuffers
        // does not allow one object to be built inside another.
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
    // The vector can only be started now, with every value table finished.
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
                // An unknown kind becomes null instead of being skipped, so the later values keep
                // their positions.
                out.push_back(nullptr);
                break;
        }
    }
    return out;
}

// previousView must be the id of the frame packed just before into the same buffer, or 0 for the
// first. Views 5, 7 and 6 are written as differences 5, 2 and -1, which zigzag turns into 10, 4
// and 1. The subtraction is done in 64 bits because two ids can lie further apart than an int
// holds.
bool packFrame(std::vector<std::uint8_t>& out, int previousView, int viewId,
               const std::vector<Json>& values, std::string& error) {
    const std::size_t was = out.size();
    putVarint(out, zigzag(static_cast<std::int64_t>(viewId) - previousView));
    putVarint(out, values.size());
    for (const Json& v : values)
        if (!putValue(out, v)) {
            // Cuts off the half-written frame, so the frames packed earlier remain usable.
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
            // The values belong to this one frame and are not read again by readFrames, so they
            // can be moved out.
            out.push_back({id, std::move(*values)});
        },
        true, error);
}

// Gives one id per frame in the order sent, repeats included. As with unpackFrames, out may hold
// the leading frames when this returns false.
bool frameViews(const flatbuffers::Vector<std::uint8_t>* frames, std::vector<int>& out,
                std::string& error) {
    out.clear();
    return readFrames(
        frames, [&](int id, Json*) { out.push_back(id); }, false, error);
}

// Walks the buffer without any checks, so data must already have passed decodeMessage.
std::string describeMessage(const std::uint8_t* data) {
    return flatbuffers::FlatBufferToString(data, wire::MessageTypeTable());
}

const char* bodyName(wire::Body b) {
    const char* n = wire::EnumNameBody(b);
    // The generated lookup gives an empty name for a number outside the enum.
    return n && *n ? n : "unknown";
}

}  // namespace brawler::net

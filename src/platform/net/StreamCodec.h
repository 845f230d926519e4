#pragma once
// The byte codec of state streams: what a component packs into its bytes value and how the
// wire packs a batch's frames (protocol.fbs). Numbers are little-endian; a varint is 7 bits a
// byte, low first, with the top bit saying more follow; a signed varint is the zigzag of the
// number (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
//
// The reader is for bytes from outside: every read is checked against the end and against
// what its type holds, a failed read gives 0 and sticks, so a run of reads needs one check of
// ok() (or done()) at the end.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace brawler::net {

// Appends to a byte vector it does not own.
class StreamWriter {
  public:
    explicit StreamWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void f32(float v) { raw(v); }
    void f64(double v) { raw(v); }
    void varint(std::uint64_t v);
    void signedVarint(std::int64_t v);
    // The difference from previous to next as a signed varint (see StreamReader::step).
    void step(int previous, int next);
    // A varint count, then the bytes.
    void blob(const std::uint8_t* data, std::size_t size);

    std::size_t size() const { return out_.size(); }

  private:
    template <class T>
    void raw(T v) {
        // The wire's floats are the machine's IEEE-754 bytes: the same on x86-64 and arm64,
        // and wrong on a big-endian machine, so such a build stops here.
        static_assert(std::endian::native == std::endian::little && sizeof(float) == 4 &&
                      std::numeric_limits<float>::is_iec559 &&
                      std::numeric_limits<double>::is_iec559);
        std::uint8_t b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        out_.insert(out_.end(), b, b + sizeof v);
    }

    std::vector<std::uint8_t>& out_;
};

// Reads bytes it does not own; they must outlive it. A read cut short gives 0, not a part.
class StreamReader {
  public:
    StreamReader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    explicit StreamReader(const std::vector<std::uint8_t>& bytes)
        : StreamReader(bytes.data(), bytes.size()) {}

    bool ok() const { return ok_; }
    // Every read succeeded and nothing is left.
    bool done() const { return ok_ && at_ == end_; }
    // Every read so far succeeded and bytes are left.
    bool more() const { return ok_ && at_ < end_; }
    std::size_t remaining() const { return ok_ ? static_cast<std::size_t>(end_ - at_) : 0; }
    // Marks the bytes as bad (a value the caller cannot take); sticks like a failed read.
    bool fail() { return ok_ = false; }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    float f32() { return raw<float>(); }
    double f64() { return raw<double>(); }
    // At most ten bytes, and nothing past 64 bits.
    std::uint64_t varint();
    std::int64_t signedVarint();
    // value moved on by a signed varint; false (value as it was) when the sum leaves int.
    bool step(int& value);
    // The next n bytes, or null (and failed) when fewer are left.
    const std::uint8_t* take(std::uint64_t n);

  private:
    template <class T>
    T raw() {
        T v{};
        if (const std::uint8_t* p = take(sizeof v)) std::memcpy(&v, p, sizeof v);
        return v;
    }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool ok_ = true;
};

}  // namespace brawler::net

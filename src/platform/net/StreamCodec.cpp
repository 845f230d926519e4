/*
 * Writes numbers and byte runs in the streams' compact layout and reads them back with bounds
 * checks. Each writer method has a reader that must be called in the same order, since the bytes
 * carry no types. The multi-byte reads go through take or varint, which set the sticky failure
 * flag.
 */
#include "platform/net/StreamCodec.h"

#include <limits>

namespace brawler::net {

void StreamWriter::u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v & 0xff));
    u8(static_cast<std::uint8_t>(v >> 8));
}

void StreamWriter::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
}

// 300 goes out as 0xAC 0x02: its low seven bits with the top bit set, then the remaining 2.
void StreamWriter::varint(std::uint64_t v) {
    while (v >= 0x80) {
        u8(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
}

void StreamWriter::signedVarint(std::int64_t v) {
    // The shift frees the low bit for the sign, and a negative number is then inverted: -3 becomes
    // 5.
    varint((static_cast<std::uint64_t>(v) << 1) ^ (v < 0 ? ~std::uint64_t{0} : 0));
}

void StreamWriter::step(int previous, int next) {
    signedVarint(static_cast<std::int64_t>(next) - previous);  // no int sum overflows int64
}

void StreamWriter::blob(const std::uint8_t* data, std::size_t size) {
    varint(size);
    out_.insert(out_.end(), data, data + size);
}

std::uint8_t StreamReader::u8() {
    if (!ok_ || at_ == end_) return fail(), 0;
    return *at_++;
}

std::uint16_t StreamReader::u16() {
    const std::uint8_t* p = take(2);
    return p ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
}

std::uint32_t StreamReader::u32() {
    const std::uint8_t* p = take(4);
    std::uint32_t v = 0;
    for (int i = 0; p && i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

std::uint64_t StreamReader::varint() {
    std::uint64_t v = 0;
    for (int shift = 0; ok_ && at_ < end_ && shift < 64; shift += 7) {
        const std::uint8_t b = *at_++;
        // The tenth byte has room for one bit: more would not fit 64.
        if (shift == 63 && b > 1) break;
        v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
    // Reached when the bytes end before a final one, or the number is too long.
    return fail(), 0;
}

std::int64_t StreamReader::signedVarint() {
    const std::uint64_t u = varint();
    // Both halves fit int64: u >> 1 is at most its maximum, and the sign mask is 0 or -1.
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

bool StreamReader::step(int& value) {
    const std::int64_t d = signedVarint();
    if (!ok_) return false;
    // Compared before adding: value + d itself could overflow int64 for hostile d.
    const std::int64_t low = std::int64_t{std::numeric_limits<int>::min()} - value;
    const std::int64_t high = std::int64_t{std::numeric_limits<int>::max()} - value;
    // With value at the int maximum, high is 0, so a step of 1 fails and leaves value alone.
    if (d < low || d > high) return fail();
    value = static_cast<int>(value + d);
    return true;
}

const std::uint8_t* StreamReader::take(std::uint64_t n) {
    // n is compared with what is left before the pointer moves, so a huge count cannot carry it
    // past the end.
    if (!ok_ || n > static_cast<std::uint64_t>(end_ - at_)) return fail(), nullptr;
    const std::uint8_t* p = at_;
    at_ += n;
    return p;
}

}  // namespace brawler::net

/*
 * Turns a ticket into signed bytes and back. The layout is a format byte, a kind byte, the expiry,
 * the nonce, three length-prefixed texts, a player count and a flag byte, then a MAC over all of
 * that. Nothing in the bytes names the fields, so sign and open must keep the same order, and a
 * change of layout needs a new kFormat. fromSecret has to succeed before open accepts a ticket.
 */
#include "platform/fleet/Ticket.h"

#include <sodium.h>

#include <chrono>

namespace brawler::fleet {

namespace {

constexpr std::uint8_t kFormat = 1;
constexpr std::size_t kMac = crypto_auth_BYTES;
constexpr std::size_t kMaxText = 255;
// Nothing the servers sign comes near this; longer bytes are not a ticket.
constexpr std::size_t kMaxTicket = 1024;

// The length goes out as one byte, so a text of 300 bytes is written as 255 and its first 255
// bytes.
void putText(std::vector<std::uint8_t>& out, const std::string& s) {
    const std::size_t n = std::min(s.size(), kMaxText);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// A read past the end clears ok and gives zero or an empty string. Nothing sets ok again, so open
// can read the fields in a row and check once at the end.
struct Reader {
    std::span<const std::uint8_t> in;
    std::size_t at = 0;
    bool ok = true;
    std::uint8_t byte() {
        if (at >= in.size()) return ok = false, 0;
        return in[at++];
    }
    std::string text() {
        const std::size_t n = byte();
        // at is never beyond in.size(), so the subtraction cannot wrap.
        if (!ok || in.size() - at < n) return ok = false, std::string();
        std::string s(reinterpret_cast<const char*>(in.data() + at), n);
        at += n;
        return s;
    }
};

}  // namespace

std::string hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (const std::uint8_t b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

std::uint64_t wallMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

bool TicketKey::fromSecret(std::string_view secret, std::string& error) {
    // sodium_init gives 1 when the library is already running, so just a negative result is a
    // failure.
    if (sodium_init() < 0) return error = "the crypto library (libsodium) cannot start", false;
    if (secret.size() < 16)
        return error = "the fleet's secret must be at least 16 bytes long", false;
    // The secret may be any text: the key is its keyed hash, of the size crypto_auth takes.
    static constexpr char kContext[] = "brawler-roomd join ticket";
    // The secret is the hashed message and the context is the hash's key; sizeof less one drops
    // the closing zero. Servers must share both to accept each other's tickets.
    crypto_generichash(key_.data(), key_.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       reinterpret_cast<const unsigned char*>(kContext), sizeof kContext - 1);
    ready_ = true;
    return true;
}

std::vector<std::uint8_t> TicketKey::sign(const Ticket& t) const {
    std::vector<std::uint8_t> out;
    out.push_back(kFormat);
    out.push_back(static_cast<std::uint8_t>(t.kind));
    // Low byte first: 0x0102 becomes 02, 01 and six zeros, whatever the machine's byte order.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(t.expiresMs >> (8 * i)));
    out.insert(out.end(), t.nonce.begin(), t.nonce.end());
    putText(out, t.server);
    putText(out, t.room);
    putText(out, t.version);
    out.push_back(static_cast<std::uint8_t>(std::clamp(t.settings.maxPlayers, 0, 255)));
    out.push_back(
        static_cast<std::uint8_t>((t.settings.visible ? 1 : 0) | (t.settings.open ? 2 : 0)));
    std::array<std::uint8_t, kMac> mac{};
    crypto_auth(mac.data(), out.data(), out.size(), key_.data());
    out.insert(out.end(), mac.begin(), mac.end());
    return out;
}

bool TicketKey::open(std::span<const std::uint8_t> bytes, Ticket& out, std::string& cause) const {
    if (!ready_) return cause = "this server has no fleet secret", false;
    // The largest ticket sign makes is 26 + 3 * 256 + 2 + 32 = 828 bytes, which fits.
    if (bytes.size() <= kMac || bytes.size() > kMaxTicket)
        return cause = "it is not a ticket", false;
    const std::size_t body = bytes.size() - kMac;
    // The signature first, compared in constant time: nothing of an unsigned ticket is read.
    if (crypto_auth_verify(bytes.data() + body, bytes.data(), body, key_.data()) != 0)
        return cause = "it is not signed with this fleet's secret", false;
    Reader r{bytes.first(body)};
    Ticket t;
    if (r.byte() != kFormat) return cause = "it is of an unknown format", false;
    const std::uint8_t kind = r.byte();
    if (kind != 1 && kind != 2) return cause = "it is of an unknown kind", false;
    t.kind = static_cast<Ticket::Kind>(kind);
    for (int i = 0; i < 8; ++i) t.expiresMs |= std::uint64_t{r.byte()} << (8 * i);
    for (std::uint8_t& b : t.nonce) b = r.byte();
    t.server = r.text();
    t.room = r.text();
    t.version = r.text();
    t.settings.maxPlayers = r.byte();
    const std::uint8_t flags = r.byte();
    t.settings.visible = (flags & 1) != 0;
    t.settings.open = (flags & 2) != 0;
    // The fields must use up the body exactly: short and overlong bodies both fail, and out is
    // untouched until then.
    if (!r.ok || r.at != body) return cause = "it is not a ticket", false;
    out = std::move(t);
    return true;
}

}  // namespace brawler::fleet

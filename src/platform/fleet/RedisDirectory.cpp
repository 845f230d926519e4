/*
 * Lists this server and its rooms in Redis and asks Redis where a player or a new room should go.
 * Public calls build a list of commands, with appendServer() and appendRoom() describing this
 * server's state, and run() sends it over the one connection that connected() opens when needed.
 * Failures end in fail(), which also marks the server unregistered. start() has to come first,
 * since id_ and address_ go into the keys and values written later. A place on another server is
 * handed over as a signed ticket, which redeem() checks there. Nothing here locks, so calls on one
 * object must not overlap.
 */
#include "platform/fleet/RedisDirectory.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <chrono>

#include "platform/core/JsonText.h"
#include "platform/net/ServerAddress.h"
#include "platform/os/SecureRandom.h"

namespace brawler::fleet {

// Owns the hiredis context. close() may be called repeatedly, because it nulls the pointer after
// freeing it; connected() relies on that to drop an old context before it opens a new one.
struct RedisLink {
    redisContext* c = nullptr;
    ~RedisLink() { close(); }
    void close() {
        if (c) redisFree(c);
        c = nullptr;
    }
};

// One reply, copied out of hiredis's: a string or number, nil, or an array of those.
struct RedisDirectory::Reply {
    // An error reply carries Redis's message in text; a nil leaves text empty, so callers that
    // must tell "missing" from "empty" look at nil.
    bool nil = false, error = false;
    long long number = 0;
    std::string text;
    std::vector<Reply> items;
};

namespace {

// Monotonic seconds for the retry interval in connected(): a change of the wall clock can neither
// stretch nor skip the wait.
double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A random join: the oldest listed room of the version that is on a live server that does not
// drain and has a seat nobody took or claimed gets a claim, in one step of Redis. Rooms found
// gone, full or on a draining server leave the list (their holder puts them back when a seat
// frees). ARGV: prefix, version, claim, claim milliseconds.
constexpr const char* kClaimScript = R"lua(
local p, version, claim, ttl = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4])
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local list = p .. 'open:' .. version
for _, name in ipairs(redis.call('ZRANGE', list, 0, 63)) do
  local r = redis.call('HMGET', p .. 'room:' .. name, 'server', 'address', 'members', 'capacity')
  local draining = r[1] and redis.call('HGET', p .. 'server:' .. r[1], 'draining')
  if draining == '0' then
    local claims = p .. 'claims:' .. name
    redis.call('ZREMRANGEBYSCORE', claims, '-inf', now)
    if tonumber(r[3]) + redis.call('ZCARD', claims) < tonumber(r[4]) then
      redis.call('ZADD', claims, now + ttl, claim)
      redis.call('PEXPIRE', claims, ttl * 2)
      return {name, r[1], r[2]}
    end
  end
  redis.call('ZREM', list, name)
end
return false
)lua";

// A new room: the live server with the fewest members (then rooms) that takes rooms; this one
// on a tie. Ids whose hash has run out leave the set. ARGV: prefix, this server's id.
constexpr const char* kPlaceScript = R"lua(
local p, self = ARGV[1], ARGV[2]
local best, bestMembers, bestRooms, bestAddress
for _, id in ipairs(redis.call('SMEMBERS', p .. 'servers')) do
  local h = redis.call('HMGET', p .. 'server:' .. id, 'address', 'members', 'rooms', 'full', 'draining')
  if not h[1] then
    redis.call('SREM', p .. 'servers', id)
  elseif h[4] == '0' and h[5] == '0' then
    local m, r = tonumber(h[2]), tonumber(h[3])
    if not best or m < bestMembers or (m == bestMembers and r < bestRooms) or
       (m == bestMembers and r == bestRooms and id == self) then
      best, bestMembers, bestRooms, bestAddress = id, m, r, h[1]
    end
  end
end
if not best then return false end
return {best, bestAddress}
)lua";

// A claimed seat taken: the claim goes and the room's count is the holder's, in one step.
// ARGV: prefix, room, claim, members.
constexpr const char* kSeatedScript = R"lua(
redis.call('ZREM', ARGV[1] .. 'claims:' .. ARGV[2], ARGV[3])
redis.call('HSET', ARGV[1] .. 'room:' .. ARGV[2], 'members', ARGV[4])
return 1
)lua";

// Text without leading digits, or a number too large for an int, gives 0, since from_chars leaves
// v alone then. Trailing text is ignored: "12x" gives 12.
int toInt(const std::string& s) {
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Whole milliseconds as Redis wants them, the fraction cut off: 5.0 gives "5000". Anything under a
// millisecond gives "0", and PEXPIRE with 0 deletes the key at once.
std::string ms(double seconds) {
    return std::to_string(static_cast<long long>(seconds * 1000.0));
}

}  // namespace

// Only the unix form sets path, and only the redis form sets host and port. connected() tells the
// two apart by whether path is empty, so path has to be empty on entry.
bool RedisDirectory::parseUrl(const std::string& url, std::string& host, int& port,
                              std::string& path, std::string& error) {
    const std::string bad = "the room directory \"" + escapeControl(url) +
                            "\": expected redis://HOST:PORT or unix:///PATH";
    if (url.rfind("unix://", 0) == 0) {
        path = url.substr(7);
        if (path.empty() || path[0] != '/') return error = bad, false;
        return true;
    }
    if (url.rfind("redis://", 0) != 0) return error = bad, false;
    std::uint16_t p = 0;
    std::string e;
    if (!parseServerAddress(url.substr(8), host, p, e)) return error = bad, false;
    port = p;
    return true;
}

RedisDirectory::RedisDirectory(DirectoryOptions options, TicketKey key)
    : options_(std::move(options)), key_(key), link_(std::make_unique<RedisLink>()) {}

// Defined here because RedisLink is complete only in this file, and unique_ptr needs the complete
// type to delete it.
RedisDirectory::~RedisDirectory() = default;

// Gives for example "brawler:room:x" for "room" and "x". The Lua scripts join the same keys by
// hand from the prefix, so a change of the format has to be made in both.
std::string RedisDirectory::key(const std::string& kind, const std::string& name) const {
    return options_.prefix + kind + ":" + name;
}

bool RedisDirectory::start(std::string& error) {
    std::string host, path;
    int port = 0;
    if (!parseUrl(options_.url, host, port, path, error)) return false;
    if (options_.advertiseHost.empty() || options_.advertisePort == 0)
        return error = "the address to advertise is missing", false;
    std::uint8_t raw[8];
    if (!secureRandomBytes(raw, sizeof raw))
        return error = "the system gave no random bytes for the server's id", false;
    // The id is drawn anew at each start, so a restarted process counts as a new server: the entry
    // of the old one runs out by its time to live, and tickets made for the old id are refused by
    // redeem().
    id_ = hex(raw);
    address_ = options_.advertiseHost + ":" + std::to_string(options_.advertisePort);
    connected();
    return true;
}

// Returns true with a usable connection, opening one if needed. hiredis leaves err set on a
// context after an I/O error and such a context cannot be used again, hence the check of err and
// not just of the pointer. Within a second of the last attempt it returns false without calling
// fail(), so lastError_ still holds the earlier reason.
bool RedisDirectory::connected() {
    if (link_->c && link_->c->err == 0) return true;
    const double t = steadyNow();
    // A Redis that is down is asked again once a second, not at every join.
    if (t - lastAttempt_ < 1.0) return false;
    // Set before the attempt, so that a failed one starts the wait too.
    lastAttempt_ = t;
    link_->close();
    std::string host, path, error;
    int port = 0;
    // The result is not looked at because start() has already refused a URL that does not parse.
    parseUrl(options_.url, host, port, path, error);
    const auto us = static_cast<long>(options_.timeoutSeconds * 1e6);
    // Splits microseconds into seconds and the rest: 0.25 s gives {0, 250000}, 1.5 s gives {1,
    // 500000}.
    const timeval tv{us / 1000000, us % 1000000};
    link_->c = path.empty() ? redisConnectWithTimeout(host.c_str(), port, tv)
                            : redisConnectUnixWithTimeout(path.c_str(), tv);
    if (!link_->c || link_->c->err) {
        fail(std::string("cannot reach Redis at ") + escapeControl(options_.url) + ": " +
             (link_->c ? link_->c->errstr : "out of memory"));
        link_->close();
        return false;
    }
    // The timeout given above covers connecting only. This one covers reads and writes; without
    // it, a Redis that accepts the connection but then stalls would block the caller.
    redisSetTimeout(link_->c, tv);
    if (!options_.password.empty()) {
        // The password goes as a counted argument and is never logged; Redis's answer is.
        const char* argv[] = {"AUTH", options_.password.c_str()};
        const std::size_t lens[] = {4, options_.password.size()};
        auto* r = static_cast<redisReply*>(redisCommandArgv(link_->c, 2, argv, lens));
        const bool ok = r && r->type != REDIS_REPLY_ERROR;
        // Copied out before the reply is freed below. A null reply means the connection failed, so
        // there is no text from Redis.
        const std::string why = r && r->str ? escapeControl({r->str, r->len}) : "no answer";
        if (r) freeReplyObject(r);
        ++commands_;
        if (!ok) {
            fail("Redis refused the password: " + why);
            // A refused AUTH leaves the context without an error flag, so if it stayed open the
            // next connected() would take it for a working connection.
            link_->close();
            return false;
        }
    }
    return true;
}

// Any failed operation, not only a heartbeat, clears registered_; it comes back with the next
// heartbeat that goes through without an error.
void RedisDirectory::fail(const std::string& error) {
    ++errors_;
    lastError_ = error;
    registered_ = false;
}

// Appending only fills hiredis's output buffer; the first redisGetReply() sends it, so the list
// costs one round trip. True means that each command got a reply, in order, but a reply can itself
// be an error, so callers check for that. False leaves replies empty, though Redis may have
// carried out some of the commands.
bool RedisDirectory::run(const std::vector<std::vector<std::string>>& commands,
                         std::vector<Reply>& replies) {
    replies.clear();
    if (!connected()) return false;
    for (const auto& cmd : commands) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lens;
        for (const std::string& a : cmd) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        // Arguments go as counted bytes: nothing in a name can change what a command does.
        redisAppendCommandArgv(link_->c, static_cast<int>(argv.size()), argv.data(), lens.data());
    }
    commands_ += commands.size();
    // A lambda cannot name itself, so it is passed to itself as self in order to recurse into
    // nested arrays. The result owns its text and stays valid after the hiredis reply is freed.
    const auto copy = [](const redisReply* r, auto& self) -> Reply {
        Reply out;
        switch (r->type) {
            case REDIS_REPLY_NIL:
                out.nil = true;
                break;
            case REDIS_REPLY_ERROR:
                out.error = true;
                out.text.assign(r->str, r->len);
                break;
            case REDIS_REPLY_INTEGER:
                out.number = r->integer;
                out.text = std::to_string(r->integer);
                break;
            case REDIS_REPLY_ARRAY:
                for (std::size_t i = 0; i < r->elements; ++i)
                    out.items.push_back(self(r->element[i], self));
                break;
            default:
                if (r->str) out.text.assign(r->str, r->len);
                break;
        }
        return out;
    };
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(link_->c, &raw) != REDIS_OK || !raw) {
            // The message is read before close(), which frees the context that holds it. Closing
            // also discards replies still on their way; on a connection kept open they would be
            // taken for answers to later commands.
            fail("Redis stopped answering: " + std::string(link_->c->errstr));
            link_->close();
            replies.clear();
            return false;
        }
        auto* r = static_cast<redisReply*>(raw);
        replies.push_back(copy(r, copy));
        freeReplyObject(r);
        // The loop goes on after an error reply, because the replies behind it must still be read
        // to keep the connection in step.
        if (replies.back().error) fail("Redis: " + escapeControl(replies.back().text));
    }
    return true;
}

// The totals come from local_, so callers bring local_ up to date first: roomChanged() runs
// appendRoom() before this, and roomClosed() erases the room before it.
void RedisDirectory::appendServer(std::vector<std::vector<std::string>>& c, bool draining) {
    int members = 0;
    for (const auto& [name, l] : local_) members += l.members;
    const std::string k = key("server", id_);
    // With maxRooms 1000, the 1000th room sets "full" to "1", and the placing script then passes
    // this server over.
    const bool full = static_cast<int>(local_.size()) >= options_.maxRooms;
    c.push_back({"HSET", k, "address", address_, "rooms", std::to_string(local_.size()), "members",
                 std::to_string(members), "full", full ? "1" : "0", "draining",
                 draining ? "1" : "0"});
    c.push_back({"PEXPIRE", k, ms(options_.ttlSeconds)});
    // Sent again each time because the placing script takes an id out of the set once its hash has
    // run out, for instance after a pause longer than the time to live.
    c.push_back({"SADD", options_.prefix + "servers", id_});
}

// Also records the room in local_, creating its entry the first time the room is seen.
void RedisDirectory::appendRoom(std::vector<std::vector<std::string>>& c, const net::Room& room,
                                bool draining) {
    Local& l = local_[room.name()];
    // Set once and kept, as it is the room's score in the open list. A room that was dropped from
    // the list when full comes back with its old age, not as the newest.
    if (l.createdMs == 0) l.createdMs = wallMs();
    l.version = room.version();
    l.members = static_cast<int>(room.seats().size());
    const net::RoomSettings& s = room.settings();
    const std::string k = key("room", room.name());
    c.push_back({"HSET", k, "server", id_, "address", address_, "version", room.version(),
                 "members", std::to_string(l.members), "capacity", std::to_string(s.maxPlayers),
                 "open", s.open ? "1" : "0", "visible", s.visible ? "1" : "0"});
    c.push_back({"PEXPIRE", k, ms(options_.ttlSeconds)});
    // NX leaves a room that is already listed as it is. Nothing is listed while the server drains.
    if (s.open && s.visible && !room.full() && !draining)
        c.push_back(
            {"ZADD", key("open", room.version()), "NX", std::to_string(l.createdMs), room.name()});
}

void RedisDirectory::heartbeat(const std::map<std::string, std::unique_ptr<net::Room>>& rooms,
                               bool draining) {
    // Kept for the calls between heartbeats, which are not told whether the server drains.
    draining_ = draining;
    // Forgets rooms no longer held, so that their members do not count in the totals
    // appendServer() sends.
    std::erase_if(local_, [&](const auto& l) { return !rooms.count(l.first); });
    const std::uint64_t now = wallMs();
    // A nonce can go as soon as redeem() would refuse its ticket as expired. Both use the same
    // limit: at exactly expiresMs the ticket is still good and its nonce still remembered.
    std::erase_if(used_, [&](const auto& u) { return u.second < now; });
    std::vector<std::vector<std::string>> c;
    for (const auto& [name, room] : rooms) appendRoom(c, *room, draining);
    appendServer(c, draining);
    std::vector<Reply> replies;
    const std::uint64_t before = errors_;
    // run() returns true even when single commands were answered with errors, and those show only
    // in errors_. So the server counts as registered only if the whole list went through clean.
    if (run(c, replies) && errors_ == before) registered_ = true;
}

// Works from local_, so it removes what this server last listed. If Redis does not answer, the
// server's and rooms' hashes still run out with their time to live.
void RedisDirectory::leave() {
    std::vector<std::vector<std::string>> c;
    for (const auto& [name, l] : local_) {
        c.push_back({"DEL", key("room", name), key("claims", name)});
        c.push_back({"ZREM", key("open", l.version), name});
    }
    c.push_back({"DEL", key("server", id_)});
    c.push_back({"SREM", options_.prefix + "servers", id_});
    std::vector<Reply> replies;
    run(c, replies);
    registered_ = false;
}

void RedisDirectory::roomChanged(const net::Room& room) {
    std::vector<std::vector<std::string>> c;
    appendRoom(c, room, draining_);
    appendServer(c, draining_);
    std::vector<Reply> replies;
    run(c, replies);
}

void RedisDirectory::roomClosed(const net::Room& room) {
    local_.erase(room.name());
    std::vector<std::vector<std::string>> c = {
        {"DEL", key("room", room.name()), key("claims", room.name())},
        {"ZREM", key("open", room.version()), room.name()}};
    appendServer(c, draining_);
    std::vector<Reply> replies;
    run(c, replies);
}

// The script drops the claim and raises the count together because the claiming script adds the
// two. With 4 seats, 2 members and 1 claim the sum is 3, and it stays 3 when the claimed player
// sits down (3 + 0). Done apart, it would for a moment read 4, and the room would look full, or 2,
// and a seat would be offered twice.
void RedisDirectory::seated(const net::Room& room, const std::string& claim) {
    Local& l = local_[room.name()];
    l.members = static_cast<int>(room.seats().size());
    std::vector<std::vector<std::string>> c = {{"EVAL", kSeatedScript, "0", options_.prefix,
                                                room.name(), claim, std::to_string(l.members)}};
    appendServer(c, draining_);
    std::vector<Reply> replies;
    run(c, replies);
}

// Room names share one key space in Redis, so the id keeps room 7 here apart from room 7 on
// another server. The caller must not use the same n twice.
std::string RedisDirectory::roomName(std::uint64_t n) {
    return "room-" + id_ + "-" + std::to_string(n);
}

// Builds the answer that sends a player to another server. An address that does not parse gives
// Failed, and no ticket is signed.
net::Placement RedisDirectory::there(const std::string& address, const std::string& room,
                                     Ticket ticket) {
    net::Placement p;
    std::string error;
    if (!parseServerAddress(address, p.host, p.port, error)) {
        p.kind = net::Placement::Kind::Failed;
        p.error = "the directory lists the bad address " + escapeControl(address);
        return p;
    }
    p.kind = net::Placement::Kind::There;
    p.room = room;
    // The target server compares this with its own clock, so the clocks of the fleet have to agree
    // to well within ticketSeconds.
    ticket.expiresMs = wallMs() + static_cast<std::uint64_t>(options_.ticketSeconds * 1000.0);
    // A ticket that is not a Create and names no server is left unsigned; findRoom() uses that to
    // give an address alone.
    if (ticket.kind == Ticket::Kind::Create || !ticket.server.empty()) p.ticket = key_.sign(ticket);
    return p;
}

net::Placement RedisDirectory::claimSeat(const std::string& version) {
    net::Placement p;
    Ticket t;
    if (!secureRandomBytes(t.nonce.data(), t.nonce.size())) {
        p.kind = net::Placement::Kind::Failed;
        p.error = "the system gave no random bytes for a claim";
        return p;
    }
    // The ticket's nonce doubles as the name of the claim in Redis. redeem() turns the same bytes
    // into grant.claim on the other server, which is how seated() there can remove the right
    // claim.
    const std::string claim = hex(t.nonce);
    // The claim outlives its ticket a little, so a ticket in its time always finds its seat.
    const std::string claimMs = ms(options_.ticketSeconds + 2.0);
    std::vector<Reply> r;
    if (!run({{"EVAL", kClaimScript, "0", options_.prefix, version, claim, claimMs}}, r) ||
        r[0].error) {
        p.kind = net::Placement::Kind::Failed;
        p.error = lastError_;
        return p;
    }
    // The script's false arrives as nil, which has no items; a hit has the room, its server and
    // that server's address.
    if (r[0].items.size() != 3) return p;  // Nowhere
    const std::string& room = r[0].items[0].text;
    const std::string& server = r[0].items[1].text;
    // The room is held here, so the claim goes straight to the caller and no ticket is needed.
    if (server == id_) {
        p.kind = net::Placement::Kind::Here;
        p.room = room;
        p.claim = claim;
        return p;
    }
    t.kind = Ticket::Kind::Join;
    t.server = server;
    t.room = room;
    t.version = version;
    return there(r[0].items[2].text, room, t);
}

// Unlike claimSeat(), this reserves nothing in Redis: two servers asking at the same moment can be
// given the same target.
net::Placement RedisDirectory::placeRoom(const std::string& version, const net::RoomSettings& s) {
    net::Placement p;
    std::vector<Reply> r;
    // This server first, as it stands now, so that the choice sees its latest load.
    std::vector<std::vector<std::string>> c;
    appendServer(c, draining_);
    c.push_back({"EVAL", kPlaceScript, "0", options_.prefix, id_});
    // Only the last reply, the script's, decides the outcome. An error in the listing commands
    // before it is counted but does not stop the placement.
    if (!run(c, r) || r.back().error) {
        p.kind = net::Placement::Kind::Failed;
        p.error = lastError_;
        return p;
    }
    if (r.back().items.size() != 2) return p;  // Nowhere
    const std::string& server = r.back().items[0].text;
    if (server == id_) {
        p.kind = net::Placement::Kind::Here;
        return p;
    }
    Ticket t;
    t.kind = Ticket::Kind::Create;
    t.server = server;
    t.version = version;
    t.settings = s;
    // redeem() accepts each nonce once, so two Create tickets with the same one would shut each
    // other out.
    if (!secureRandomBytes(t.nonce.data(), t.nonce.size())) {
        p.kind = net::Placement::Kind::Failed;
        p.error = "the system gave no random bytes for a ticket";
        return p;
    }
    return there(r.back().items[1].text, "", t);
}

net::Placement RedisDirectory::findRoom(const std::string& room) {
    net::Placement p;
    std::vector<Reply> r;
    // HMGET on a missing room still answers with two items, both nil, so another size means an
    // error reply.
    if (!run({{"HMGET", key("room", room), "server", "address"}}, r) || r[0].items.size() != 2) {
        p.kind = net::Placement::Kind::Failed;
        p.error = lastError_;
        return p;
    }
    // A listing that names this server also gives Nowhere, not Here, so callers have to look among
    // their own rooms themselves.
    if (r[0].items[0].nil || r[0].items[0].text == id_) return p;  // Nowhere
    Ticket none;  // a rejoin shows its token there, no ticket
    none.server.clear();
    return there(r[0].items[1].text, room, none);
}

// The checks run in a fixed order: nothing in the ticket is used before key_.open() accepts it,
// and the nonce is recorded last, so a ticket refused for its server or its age leaves nothing in
// used_. Remembering nonces in this process is enough, because a ticket names one server id and a
// restart draws a new id.
bool RedisDirectory::redeem(std::span<const std::uint8_t> bytes, net::Grant& grant,
                            std::string& cause) {
    Ticket t;
    if (!key_.open(bytes, t, cause)) return false;
    if (t.server != id_) return cause = "it is for another server", false;
    const std::uint64_t now = wallMs();
    if (now > t.expiresMs) return cause = "it has expired", false;
    const std::string nonce = hex(t.nonce);
    // emplace() does not insert a key that is already there and reports that in second, so the
    // test and the record are one step.
    if (!used_.emplace(nonce, t.expiresMs).second) return cause = "it was used before", false;
    grant.kind = t.kind == Ticket::Kind::Create ? net::Grant::Kind::Create : net::Grant::Kind::Join;
    grant.room = t.room;
    // For a Join this is the claim that claimSeat() added; a Create has no claim behind it.
    grant.claim = nonce;
    grant.version = t.version;
    grant.settings = t.settings;
    return true;
}

// Reads the ids first, then the hashes in a second pipeline. Replies keep the order of the
// commands, so h[i] belongs to the i-th id. An empty result can also mean that Redis did not
// answer.
std::vector<ListedServer> RedisDirectory::servers() {
    std::vector<ListedServer> out;
    std::vector<Reply> r;
    if (!run({{"SMEMBERS", options_.prefix + "servers"}}, r)) return out;
    std::vector<std::vector<std::string>> c;
    for (const Reply& id : r[0].items)
        c.push_back({"HMGET", key("server", id.text), "address", "rooms", "members", "draining"});
    std::vector<Reply> h;
    if (c.empty() || !run(c, h)) return out;
    for (std::size_t i = 0; i < h.size(); ++i) {
        // An id can outlast its hash, which then reads as nil.
        if (h[i].items.size() != 4 || h[i].items[0].nil) continue;
        out.push_back({r[0].items[i].text, h[i].items[0].text, toInt(h[i].items[1].text),
                       toInt(h[i].items[2].text), h[i].items[3].text == "1"});
    }
    return out;
}

// KEYS walks the whole Redis database and holds up other clients meanwhile, so this does not
// belong on a path that runs often. It takes a glob pattern, so a prefix containing *, ? or [
// would not be matched literally.
std::vector<ListedRoom> RedisDirectory::rooms() {
    std::vector<ListedRoom> out;
    std::vector<Reply> keys;
    if (!run({{"KEYS", options_.prefix + "room:*"}}, keys)) return out;
    std::vector<std::vector<std::string>> c;
    for (const Reply& k : keys[0].items)
        c.push_back({"HMGET", k.text, "server", "address", "version", "members", "capacity", "open",
                     "visible"});
    std::vector<Reply> h;
    if (c.empty() || !run(c, h)) return out;
    // "brawler:room:" is 13 characters, so "brawler:room:lobby" is cut to "lobby".
    const std::size_t skip = (options_.prefix + "room:").size();
    for (std::size_t i = 0; i < h.size(); ++i) {
        const auto& f = h[i].items;
        // A room can run out between the two pipelines; its fields are then nil and it is left
        // out.
        if (f.size() != 7 || f[0].nil) continue;
        out.push_back({keys[0].items[i].text.substr(skip), f[0].text, f[1].text, f[2].text,
                       toInt(f[3].text), toInt(f[4].text), f[5].text == "1", f[6].text == "1"});
    }
    return out;
}

}  // namespace brawler::fleet

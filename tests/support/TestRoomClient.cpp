/*
 * Drives a room client from a test and keeps a flat log, heard, of what the server says. Nothing
 * runs in the background: messages arrive while pumpAll() pumps the clients, and record() turns
 * each into Heard entries that the waiting and searching methods look through. record() also acts
 * on some messages, answering a Welcome with a pending ticket or rejoin and storing the identity
 * from Joined. A redirect takes two steps, noted by record() and carried out by follow().
 */
#include "support/TestRoomClient.h"

#include <chrono>

namespace brawler::test {

namespace wire = brawler::wire;

namespace {

double clock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// FlatBuffers gives null for a string field that was left out; it reads as empty here.
std::string str(const flatbuffers::String* s) {
    return s ? s->str() : std::string();
}

}  // namespace

// The handlers are installed before connecting so that the first messages are not lost. Once the
// link is up the client says hello, and the result is true only when a Welcome comes back in time.
bool TestRoomClient::connect(std::uint16_t port, const std::string& version) {
    port_ = port;
    version_ = version;
    client.onMessage = [this](const wire::Message& m, std::span<const std::uint8_t>) { record(m); };
    client.onDisconnected = [this](const std::string& cause) {
        heard.push_back({"Disconnected", 0, 0, 0, 0, 0, 0, {}, cause, {}});
    };
    client.onConnected = [this, version] { client.hello(version, nickname_); };
    std::string error;
    if (!client.connect("127.0.0.1", port, error)) return false;
    return waitForKind("Welcome").has_value();
}

// True means the new server sent its Welcome, upon which record() sends the ticket; whether the
// ticket was accepted shows only in later entries.
bool TestRoomClient::redeemAt(std::uint16_t port, const std::vector<std::uint8_t>& ticket) {
    client.disconnect();
    redeem_ = ticket;
    return connect(port, version_);
}

// Away from the old server and on to the new one; the ticket (or the rejoin) goes with the
// welcome.
void TestRoomClient::follow() {
    // Copied out before the reset, which destroys the original. redirect_ must hold a value when
    // this is called.
    const Heard r = *redirect_;
    redirect_.reset();
    client.disconnect();
    redeem_ = r.ticket;
    rejoinAfterWelcome_ = r.rejoin;
    // For a redirect, record() put the port in code and the host name in values.
    port_ = static_cast<std::uint16_t>(r.code);
    std::string error;
    // The handlers from connect() are still in place, so the hello and the Welcome run as they did
    // the first time. A connection that can't even be started is logged as a disconnect, for tests
    // to see it in the same way.
    if (!client.connect(r.values.get<std::string>(), port_, error))
        heard.push_back({"Disconnected", 0, 0, 0, 0, 0, 0, {}, error, {}});
}

void TestRoomClient::record(const wire::Message& m) {
    Heard h;
    h.kind = net::bodyName(m.body_type());
    switch (m.body_type()) {
        case wire::Body_Welcome:
            // A rejoin takes precedence and discards the ticket. Both are cleared once used, so a
            // later Welcome doesn't send them again.
            if (rejoinAfterWelcome_) {
                rejoinAfterWelcome_ = false;
                redeem_.clear();
                client.rejoin(room_, member_, token_);
            } else if (!redeem_.empty()) {
                client.redeem(redeem_);
                redeem_.clear();
            }
            break;
        case wire::Body_Redirect: {
            const auto* r = m.body_as_Redirect();
            h.text = str(r->room());
            h.code = r->port();
            h.values = str(r->host());
            if (r->ticket()) h.ticket.assign(r->ticket()->begin(), r->ticket()->end());
            h.rejoin = r->rejoin();
            // Only noted, since this runs inside the client's message callback; follow() drops the
            // connection later.
            if (followRedirects) redirect_ = h;
            break;
        }
        case wire::Body_Joined: {
            const auto* j = m.body_as_Joined();
            // Member, token and room are also kept outside the log, because a rejoin after a
            // redirect must present them.
            h.member = member_ = j->member();
            h.host = j->host();
            h.token = token_ = net::fromWire(j->token());
            room_ = str(j->room());
            h.text = str(j->scene());
            // For Joined, code is the number of members listed, 0 if the list is absent.
            h.code = j->members() ? static_cast<int>(j->members()->size()) : 0;
            break;
        }
        case wire::Body_JoinRandomFailed:
            h.code = m.body_as_JoinRandomFailed()->code();
            h.text = str(m.body_as_JoinRandomFailed()->message());
            break;
        case wire::Body_RejoinFailed:
            h.text = str(m.body_as_RejoinFailed()->message());
            break;
        case wire::Body_Refused:
            h.text = str(m.body_as_Refused()->cause());
            break;
        case wire::Body_PlayerEntered:
            h.member = m.body_as_PlayerEntered()->member()->number();
            h.text = str(m.body_as_PlayerEntered()->member()->nickname());
            break;
        case wire::Body_PlayerLeft:
            h.member = m.body_as_PlayerLeft()->member();
            h.text = str(m.body_as_PlayerLeft()->cause());
            break;
        case wire::Body_HostChanged:
            h.host = m.body_as_HostChanged()->host();
            break;
        case wire::Body_LoadScene:
            h.text = str(m.body_as_LoadScene()->scene());
            break;
        case wire::Body_Create: {
            const auto* c = m.body_as_Create()->creation();
            h.viewId = c->view_id();
            h.member = c->owner();
            h.text = str(c->template_name());
            h.values = net::decodeValues(c->data());
            break;
        }
        case wire::Body_RemoveObjects:
            h.member = m.body_as_RemoveObjects()->member();
            h.viewId = m.body_as_RemoveObjects()->view_id();
            break;
        case wire::Body_Call: {
            const auto* c = m.body_as_Call();
            h.viewId = c->view_id();
            h.sender = c->sender();
            h.text = str(c->method());
            h.code = c->target();
            h.values = net::decodeValues(c->args());
            break;
        }
        case wire::Body_StreamBatch: {
            // One "Stream" for each object's frame, in the batch's order.
            const auto* s = m.body_as_StreamBatch();
            std::vector<net::StreamFrame> frames;
            std::string error;
            // A batch that can't be unpacked leaves the switch and is logged as one entry under
            // the body's own name, with the error as its text.
            if (!net::unpackFrames(s->frames(), frames, error)) {
                h.text = error;
                break;
            }
            for (net::StreamFrame& f : frames) {
                Heard one{
                    .kind = "Stream", .viewId = f.viewId, .sender = s->sender(), .seq = s->seq()};
                one.values = std::move(f.values);
                heard.push_back(std::move(one));
            }
            // Returns instead of breaking, or the batch itself would be logged after its frames.
            return;
        }
        // Other kinds are logged by name alone, with their fields at the defaults.
        default:
            break;
    }
    heard.push_back(std::move(h));
}

bool TestRoomClient::waitFor(const std::function<bool()>& pred, double seconds) {
    return pumpAll({this}, pred, seconds);
}

std::optional<Heard> TestRoomClient::waitForKind(const std::string& kind, double seconds) {
    // Only entries logged after this point count: with 5 in the log, a match at index 3 is passed
    // over and the search starts at 5. Use last() or all() for what was heard before.
    const std::size_t from = heard.size();
    std::optional<Heard> found;
    waitFor(
        [&] {
            // The match is copied, as heard may reallocate while the pumping goes on.
            for (std::size_t i = from; i < heard.size() && !found; ++i)
                if (heard[i].kind == kind) found = heard[i];
            return found.has_value();
        },
        seconds);
    return found;
}

std::optional<Heard> TestRoomClient::createRoom(int maxPlayers) {
    client.createRoom(maxPlayers, true, true);
    // Only a Joined ends the wait, so a refusal shows as an empty result once the time is up.
    return waitForKind("Joined");
}

std::optional<Heard> TestRoomClient::joinRandom() {
    // The mark is taken before the request goes out, so that its answer can't fall in front of it.
    const std::size_t from = heard.size();
    std::optional<Heard> answer;
    client.joinRandom();
    waitFor([&] {
        // Either outcome ends the wait; the caller must look at kind to see whether it is in a
        // room. Empty means neither came in time.
        for (std::size_t i = from; i < heard.size() && !answer; ++i)
            if (heard[i].kind == "Joined" || heard[i].kind == "JoinRandomFailed") answer = heard[i];
        return answer.has_value();
    });
    return answer;
}

std::vector<Heard> TestRoomClient::all(const std::string& kind) const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
        if (h.kind == kind) out.push_back(h);
    return out;
}

std::optional<Heard> TestRoomClient::last(const std::string& kind) const {
    // Searched from the back, so the newest entry of that kind is returned.
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
        if (it->kind == kind) return *it;
    return std::nullopt;
}

bool pumpAll(const std::vector<TestRoomClient*>& clients, const std::function<bool()>& pred,
             double seconds) {
    const double until = clock() + seconds;
    while (true) {
        // All clients get a turn before pred is asked, so a condition that depends on several of
        // them can come true in one wait.
        for (TestRoomClient* c : clients) c->pump(clients.size() == 1 ? 5 : 1);
        // Asked before the deadline is checked, so even a wait of 0 seconds pumps once and looks
        // once.
        if (pred()) return true;
        if (clock() > until) return false;
    }
}

}  // namespace brawler::test

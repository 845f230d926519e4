/*
 * Renders server statistics as Prometheus text and serves the last published copy, along with a
 * readiness answer, from a small libmicrohttpd daemon. The text made by metricsText is meant to be
 * handed to publish, which stores it under a mutex; the daemon's own thread runs onRequest, which
 * gets its reply from answer under the same mutex. A request therefore reads stored strings and
 * never the live counters. The daemon keeps a pointer to the MetricsServer, which must stay in
 * place while it runs.
 */
#include "platform/fleet/MetricsServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstdio>

#include "platform/net/ServerAddress.h"

namespace brawler::fleet {

namespace {

void metric(std::string& out, const std::string& name, const char* type, const char* help) {
    out += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void value(std::string& out, const std::string& name, double v, const std::string& labels = "") {
    char b[64];
    // 17 significant digits let a double be read back exactly, and whole counts up to 2^53 print
    // without loss.
    std::snprintf(b, sizeof b, "%.17g", v);
    out += name + (labels.empty() ? "" : "{" + labels + "}") + " " + b + "\n";
}

std::string bound(double b) {
    char s[32];
    // Six digits keep labels short: 0.005 stays "0.005", where %.17g would give
    // 0.0050000000000000001.
    std::snprintf(s, sizeof s, "%g", b);
    return s;
}

MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                     const char*, size_t* uploadSize, void** state) {
    // Called first with the headers alone; a body (which nothing here takes) is let go.
    if (!*state) {
        *state = c;
        // Any non-null *state marks the headers as seen; the connection pointer merely serves as
        // that mark and is not read back.
        return MHD_YES;
    }
    // Setting the size to 0 reports the bytes as consumed. The library calls again with size 0
    // once the body has ended, and that call gets the answer.
    if (*uploadSize != 0) {
        *uploadSize = 0;
        return MHD_YES;
    }
    auto* server = static_cast<MetricsServer*>(cls);
    const MetricsServer::Answer a = server->answer(method, url);
    // The copy is needed because a dies when this function returns, while the library may still be
    // sending the body.
    MHD_Response* r = MHD_create_response_from_buffer(
        a.body.size(), const_cast<char*>(a.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!r) return MHD_NO;
    MHD_add_response_header(r, "Content-Type", a.type.c_str());
    const MHD_Result result = MHD_queue_response(c, a.status, r);
    // Gives up this function's reference only; a queued response is kept by the library until it
    // is sent.
    MHD_destroy_response(r);
    return result;
}

}  // namespace

std::string metricsText(const net::ServerStats& s, const FleetState& f) {
    std::string o;
    const std::string p = "brawler_roomd_";
    metric(o, p + "rooms", "gauge", "Rooms the server holds.");
    value(o, p + "rooms", static_cast<double>(s.rooms));
    metric(o, p + "members", "gauge", "Seats in the server's rooms, those held for a rejoin too.");
    value(o, p + "members", static_cast<double>(s.members));
    metric(o, p + "peers", "gauge", "Connections the server holds.");
    value(o, p + "peers", static_cast<double>(s.peers));
    metric(o, p + "messages_in_total", "counter", "Messages taken in.");
    value(o, p + "messages_in_total", static_cast<double>(s.received));
    metric(o, p + "messages_out_total", "counter", "Messages handed to members' connections.");
    value(o, p + "messages_out_total", static_cast<double>(s.delivered));
    metric(o, p + "bytes_in_total", "counter", "Bytes of the messages taken in.");
    value(o, p + "bytes_in_total", static_cast<double>(s.bytesIn));
    metric(o, p + "bytes_out_total", "counter", "Bytes of the messages handed to members.");
    value(o, p + "bytes_out_total", static_cast<double>(s.bytesOut));
    metric(o, p + "streams_shed_total", "counter", "Stream messages not relayed to a slow peer.");
    value(o, p + "streams_shed_total", static_cast<double>(s.shed));
    metric(o, p + "turned_away_total", "counter", "Connection attempts let go (too many waiting).");
    value(o, p + "turned_away_total", static_cast<double>(s.turnedAway));
    metric(o, p + "drops_total", "counter", "Peers dropped, by the kind of the cause.");
    // Each listed cause is written even at 0, so its series exists before the first drop. A new
    // cause must be added here to be shown.
    for (const char* kind : {"rate", "oversized", "slow", "ownership", "cache", "protocol",
                             "bad_name", "malformed", "timed_out"}) {
        const auto it = s.drops.find(kind);
        value(o, p + "drops_total", it == s.drops.end() ? 0.0 : static_cast<double>(it->second),
              std::string("cause=\"") + kind + "\"");
    }
    const std::string h = p + "relay_latency_seconds";
    metric(o, h, "histogram",
           "From a member's message arriving to its relay leaving for the other members.");
    // Prometheus buckets are cumulative: slots holding 3, 2 and 1 are written as 3, 5 and 6.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < s.relayLatency.size(); ++i) {
        cumulative += s.relayLatency[i];
        // The slot after the last bound becomes +Inf, so relayLatency needs exactly one slot more
        // than there are bounds; a further one would repeat the label.
        const std::string le =
            i < net::kRelayLatencyBounds.size() ? bound(net::kRelayLatencyBounds[i]) : "+Inf";
        value(o, h + "_bucket", static_cast<double>(cumulative), "le=\"" + le + "\"");
    }
    value(o, h + "_sum", s.relayLatencySum);
    value(o, h + "_count", static_cast<double>(s.relayLatencyCount));
    metric(o, p + "directory_errors_total", "counter", "Room directory commands that failed.");
    value(o, p + "directory_errors_total", static_cast<double>(f.directoryErrors));
    metric(o, p + "directory_commands_total", "counter", "Commands sent to the room directory.");
    value(o, p + "directory_commands_total", static_cast<double>(f.directoryCommands));
    metric(o, p + "directory_registered", "gauge", "1 while listed in the room directory.");
    value(o, p + "directory_registered", f.registered ? 1.0 : 0.0);
    metric(o, p + "draining", "gauge", "1 while the server drains (takes no new room).");
    value(o, p + "draining", f.draining ? 1.0 : 0.0);
    return o;
}

MetricsServer::~MetricsServer() {
    // Stopping waits for the polling thread to finish, so no request can reach this object once
    // its members are destroyed.
    if (daemon_) MHD_stop_daemon(static_cast<MHD_Daemon*>(daemon_));
}

bool MetricsServer::start(const std::string& address, std::string& error) {
    std::string host;
    std::uint16_t port = 0;
    const auto colon = address.rfind(':');
    const std::string portText = colon == std::string::npos ? "" : address.substr(colon + 1);
    // Port 0 lets the system choose a free port and bypasses parseServerAddress. Without a colon
    // portText is empty, so this branch always has a valid colon position.
    if (portText == "0") {
        host = address.substr(0, colon);
    } else if (!parseServerAddress(address, host, port, error)) {
        // The comma expression sets error, replacing the parser's own message, and then yields
        // false.
        return error = "--metrics \"" + address + "\": expected ADDRESS:PORT", false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // inet_pton takes numeric addresses only, so a host name such as localhost is refused here.
    if (inet_pton(AF_INET, host.c_str(), &sa.sin_addr) != 1)
        return error = "--metrics \"" + address + "\": the address must be an IPv4 one", false;
    // MHD_OPTION_SOCK_ADDR makes the daemon bind to sa instead of all interfaces. The options are
    // variadic, so each value must have the exact type the library reads: hence the U suffixes and
    // the size_t cast.
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, port, nullptr, nullptr, &onRequest, this,
        MHD_OPTION_SOCK_ADDR, &sa, MHD_OPTION_CONNECTION_LIMIT, 16U,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, 8U, MHD_OPTION_CONNECTION_TIMEOUT, 5U,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(64 * 1024), MHD_OPTION_END);
    if (!daemon_) return error = "cannot serve metrics on " + address + " (in use?)", false;
    // With port 0 only the daemon knows which port was bound; the requested one is the fallback.
    const MHD_DaemonInfo* info =
        MHD_get_daemon_info(static_cast<MHD_Daemon*>(daemon_), MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : port;
    return true;
}

void MetricsServer::publish(std::string metrics, bool ready, std::string notReady) {
    // One lock covers all three fields, so a request never sees new metrics with an old readiness.
    // The strings are moved in, which keeps the lock short.
    const std::lock_guard lock(mutex_);
    metrics_ = std::move(metrics);
    ready_ = ready;
    notReady_ = std::move(notReady);
}

MetricsServer::Answer MetricsServer::answer(const std::string& method, const std::string& path) {
    // HEAD shares the answer of GET, as the library itself leaves out the body. No shared field is
    // read yet, so no lock is needed.
    if (method != "GET" && method != "HEAD") return {405, "text/plain", "GET only\n"};
    // Held until the Answer has its own copy of the strings, so a later publish cannot change a
    // reply being sent.
    const std::lock_guard lock(mutex_);
    if (path == "/metrics") return {200, "text/plain; version=0.0.4; charset=utf-8", metrics_};
    // The status alone tells a probe the state; the body adds the cause for a human reader.
    if (path == "/healthz")
        return ready_ ? Answer{200, "text/plain", "ready\n"}
                      : Answer{503, "text/plain", "not ready: " + notReady_ + "\n"};
    return {404, "text/plain", "not found (try /metrics or /healthz)\n"};
}

}  // namespace brawler::fleet

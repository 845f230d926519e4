// Many brawler-roomd on one room directory: real server processes on a Redis of the test's own
// (a unix socket in a temporary folder), members speaking the room protocol from here.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "platform/fleet/RedisDirectory.h"
#include "support/RedisProcess.h"
#include "support/RoomdProcess.h"
#include "support/TempDir.h"
#include "support/TestRoomClient.h"

namespace brawler::test {
namespace {

constexpr double kPatience = 60.0;  // only a fault should run into it
constexpr const char* kSecret = "the fleet's own secret for tests";

double clockNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// GET path from 127.0.0.1:port: the status code and the body.
std::pair<int, std::string> httpGet(std::uint16_t port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    std::string all;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, req.data(), req.size()) == static_cast<ssize_t>(req.size())) {
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0)
                all.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    const auto body = all.find("\r\n\r\n");
    if (all.size() < 12 || body == std::string::npos) return {0, all};
    return {std::stoi(all.substr(9, 3)), all.substr(body + 4)};
}

class FleetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // As brawler-roomd does: the viewer's writes to a Redis that was stopped fail, no more.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(redis.start(dir.string()));
        fleet::DirectoryOptions o;
        o.url = redis.url();
        o.advertiseHost = "127.0.0.1";
        o.advertisePort = 1;
        fleet::TicketKey key;
        std::string error;
        ASSERT_TRUE(key.fromSecret(kSecret, error));
        viewer = std::make_unique<fleet::RedisDirectory>(o, key);
        ASSERT_TRUE(viewer->start(error)) << error;
    }

    std::string secretFile(const std::string& secret) {
        const std::string path = (dir / ("secret-" + std::to_string(files++))).string();
        std::ofstream(path) << secret << "\n";
        return path;
    }

    // A server of the fleet, once it is listed in the directory.
    RoomdProcess& server(std::vector<std::string> extra = {}, const std::string& secret = kSecret) {
        std::vector<std::string> args = {"--directory",      redis.url(),       "--secret-file",
                                         secretFile(secret), "--directory-ttl", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        servers.push_back(std::make_unique<RoomdProcess>());
        RoomdProcess& s = *servers.back();
        EXPECT_TRUE(s.start(args)) << s.output();
        EXPECT_TRUE(s.waitForLog("in the room directory as ")) << s.output();
        return s;
    }

    static std::string idOf(RoomdProcess& s) {
        const std::string& out = s.output();
        const auto at = out.find("in the room directory as ") + 25;
        return out.substr(at, 16);
    }

    // A member connected to s; every member keeps the others' connections alive while it waits.
    TestRoomClient& member(RoomdProcess& s, const std::string& nick, double idle = 5.0) {
        clients.push_back(std::make_unique<TestRoomClient>(nick));
        TestRoomClient* me = clients.back().get();
        me->client.setIdleTimeout(idle);
        me->alsoPump = [this, me] {
            for (auto& c : clients)
                if (c.get() != me) c->client.poll(0);
        };
        EXPECT_TRUE(me->connect(s.port())) << nick;
        return *me;
    }

    // The first answer after from among kinds (a redirect followed on the way), or nothing.
    static std::optional<Heard> answer(TestRoomClient& c, std::size_t from,
                                       const std::set<std::string>& kinds = {
                                           "Joined", "JoinRandomFailed", "Refused", "Disconnected",
                                           "RejoinFailed"}) {
        std::optional<Heard> found;
        c.waitFor(
            [&] {
                for (std::size_t i = from; i < c.heard.size() && !found; ++i)
                    if (kinds.count(c.heard[i].kind)) found = c.heard[i];
                return found.has_value();
            },
            kPatience);
        return found;
    }

    // As the launcher does: a random room, or a new one of four when none has space.
    std::optional<Heard> joinOrCreate(TestRoomClient& c) {
        std::size_t from = c.heard.size();
        c.client.joinRandom();
        auto a = answer(c, from);
        if (!a || a->kind != "JoinRandomFailed") return a;
        from = c.heard.size();
        c.client.createRoom(4, true, true);
        return answer(c, from);
    }

    std::optional<Heard> redirectOf(TestRoomClient& c) {
        c.followRedirects = false;
        const std::size_t from = c.heard.size();
        c.client.joinRandom();
        return answer(c, from, {"Redirect", "Joined", "JoinRandomFailed"});
    }

    bool until(const std::function<bool()>& pred, double seconds = kPatience) {
        std::vector<TestRoomClient*> all;
        for (auto& c : clients) all.push_back(c.get());
        if (all.empty()) {
            const double end = clockNow() + seconds;
            while (!pred()) {
                if (clockNow() > end) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return true;
        }
        return pumpAll(all, pred, seconds);
    }

    const fleet::ListedRoom* listed(const std::string& room) {
        rooms = viewer->rooms();
        for (const auto& r : rooms)
            if (r.name == room) return &r;
        return nullptr;
    }

    TempDir dir{"fleet"};
    RedisProcess redis;
    std::unique_ptr<fleet::RedisDirectory> viewer;  // reads the directory as an operator would
    std::vector<fleet::ListedRoom> rooms;
    std::vector<std::unique_ptr<RoomdProcess>> servers;
    std::vector<std::unique_ptr<TestRoomClient>> clients;
    int files = 0;
};

class FleetFill : public FleetTest, public ::testing::WithParamInterface<int> {};

// Eight players, each at one of the servers in turn, join at random as the launcher does: two
// rooms of four, each on one server (every member of a room ends on the same one), the second
// on another server than the first (the least loaded), listed as such in the directory.
TEST_P(FleetFill, EightRandomJoinersFillTwoRoomsOfFourAndNoRoomIsSplit) {
    const int k = GetParam();
    for (int i = 0; i < k; ++i) server();
    std::map<std::string, std::set<std::uint16_t>> portsOf;
    std::map<std::string, int> membersOf;
    for (int i = 0; i < 8; ++i) {
        TestRoomClient& c =
            member(*servers[static_cast<std::size_t>(i % k)], "p" + std::to_string(i));
        const auto a = joinOrCreate(c);
        ASSERT_TRUE(a && a->kind == "Joined") << i << ": " << (a ? a->kind + " " + a->text : "");
        portsOf[c.room()].insert(c.port());
        ++membersOf[c.room()];
    }
    ASSERT_EQ(membersOf.size(), 2u);
    std::set<std::uint16_t> hosts;
    for (const auto& [room, n] : membersOf) {
        EXPECT_EQ(n, 4) << room;
        ASSERT_EQ(portsOf[room].size(), 1u) << room << " is split across servers";
        hosts.insert(*portsOf[room].begin());
    }
    EXPECT_EQ(hosts.size(), 2u) << "the second room went to the server that held the first";
    ASSERT_TRUE(until([&] {
        for (const auto& [room, n] : membersOf) {
            const fleet::ListedRoom* r = listed(room);
            if (!r || r->members != 4 ||
                r->address != "127.0.0.1:" + std::to_string(*portsOf[room].begin()))
                return false;
        }
        return viewer->rooms().size() == 2;
    }));
}

INSTANTIATE_TEST_SUITE_P(Servers, FleetFill, ::testing::Values(2, 3));

// A room of four with three members; fifty players at both servers ask for a random room at
// the same moment: exactly one gets the seat, and the room holds four.
TEST_F(FleetTest, FiftyPlayersRaceForTheLastSeatAndExactlyOneGetsIt) {
    RoomdProcess& a = server();
    RoomdProcess& b = server();
    TestRoomClient& first = member(a, "first");
    ASSERT_TRUE(first.createRoom(4));
    for (int i = 0; i < 2; ++i) {
        TestRoomClient& c = member(i == 0 ? b : a, "early" + std::to_string(i));
        const auto j = joinOrCreate(c);
        ASSERT_TRUE(j && j->kind == "Joined" && c.room() == first.room());
    }
    std::vector<TestRoomClient*> racers;
    for (int i = 0; i < 50; ++i) racers.push_back(&member(i % 2 ? a : b, "r" + std::to_string(i)));
    std::vector<std::size_t> from;
    for (TestRoomClient* r : racers) from.push_back(r->heard.size());
    for (TestRoomClient* r : racers) r->client.joinRandom();
    std::vector<std::optional<Heard>> answers(racers.size());
    ASSERT_TRUE(until([&] {
        for (std::size_t i = 0; i < racers.size(); ++i)
            for (std::size_t h = from[i]; h < racers[i]->heard.size() && !answers[i]; ++h) {
                const std::string& kind = racers[i]->heard[h].kind;
                if (kind == "Joined" || kind == "JoinRandomFailed" || kind == "Refused")
                    answers[i] = racers[i]->heard[h];
            }
        return std::all_of(answers.begin(), answers.end(), [](auto& x) { return x.has_value(); });
    }));
    int joined = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i]->kind == "Joined") {
            ++joined;
            EXPECT_EQ(racers[i]->room(), first.room());
        } else {
            EXPECT_EQ(answers[i]->kind, "JoinRandomFailed") << answers[i]->text;
        }
    }
    EXPECT_EQ(joined, 1);
    ASSERT_TRUE(until([&] { return first.all("PlayerEntered").size() == 3; }));
    ASSERT_TRUE(until([&] {
        const fleet::ListedRoom* r = listed(first.room());
        return r && r->members == 4;
    }));
}

// A server takes only the tickets the directory granted for it, in their time, once: the cause
// of each refusal reaches the client.
TEST_F(FleetTest, ATicketOfAnotherSecretExpiredReplayedOrForAnotherServerIsRefusedWithItsCause) {
    RoomdProcess& holder = server({"--max-members", "8"});
    TestRoomClient& host = member(holder, "host");
    const auto created = host.createRoom(8);
    ASSERT_TRUE(created && created->kind == "Joined");
    ASSERT_TRUE(until([&] { return listed(host.room()) != nullptr; }));
    RoomdProcess& quick = server({"--ticket-seconds", "0.5"});
    RoomdProcess& plain = server();
    RoomdProcess& stranger = server({}, "a secret of some other fleet");

    struct Case {
        const char* what;
        RoomdProcess* grantedAt;
        double wait;
        bool useFirst;  // redeem once as it should be, then again
        RoomdProcess* shownAt;
        const char* cause;
    };
    const Case cases[] = {
        {"signed with another secret", &stranger, 0.0, false, &holder,
         "not signed with this fleet's secret"},
        {"expired", &quick, 1.5, false, &holder, "it has expired"},
        {"replayed", &plain, 0.0, true, &holder, "it was used before"},
        {"shown to another server", &plain, 0.0, false, &plain, "it is for another server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoomClient& asker = member(*c.grantedAt, std::string("asker-") + c.what);
        const auto r = redirectOf(asker);
        ASSERT_TRUE(r && r->kind == "Redirect") << (r ? r->kind : "nothing");
        EXPECT_EQ(r->code, holder.port());
        EXPECT_EQ(r->text, host.room());
        if (c.wait > 0) {
            const double end = clockNow() + c.wait;
            until([&] { return clockNow() > end; });
        }
        if (c.useFirst) {
            TestRoomClient& rightful = member(plain, "rightful");
            std::size_t from = rightful.heard.size();
            ASSERT_TRUE(rightful.redeemAt(holder.port(), r->ticket));
            const auto j = answer(rightful, from);
            ASSERT_TRUE(j && j->kind == "Joined") << (j ? j->kind + " " + j->text : "");
            EXPECT_EQ(rightful.room(), host.room());
        }
        TestRoomClient& shower = member(plain, std::string("shower-") + c.what);
        const std::size_t from = shower.heard.size();
        shower.redeemAt(c.shownAt->port(), r->ticket);
        const auto refused = answer(shower, from, {"Refused", "Joined"});
        ASSERT_TRUE(refused && refused->kind == "Refused") << (refused ? refused->kind : "nothing");
        EXPECT_NE(refused->text.find(c.cause), std::string::npos) << refused->text;
        EXPECT_NE(refused->text.find("join ticket is refused"), std::string::npos) << refused->text;
    }
    EXPECT_FALSE(holder.logged(kSecret));
    EXPECT_EQ(host.all("PlayerEntered").size(), 1u) << "only the rightful redeem took a seat";
}

// A server killed outright leaves the directory with its room within the time to live (2 s
// here), its members are told the connection was lost, and nobody is sent to its room.
TEST_F(FleetTest, AKilledServerLeavesTheDirectoryWithinItsTimeToLiveAndItsMembersAreTold) {
    RoomdProcess& doomed = server();
    RoomdProcess& other = server();
    const std::string id = idOf(doomed);
    TestRoomClient& a = member(doomed, "a", 1.0);
    ASSERT_TRUE(a.createRoom(4));
    ASSERT_TRUE(until([&] { return listed(a.room()) != nullptr; }));
    doomed.stop(SIGKILL);
    const double killed = clockNow();
    ASSERT_TRUE(until([&] {
        const auto s = viewer->servers();
        const bool serverGone =
            std::none_of(s.begin(), s.end(), [&](auto& x) { return x.id == id; });
        return serverGone && listed(a.room()) == nullptr;
    }));
    EXPECT_LT(clockNow() - killed, 2.0 + 3.0) << "the time to live is 2 s";
    ASSERT_TRUE(until([&] { return a.disconnected(); }));
    EXPECT_EQ(a.last("Disconnected")->text, "the connection to the room server was lost");
    TestRoomClient& b = member(other, "b");
    const auto j = b.joinRandom();
    ASSERT_TRUE(j);
    EXPECT_EQ(j->kind, "JoinRandomFailed");
}

// SIGTERM with --drain-seconds: the server says so in the directory, new rooms and random joins
// go to the others, its room plays on, and it exits once that room is empty.
TEST_F(FleetTest, ADrainingServerTakesNoNewRoomAndExitsOnceItsRoomsAreEmpty) {
    RoomdProcess& draining = server({"--drain-seconds", "60"});
    RoomdProcess& other = server();
    const std::string id = idOf(draining);
    TestRoomClient& a = member(draining, "a");
    ASSERT_TRUE(a.createRoom(4));
    draining.signal(SIGTERM);
    ASSERT_TRUE(draining.waitForLog("draining"));
    ASSERT_TRUE(until([&] {
        for (const auto& s : viewer->servers())
            if (s.id == id) return s.draining;
        return false;
    }));
    TestRoomClient& b = member(draining, "b");
    std::size_t from = b.heard.size();
    b.client.createRoom(4, true, true);
    const auto made = answer(b, from);
    ASSERT_TRUE(made && made->kind == "Joined") << (made ? made->kind + " " + made->text : "");
    EXPECT_EQ(b.port(), other.port());
    TestRoomClient& c = member(draining, "c");
    const auto j = joinOrCreate(c);
    ASSERT_TRUE(j && j->kind == "Joined");
    EXPECT_EQ(c.room(), b.room()) << "a random join went into the draining server's room";
    EXPECT_FALSE(draining.logged("stopped"));
    a.client.leave();
    ASSERT_TRUE(until([&] { return draining.logged("stopped"); }));
    EXPECT_EQ(draining.wait(), 0);
    EXPECT_TRUE(draining.logged("drained"));
}

// Redis goes away and comes back empty: the rooms play on meanwhile, the servers list
// themselves and their rooms again, and random joins find the old room.
TEST_F(FleetTest, ARedisRestartLosesNoRoom) {
    RoomdProcess& x = server();
    RoomdProcess& y = server();
    TestRoomClient& a = member(x, "a");
    ASSERT_TRUE(a.createRoom(4));
    TestRoomClient& b = member(y, "b");
    const auto j = joinOrCreate(b);
    ASSERT_TRUE(j && j->kind == "Joined");
    ASSERT_EQ(b.room(), a.room());
    redis.stop();
    ASSERT_TRUE(a.client.call(7, "SetIsTriggered", wire::Target_Others, net::Json::array({true})));
    ASSERT_TRUE(b.waitForKind("Call"));
    ASSERT_TRUE(redis.start(dir.string()));
    ASSERT_TRUE(until([&] {
        const fleet::ListedRoom* r = listed(a.room());
        return r && r->members == 2 && viewer->servers().size() == 2;
    }));
    TestRoomClient& c = member(y, "c");
    const auto k = joinOrCreate(c);
    ASSERT_TRUE(k && k->kind == "Joined");
    EXPECT_EQ(c.room(), a.room());
    EXPECT_FALSE(x.logged("dropped")) << x.output();
}

// A member that lost its connection comes back through another server of the fleet: that one
// sends it on to the server of its room, where its token takes its seat.
TEST_F(FleetTest, ADroppedMemberRejoinsThroughAnotherServer) {
    RoomdProcess& x = server();
    RoomdProcess& y = server();
    TestRoomClient& a = member(x, "a");
    ASSERT_TRUE(a.createRoom(4));
    TestRoomClient& b = member(y, "b");
    ASSERT_TRUE(joinOrCreate(b));
    ASSERT_EQ(b.port(), x.port());
    const int number = b.member();
    b.client.abandon();
    ASSERT_TRUE(b.connect(y.port()));
    const std::size_t from = b.heard.size();
    b.client.rejoin(b.room(), b.member(), b.token());
    const auto back = answer(b, from);
    ASSERT_TRUE(back && back->kind == "Joined") << (back ? back->kind + " " + back->text : "");
    EXPECT_EQ(back->member, number);
    EXPECT_EQ(b.port(), x.port());
    EXPECT_EQ(b.room(), a.room());
}

// /metrics is Prometheus text whose rooms and members are the server's; /healthz is ready in
// the directory and not ready while draining.
TEST_F(FleetTest, MetricsParseAsPrometheusTextAndCountTheMembersAndHealthFollowsTheDrain) {
    RoomdProcess& s = server({"--metrics", "127.0.0.1:0", "--drain-seconds", "60"});
    ASSERT_TRUE(s.waitForLog("/metrics"));
    const std::string& out = s.output();
    const auto at = out.find("metrics on http://127.0.0.1:") + 28;
    const auto port = static_cast<std::uint16_t>(std::stoi(out.substr(at)));
    TestRoomClient& a = member(s, "a");
    ASSERT_TRUE(a.createRoom(4));
    TestRoomClient& b = member(s, "b");
    ASSERT_TRUE(joinOrCreate(b));
    TestRoomClient& c = member(s, "c");
    ASSERT_TRUE(c.createRoom(4));
    ASSERT_NE(c.room(), a.room());
    ASSERT_TRUE(a.client.call(7, "SetIsTriggered", wire::Target_Others, net::Json::array({true})));
    ASSERT_TRUE(b.waitForKind("Call"));

    std::map<std::string, double> samples;
    const auto scrape = [&] {
        samples.clear();
        const auto [status, body] = httpGet(port, "/metrics");
        EXPECT_EQ(status, 200);
        std::set<std::string> typed;
        std::istringstream lines(body);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("# TYPE ", 0) == 0) {
                std::istringstream t(line.substr(7));
                std::string name, type;
                t >> name >> type;
                EXPECT_TRUE(type == "gauge" || type == "counter" || type == "histogram") << line;
                typed.insert(name);
                continue;
            }
            if (line.rfind("# HELP ", 0) == 0) continue;
            const auto space = line.rfind(' ');
            ASSERT_NE(space, std::string::npos) << line;
            const std::string series = line.substr(0, space);
            const std::string name = series.substr(0, series.find('{'));
            std::size_t used = 0;
            const double v = std::stod(line.substr(space + 1), &used);
            EXPECT_EQ(used, line.size() - space - 1) << line;
            std::string family = name;
            for (const char* suffix : {"_bucket", "_sum", "_count"})
                if (!typed.count(family) && family.size() > std::strlen(suffix) &&
                    family.compare(family.size() - std::strlen(suffix), std::string::npos,
                                   suffix) == 0)
                    family = family.substr(0, family.size() - std::strlen(suffix));
            EXPECT_TRUE(typed.count(family)) << "no TYPE line before " << line;
            EXPECT_EQ(series.find_first_of(" \t"), std::string::npos) << line;
            samples[series] = v;
        }
    };
    ASSERT_TRUE(until([&] {
        scrape();
        return samples["brawler_roomd_members"] == 3;
    }));
    EXPECT_EQ(samples["brawler_roomd_rooms"], 2);
    EXPECT_EQ(samples["brawler_roomd_directory_registered"], 1);
    EXPECT_GT(samples["brawler_roomd_messages_in_total"], 0);
    EXPECT_EQ(samples["brawler_roomd_relay_latency_seconds_bucket{le=\"+Inf\"}"],
              samples["brawler_roomd_relay_latency_seconds_count"]);
    EXPECT_EQ(httpGet(port, "/healthz").first, 200);
    EXPECT_EQ(httpGet(port, "/nothing").first, 404);

    s.signal(SIGTERM);
    ASSERT_TRUE(until([&] { return httpGet(port, "/healthz").first == 503; }));
    EXPECT_NE(httpGet(port, "/healthz").second.find("draining"), std::string::npos);
}

// Redis with a password: a wrong one is told (Redis's answer, never the password), the right
// one lists the server.
TEST(FleetPassword, AWrongRedisPasswordIsToldAndTheRightOneRegistersNeitherIsLogged) {
    std::signal(SIGPIPE, SIG_IGN);
    TempDir dir{"fleet-password"};
    RedisProcess redis;
    ASSERT_TRUE(redis.start(dir.string(), {"--requirepass", "open sesame of the fleet"}));
    const std::string secret = (dir / "secret").string();
    std::ofstream(secret) << kSecret << "\n";
    for (const char* password : {"a wrong password", "open sesame of the fleet"}) {
        SCOPED_TRACE(password);
        const bool right = std::string(password).rfind("open", 0) == 0;
        setenv("BRAWLER_ROOMD_REDIS_PASSWORD", password, 1);
        RoomdProcess s;
        ASSERT_TRUE(s.start({"--directory", redis.url(), "--secret-file", secret}));
        unsetenv("BRAWLER_ROOMD_REDIS_PASSWORD");
        ASSERT_TRUE(s.waitForLog(right ? "in the room directory as" : "out of the room directory"))
            << s.output();
        EXPECT_EQ(s.logged("refused the password"), !right) << s.output();
        s.stop(SIGTERM);
        EXPECT_EQ(s.output().find(password), std::string::npos) << s.output();
        EXPECT_EQ(s.output().find(kSecret), std::string::npos);
    }
}

}  // namespace
}  // namespace brawler::test

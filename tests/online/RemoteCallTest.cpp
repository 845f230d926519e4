// Remote calls as a receiving member sees them: only the online arena's own calls run, with
// their arguments checked; anything else a crafted member sends is refused with a log line and
// changes nothing, money and the profile least of all.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>

#include "enemies/AIMusuhController.h"
#include "fighter/L_P_Controller.h"
#include "platform/core/Register.h"
#include "platform/net/EmbeddedRoomServer.h"
#include "platform/net/NetworkRoomService.h"
#include "platform/net/NetworkView.h"
#include "platform/prefs/ProfileService.h"
#include "support/TestWorld.h"

namespace brawler::test {

// A remote call with a number, limited to 0..100, beside an operation of the same object that
// is not remote.
class RangedProbe : public Component {
  public:
    // Numbers Count() took, in order of arrival; a refused call leaves no entry.
    std::vector<int> got;
    // Stays 0 unless Reset() runs, so another value would mean that a call reached an operation
    // not marked remote.
    int local = 0;
    void Count(int n) { got.push_back(n); }
    void Reset(int n) { local = n; }
};

}  // namespace brawler::test

using brawler::test::RangedProbe;
// Both methods are registered as operations, but only Count is marked remote: registering alone
// does not open an operation to other members. The upper bound is inclusive: 100 is delivered and
// 101 refused.
BRAWLER_COMPONENT(RangedProbe) {
    t.op("Count", &RangedProbe::Count).remote(0, 100);
    t.op("Reset", &RangedProbe::Reset);
}

namespace brawler::test {
namespace {

// One member's objects as calls find them: its fighter (view 6) and an enemy (view 7), each a
// scene object with a network view, and the ranged probe (view 8).
struct Member {
    // Owns the world, and with it the objects that the three pointers below refer to.
    TestWorld tw;
    L_P_Controller* fighter = nullptr;
    AIMusuhController* enemy = nullptr;
    RangedProbe* probe = nullptr;

    // The view ids are fixed, so two members built this way agree on them, and a call sent through
    // view 6 of one finds view 6 of the other. Fighter and enemy are dormant until they have their
    // tag and view. In the room test this runs only after both members have joined.
    void build() {
        SceneObject& f = tw.scene().createDormant("Fighter");
        f.setTag("Player");
        f.addComponent<NetworkView>().viewId = 6;
        fighter = static_cast<L_P_Controller*>(&f.addComponent(std::make_unique<L_P_Controller>()));
        tw.scene().wake(f);
        SceneObject& e = tw.scene().createDormant("Grunt");
        e.setTag("Musuh");
        e.addComponent<NetworkView>().viewId = 7;
        enemy =
            static_cast<AIMusuhController*>(&e.addComponent(std::make_unique<AIMusuhController>()));
        tw.scene().wake(e);
        SceneObject& p = tw.scene().createObject("Probe");
        p.addComponent<NetworkView>().viewId = 8;
        probe = &p.addComponent<RangedProbe>();
        // A known balance, so that a change made by a call would show.
        store().setInt("Uang", 500);
        tw.frames(2);
    }
    ProfileStore& store() { return tw.world.service<ProfileService>().store(); }
    NetworkView& view(SceneObject& o) { return *o.getComponent<NetworkView>(); }
    // Counts error lines that start with "remote call " and also contain " refused: "; rfind with
    // position 0 is a prefix test. Other errors in the log do not disturb the number.
    int refusals() const {
        int n = 0;
        for (const LogLine& l : tw.logLines->lines)
            n += l.level == LogLevel::Error && l.text.rfind("remote call ", 0) == 0 &&
                 l.text.find(" refused: ") != std::string::npos;
        return n;
    }
    // Searches from the newest line back; the result is empty when no error was logged.
    std::string lastError() const {
        for (auto it = tw.logLines->lines.rbegin(); it != tw.logLines->lines.rend(); ++it)
            if (it->level == LogLevel::Error) return it->text;
        return {};
    }
};

TEST(RemoteCalls, HostileCallsAreRefusedAtTheReceiverAndTheArenasOwnAreDelivered) {
    Member m;
    m.build();
    // Kept for comparison at the end, and checked to be above 0 so that damage would have
    // something to take away.
    const int hp = m.fighter->DataPlayerGame.HP;
    ASSERT_GT(hp, 0);
    struct Case {
        const char* name;
        const char* target;  // object the call goes through
        std::string method;
        Json args;
        const char* cause;  // part of the refusal's log line
    };
    // Each row breaks a rule: the operation is not remote or not known, the arguments are wrong in
    // count, type or form, the number is out of range or not whole, or the method name is
    // malformed. In "SetIsKnock\nforged" the newline sits at byte 10, right after the ten letters
    // of the operation's name, and that is the position the refusal gives.
    const std::vector<Case> hostile = {
        {"money to another's fighter", "Fighter", "v_Add_Uang",
         Json::array({std::numeric_limits<int>::min()}),
         "v_Add_Uang to Fighter refused: not a remote call"},
        {"damage at will", "Fighter", "v_OnHit", Json::array({1000}), "not a remote call"},
        {"an enemy's operation that is not remote", "Grunt", "v_Nyerang", Json::array(),
         "not a remote call"},
        {"a local operation beside a remote one", "Probe", "Reset", Json::array({5}),
         "not a remote call"},
        {"an unknown operation", "Grunt", "Explode", Json::array(),
         "no component of Grunt takes it"},
        {"a number for a boolean", "Grunt", "SetIsKnock", Json::array({1}), "expected a boolean"},
        {"text for a boolean", "Grunt", "SetIsTriggered", Json::array({"yes"}),
         "expected a boolean"},
        {"a missing argument", "Grunt", "SetIsKnock", Json::array(), "takes 1 argument, got 0"},
        {"an argument too many", "Grunt", "SetIsKnock", Json::array({true, true}),
         "takes 1 argument, got 2"},
        {"an argument for a call without", "Grunt", "KnockdownTrigger", Json::array({true}),
         "takes 0 arguments, got 1"},
        {"arguments that are no list", "Grunt", "SetIsKnock", Json::object({{"v", true}}),
         "expected a list of arguments"},
        {"a number above its range", "Probe", "Count", Json::array({101}),
         "expected a value from 0 to 100, got 101"},
        {"a number below its range", "Probe", "Count", Json::array({-1}), "expected a value"},
        {"a fraction for a whole number", "Probe", "Count", Json::array({1.5}), "expected"},
        {"a method name that is not UTF-8", "Grunt", "\xFF\xFESetIsKnock", Json::array({true}),
         "remote call \\xFF\\xFESetIsKnock to Grunt refused: the method name is not valid UTF-8 "
         "(byte \\xFF at 0)"},
        {"a method name with a newline", "Grunt", "SetIsKnock\nforged", Json::array({true}),
         "the method name holds a control character (\\u000a at 10)"},
    };
    for (const Case& c : hostile) {
        SCOPED_TRACE(c.name);
        // deliverCall() is used directly, with no server in between. Each row has to return false
        // and add exactly one refusal, so a call that is dropped silently or logged twice fails
        // too.
        const int before = m.refusals();
        EXPECT_FALSE(m.tw.world.service<RoomService>().deliverCall(
            m.view(*m.tw.scene().find(c.target)), c.method, c.args));
        EXPECT_EQ(m.refusals(), before + 1);
        EXPECT_NE(m.lastError().find(c.cause), std::string::npos) << m.lastError();
        // The refusal quotes the method name, so a newline in it has to be escaped; otherwise the
        // rest of the name would look like a log line of its own.
        EXPECT_EQ(m.lastError().find('\n'), std::string::npos);
    }
    // Checked once after all rows: money, health, the enemy's flags and the probe are as they were
    // before the first call.
    EXPECT_EQ(m.store().getInt("Uang", 0), 500);
    EXPECT_EQ(m.fighter->DataPlayerGame.HP, hp);
    EXPECT_FALSE(m.enemy->IsKnock);
    EXPECT_FALSE(m.enemy->isTriggered);
    EXPECT_TRUE(m.probe->got.empty());
    EXPECT_EQ(m.probe->local, 0);

    // The online arena's own calls still arrive and take effect.
    const int before = m.refusals();
    RoomService& room = m.tw.world.service<RoomService>();
    NetworkView& enemy = m.view(m.enemy->object());
    // The enemy that refused a number and a missing argument takes the same operations when the
    // arguments fit, so a refusal does not shut the object off from later calls.
    EXPECT_TRUE(room.deliverCall(enemy, "SetIsTriggered", Json::array({true})));
    EXPECT_TRUE(room.deliverCall(enemy, "SetIsKnock", Json::array({true})));
    EXPECT_TRUE(room.deliverCall(enemy, "PanggilPartikelTambahanRPC", Json::array()));
    EXPECT_TRUE(room.deliverCall(enemy, "KnockdownTrigger", Json::array()));
    EXPECT_TRUE(room.deliverCall(enemy, "LightHitTrigger", Json::array()));
    EXPECT_TRUE(room.deliverCall(m.view(m.probe->object()), "Count", Json::array({100})));
    EXPECT_TRUE(m.enemy->isTriggered);
    EXPECT_TRUE(m.enemy->IsKnock);
    EXPECT_EQ(m.probe->got, std::vector<int>{100});
    EXPECT_EQ(m.refusals(), before);
}

// Through a real room: a crafted member calls into the other member's fighter; the receiver
// refuses, and the calls the arena sends still go through.
TEST(RemoteCalls, ACraftedMemberCannotPayOrHitAnotherMembersFighter) {
    net::ServerOptions o;
    o.port = 0;
    net::EmbeddedRoomServer server(o);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    // Two full worlds in one process, each given its own network service below and joined only
    // through the server.
    Member victim, crafted;
    for (Member* m : {&victim, &crafted}) {
        NetworkRoomSettings s;
        s.server = "127.0.0.1:" + std::to_string(server.port());
        m->tw.world.replaceService<RoomService>(
            std::make_unique<NetworkRoomService>(m->tw.world, s));
    }
    // Steps both worlds in turn, so that each member can send and receive while the other is
    // waited for. The limit is 10 seconds of real time, not world time, and the final pred()
    // decides the result even when the time has just run out.
    const auto until = [&](const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            victim.tw.frames(1);
            crafted.tw.frames(1);
        }
        return pred();
    };
    // Taken after the services were replaced, so these refer to the network ones.
    RoomService& v = victim.tw.world.service<RoomService>();
    RoomService& c = crafted.tw.world.service<RoomService>();
    v.connect();
    ASSERT_TRUE(until([&] { return v.isConnected(); }));
    // The room has to exist before the other member asks for a random one, hence the wait for
    // inRoom() before the second member even connects.
    v.createRoom({4, true, true});
    ASSERT_TRUE(until([&] { return v.inRoom(); }));
    c.connect();
    ASSERT_TRUE(until([&] { return c.isConnected(); }));
    c.joinRandomRoom();
    // Waits for both sides: the second member is in, and the first has counted it.
    ASSERT_TRUE(until([&] { return c.inRoom() && v.playerCount() == 2; }));
    victim.build();
    crafted.build();
    const int hp = victim.fighter->DataPlayerGame.HP;

    // The sender's own copy of the fighter, which is also view 6; a call through it is aimed at
    // that view in the other member's world.
    NetworkView& fighter = crafted.view(crafted.fighter->object());
    fighter.call("v_Add_Uang", RpcTarget::Others, Json::array({std::numeric_limits<int>::min()}));
    fighter.call("v_OnHit", RpcTarget::Others, Json::array({1000}));
    crafted.view(crafted.enemy->object())
        .call("SetIsKnock", RpcTarget::Others, Json::array({true}));
    ASSERT_TRUE(until([&] { return victim.enemy->IsKnock; }));  // sent last, so all are in
    // One refusal for each of the two fighter calls, and none for SetIsKnock on the enemy.
    EXPECT_EQ(victim.refusals(), 2);
    EXPECT_EQ(victim.store().getInt("Uang", 0), 500);
    EXPECT_EQ(victim.fighter->DataPlayerGame.HP, hp);
    // The call that went through was sent by view 7, the enemy, so the fighter's flag of the same
    // name stays off.
    EXPECT_FALSE(victim.fighter->IsKnock);
}

}  // namespace
}  // namespace brawler::test

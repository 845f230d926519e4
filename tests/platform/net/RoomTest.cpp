// The room server's bookkeeping of one room, without a server: seats and member numbers, the
// host, held seats and the objects late joiners are sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/Room.h"
#include "platform/net/Wire.h"

namespace brawler::test {
namespace {

using net::RejoinToken;
using net::Room;
using net::RoomObject;
using net::RoomSettings;
using net::Seat;

Room makeRoom(int maxPlayers = 4) {
    RoomSettings s;
    s.maxPlayers = maxPlayers;
    return Room("room-1", "1.0", s);
}

std::vector<int> members(const Room& room) {
    std::vector<int> out;
    for (const Seat& s : room.seats()) out.push_back(s.member);
    return out;
}

// A token that tells seats apart by its first byte.
RejoinToken tok(unsigned n) {
    RejoinToken t{};
    t[0] = static_cast<std::uint8_t>(n);
    t[15] = 0x5a;
    return t;
}

// What the server does when a member's connection goes: its seat is held for a rejoin.
void hold(Room& room, int member, double until) {
    Seat* s = room.seat(member);
    ASSERT_NE(s, nullptr) << member;
    s->peer = -1;
    s->heldUntil = until;
}

TEST(Room, SeatsTakeTheLowestFreeMemberNumberAndStayInOrder) {
    Room room = makeRoom();
    for (int i = 0; i < 4; ++i) ASSERT_NE(room.addSeat("m", 10 + i, tok(100 + i)), nullptr);
    EXPECT_EQ(members(room), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(room.full());
    EXPECT_EQ(room.host(), 1) << "the first member hosts";

    room.removeSeat(2);
    room.removeSeat(4);
    EXPECT_FALSE(room.full());
    const Seat* again = room.addSeat("Rina", 20, tok(200));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->member, 2) << "a gap is filled first";
    EXPECT_EQ(again->nickname, "Rina");
    EXPECT_EQ(again->peer, 20);
    EXPECT_TRUE(net::sameToken(again->token, tok(200)));
    EXPECT_EQ(room.addSeat("m", 21, tok(201))->member, 4);
    EXPECT_EQ(members(room), (std::vector<int>{1, 2, 3, 4}));

    room.removeSeat(9);  // no such member: nothing changes
    EXPECT_EQ(members(room), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(room.seat(9), nullptr);
}

TEST(Room, MemberNumbersRunOutAtTheirLimit) {
    Room room = makeRoom(1000);
    for (int m = 1; m <= net::kMaxMemberNumber; ++m)
        ASSERT_NE(room.addSeat("m", m, tok(0)), nullptr);
    EXPECT_EQ(room.addSeat("one too many", 999, tok(0)), nullptr);
    EXPECT_EQ(static_cast<int>(room.seats().size()), net::kMaxMemberNumber);
    room.removeSeat(17);
    EXPECT_EQ(room.addSeat("m", 999, tok(0))->member, 17);
}

TEST(Room, JoinableOnlyWhenOpenVisibleWithASeatAndOfTheSameVersion) {
    struct Case {
        const char* what;
        bool open, visible;
        int seated;
        const char* version;
        bool joinable;
    };
    const Case cases[] = {
        {"open, visible, a free seat", true, true, 1, "1.0", true},
        {"closed", false, true, 1, "1.0", false},
        {"hidden", true, false, 1, "1.0", false},
        {"full", true, true, 2, "1.0", false},
        {"another version", true, true, 1, "1.1", false},
        {"empty", true, true, 0, "1.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomSettings s;
        s.maxPlayers = 2;
        s.open = c.open;
        s.visible = c.visible;
        Room room("room-1", "1.0", s);
        for (int i = 0; i < c.seated; ++i) room.addSeat("m", i, tok(0));
        EXPECT_EQ(room.joinable(c.version), c.joinable);
    }
}

// A held seat counts against the room's size, goes back to its member with the one token it
// was held for until its time is up (that instant included), and is then given up.
TEST(Room, HeldSeatsGoBackToTheirTokenUntilTheyExpire) {
    Room room = makeRoom(3);
    room.addSeat("a", 1, tok(11));
    room.addSeat("b", 2, tok(22));
    room.addSeat("c", 3, tok(33));
    hold(room, 2, 10.0);
    hold(room, 3, 5.0);
    EXPECT_TRUE(room.full());
    EXPECT_EQ(room.connectedCount(), 1);

    struct Case {
        int member;
        unsigned token;
        double now;
        int seat;  // 0: none
    };
    const Case cases[] = {
        {2, 22, 0.0, 2}, {2, 22, 10.0, 2}, {2, 22, 10.001, 0}, {3, 33, 5.0, 3},
        {3, 33, 6.0, 0}, {3, 22, 0.0, 0},  // member 2's token is no good for member 3's seat
        {1, 11, 0.0, 1},  // a connected seat: its member is back before the drop was noticed
        {2, 44, 0.0, 0}, {4, 44, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "member " << c.member << " token " << c.token << " at " << c.now);
        const Seat* s = room.rejoinSeat(c.member, tok(c.token), c.now);
        EXPECT_EQ(s ? s->member : 0, c.seat);
    }

    EXPECT_TRUE(room.expireHeld(5.0).empty());
    EXPECT_EQ(room.expireHeld(7.0), std::vector<int>{3});
    EXPECT_EQ(members(room), (std::vector<int>{1, 2}));
    EXPECT_EQ(room.expireHeld(20.0), std::vector<int>{2});
    EXPECT_EQ(members(room), std::vector<int>{1});
    EXPECT_TRUE(room.expireHeld(1e9).empty()) << "a connected seat never expires";
}

// The host is the connected member with the lowest number, kept while it stays connected;
// electHost says whether there is a new host to announce.
TEST(Room, TheHostIsTheLowestConnectedMemberAndChangesOnlyWhenItGoes) {
    Room room = makeRoom();
    for (int i = 0; i < 3; ++i) room.addSeat("m", i, tok(0));
    struct Step {
        const char* what;
        void (*apply)(Room&);
        int host;
        bool announced;
    };
    const Step steps[] = {
        {"all connected", [](Room&) {}, 1, false},
        {"a member that is not host drops", [](Room& r) { hold(r, 2, 9.0); }, 1, false},
        {"the host drops: the lowest connected takes over", [](Room& r) { hold(r, 1, 9.0); }, 3,
         true},
        {"the old host comes back: the new one stays", [](Room& r) { r.seat(1)->peer = 7; }, 3,
         false},
        {"the host leaves for good", [](Room& r) { r.removeSeat(3); }, 1, true},
        {"nobody is connected: no host, nothing to announce", [](Room& r) { hold(r, 1, 9.0); }, 0,
         false},
        {"someone rejoins: host again", [](Room& r) { r.seat(2)->peer = 8; }, 2, true},
        {"a newcomer with a lower free number does not unseat the host",
         [](Room& r) {
             r.removeSeat(1);
             r.addSeat("new", 9, tok(0));
         },
         2, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply(room);
        EXPECT_EQ(room.electHost(), s.announced);
        EXPECT_EQ(room.host(), s.host);
        EXPECT_FALSE(room.electHost()) << "a second election changes nothing";
    }
}

TEST(Room, ObjectsAreKeptOncePerViewAndGoWithTheirOwner) {
    Room room = makeRoom();
    const auto object = [](int view, int owner) {
        return RoomObject{view, owner, {static_cast<std::uint8_t>(view)}};
    };
    EXPECT_TRUE(room.addObject(object(1'000'001, 1)));
    EXPECT_TRUE(room.addObject(object(2'000'001, 2)));
    EXPECT_TRUE(room.addObject(object(1'000'002, 1)));
    EXPECT_TRUE(room.addObject(object(5, 1)));  // a scene object the host made
    EXPECT_FALSE(room.addObject(object(2'000'001, 1))) << "a view id is taken once";
    EXPECT_EQ(room.object(2'000'001)->owner, 2);

    room.removeObjectsOf(1);
    ASSERT_EQ(room.objects().size(), 1u);
    EXPECT_EQ(room.objects()[0].viewId, 2'000'001);
    room.removeObject(2'000'001);
    room.removeObject(42);  // not there: nothing happens
    EXPECT_TRUE(room.objects().empty());
    EXPECT_EQ(room.object(2'000'001), nullptr);
}

}  // namespace
}  // namespace brawler::test

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/ServiceMembership.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

struct Late : Service {
    int order() const override { return 50; }
    void physics(double) override { ++steps; }
    int steps = 0;
};

// Creates another service from inside its own phase, as a trigger handler that copies the
// scene's first animated template does.
struct Early : Service {
    explicit Early(World& w) : world(w) {}
    int order() const override { return 10; }
    void physics(double) override { world.service<Late>(); }
    World& world;
};

TEST(ServiceTest, AServiceMadeDuringAPhaseJoinsFromTheNextPhase) {
    TestWorld tw;
    tw.world.service<Early>();
    for (int i = 0; i < 5; ++i) tw.world.service<Early>();  // still one of each
    tw.frames(1);
    ASSERT_NE(tw.world.findService<Late>(), nullptr);
    EXPECT_EQ(tw.world.findService<Late>()->steps, 0);
    tw.frames(2);
    EXPECT_EQ(tw.world.findService<Late>()->steps, 2);
}

class Member;

// Keeps its members in the order they joined, as the animation step does.
struct Roster : Service {
    void add(Member& m) { members.push_back(&m); }
    void remove(Member& m) { std::erase(members, &m); }
    std::vector<Member*> members;
};

class Member : public Component {
  public:
    void onEnable() override { roster_.join(world(), *this); }
    void onDisable() override { roster_.leave(*this); }
    Roster* roster() const { return roster_.service(); }

  private:
    ServiceMembership<Roster> roster_;
};

// A component is in its service exactly while it is enabled in an active object, whichever way
// it stops being so, and only leaving a service it joined touches it.
TEST(ServiceTest, AComponentIsAMemberOfItsServiceWhileItIsEnabled) {
    TestWorld tw;
    SceneObject& parent = tw.scene().createObject("Parent");
    SceneObject& o = tw.scene().createObject("Child", &parent);
    Member& a = o.addComponent<Member>();
    Member& b = tw.scene().createObject("Other").addComponent<Member>();
    Roster& roster = tw.world.service<Roster>();
    const std::vector<Member*> both{&a, &b};
    const std::vector<Member*> onlyB{&b};
    EXPECT_EQ(roster.members, both);
    EXPECT_EQ(a.roster(), &roster);

    a.setEnabled(false);
    EXPECT_EQ(roster.members, onlyB);
    EXPECT_EQ(a.roster(), nullptr);
    a.setEnabled(false);  // no second leave
    a.setEnabled(true);
    EXPECT_EQ(roster.members, (std::vector<Member*>{&b, &a})) << "joins at the end again";

    parent.setActive(false);
    EXPECT_EQ(roster.members, onlyB);
    parent.setActive(true);
    tw.scene().remove(parent);
    tw.frames(1);
    EXPECT_EQ(roster.members, onlyB);

    ServiceMembership<Roster> never;
    never.leave(b);  // leaving without having joined
    EXPECT_EQ(roster.members, onlyB);
}

}  // namespace
}  // namespace brawler::test

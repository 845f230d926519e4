/*
 * Pins down which calls a component gets, in what order, and when changes made during a frame take
 * effect. Probe components write "label:event" into one journal shared by them all, and the tests
 * clear it before the step they want to see and then compare the entries in full. TestWorld
 * supplies the world and scene and runs frames on request. Further tests cover copies, tags and
 * component lookups, which must keep up as objects come, go or turn inactive.
 */
#include <gtest/gtest.h>

#include "support/Probe.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

using Journal = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
  protected:
    // The journal outlives a single test, so entries left by an earlier one would spoil the
    // comparisons.
    void SetUp() override { Probe::journal().clear(); }
    // The label is set after the component is added, so calls made during the adding can't carry
    // it. Tests with live objects therefore run a frame and clear the journal before they compare.
    Probe& probe(SceneObject& o, const std::string& label) {
        Probe& p = o.addComponent<Probe>();
        p.label = label;
        return p;
    }
    TestWorld tw;
};

TEST_F(LifecycleTest, BuiltSceneWakesObjectByObjectThenStartsOnTheNextFrame) {
    auto scene = std::make_unique<Scene>(tw.world, "built");
    SceneObject& a = scene->createDormant("A");
    SceneObject& b = scene->createDormant("B", &a);
    SceneObject& hidden = scene->createDormant("Hidden");
    // Switched off before the scene is handed over, so this object is passed by when the others
    // wake.
    hidden.setActive(false);
    // Labels are set after adding: the dormant objects get no calls yet.
    probe(a, "a1");
    probe(a, "a2");
    probe(b, "b");
    probe(hidden, "h");
    EXPECT_TRUE(Probe::journal().empty());

    tw.world.setScene(std::move(scene));
    // Each component is created and enabled before the next one is touched, and the parent's
    // components come before the child's.
    EXPECT_EQ(Probe::journal(), (Journal{"a1:create", "a1:enable", "a2:create", "a2:enable",
                                         "b:create", "b:enable"}));
    Probe::journal().clear();
    tw.frames(1);
    EXPECT_EQ(Probe::journal(), (Journal{"a1:start", "a2:start", "b:start"}));

    // An object that starts inactive gets onCreate when it first becomes active.
    Probe::journal().clear();
    tw.scene().findIncludingInactive("Hidden")->setActive(true);
    // Both calls happen inside setActive(), with no frame in between; onStart isn't among them.
    EXPECT_EQ(Probe::journal(), (Journal{"h:create", "h:enable"}));
}

TEST_F(LifecycleTest, CopyMadeMidFrameIsCreatedAtOnceAndStartsNextFrameWithoutUpdating) {
    // The original stays dormant and gets no calls itself, so the "orig" entries below come from
    // the copy, which took over the label.
    SceneObject& original = tw.scene().createDormant("Original");
    probe(original, "orig");
    SceneObject* copy = nullptr;
    SceneObject& spawner = tw.scene().createObject("Spawner");
    struct Spawn : Component {
        std::function<void()> fn;
        void onUpdate() override {
            // Runs the function a single time and then empties it, so later frames don't spawn
            // again.
            if (fn) fn(), fn = nullptr;
        }
    };
    auto& s = spawner.addComponent<Spawn>();
    tw.frames(1);  // the spawner starts
    s.fn = [&] { copy = &tw.scene().instantiate(original, Vec3(1, 0, 0), identityQuat()); };
    Probe::journal().clear();
    tw.frames(1);
    ASSERT_NE(copy, nullptr);
    // Both entries were made while the frame was running. The copy has had neither its start nor
    // an update yet, even though it was made during the update phase.
    EXPECT_EQ(Probe::journal(), (Journal{"orig:create", "orig:enable"}));
    EXPECT_EQ(copy->getComponent<Probe>()->updates, 0);
    tw.frames(1);
    EXPECT_EQ(Probe::journal().back(), "orig:start");
    // Start and the first update fall in the same frame.
    EXPECT_EQ(copy->getComponent<Probe>()->updates, 1);
}

TEST_F(LifecycleTest, RemovalSweepsChildrenFirstAndHandlesGoNull) {
    SceneObject& parent = tw.scene().createObject("Parent");
    SceneObject& child = tw.scene().createObject("Child", &parent);
    probe(parent, "parent");
    Probe& cp = probe(child, "child");
    // A Ref tests false once its target is gone. The plain references parent, child and cp must
    // not be used after the sweep below.
    Ref<SceneObject> parentRef(parent);
    Ref<Probe> childProbe(cp);
    tw.frames(1);
    Probe::journal().clear();

    tw.scene().remove(parent);
    EXPECT_TRUE(parentRef);  // still there until the end of the phase
    // Sweeps directly instead of running a frame, so no other calls get into the journal.
    tw.scene().sweep();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childProbe);
    // The child goes through disable and destroy before the parent gets its first call, so the
    // parent is still whole while its child shuts down.
    EXPECT_EQ(Probe::journal(),
              (Journal{"child:disable", "child:destroy", "parent:disable", "parent:destroy"}));
    EXPECT_EQ(tw.scene().find("Child"), nullptr);
}

TEST_F(LifecycleTest, DelayedRemovalHappensAtTheFirstFrameEndPastTheDelay) {
    SceneObject& o = tw.scene().createObject("Doomed");
    Ref<SceneObject> ref(o);
    tw.scene().remove(o, 2.0);
    // The object must survive up to just before the 2 seconds are over. One more step of kDt then
    // allows for a frame that ends at or just past them.
    tw.until(1.99);
    EXPECT_TRUE(ref);
    tw.until(2.0 + kDt);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, SceneLoadRequestedMidFrameFinishesTheFrameThenTearsDown) {
    struct Source : SceneSource {
        std::unique_ptr<Scene> build(World& w, const std::string& name, std::string&) override {
            auto s = std::make_unique<Scene>(w, name);
            // The scene is built dormant, so the label is in place before the world wakes the
            // object and the journal shows it.
            s->createDormant("Fresh").addComponent<Probe>().label = "fresh";
            return s;
        }
    } source;
    tw.world.setSceneSource(&source);
    SceneObject& old = tw.scene().createObject("Old");
    probe(old, "old");
    struct Loader : Component {
        bool asked = false;
        bool ranAfterRequest = false;
        void onUpdate() override {
            // Asks just once, so later frames can't request the scene again.
            if (asked) return;
            asked = true;
            world().loadScene("next");
            // Reached only if loadScene() returns with this component still alive, which is why
            // the request has to be put off and not carried out on the spot.
            ranAfterRequest = true;
        }
    };
    Loader& loader = tw.scene().createObject("Loader").addComponent<Loader>();
    Ref<SceneObject> oldRef(old);
    tw.frames(1);  // frame 0 starts the loader, which asks
    // Read before the next frame, because the loader belongs to the old scene and is destroyed
    // with it.
    EXPECT_TRUE(loader.ranAfterRequest);
    EXPECT_EQ(tw.world.activeSceneName(), "test");
    EXPECT_TRUE(oldRef);
    Probe::journal().clear();
    tw.frames(1);
    EXPECT_EQ(tw.world.activeSceneName(), "next");
    EXPECT_FALSE(oldRef);
    // The old scene is taken down completely before anything in the new one is created, and the
    // new object also gets its start within this same frame.
    EXPECT_EQ(Probe::journal(), (Journal{"old:disable", "old:destroy", "fresh:create",
                                         "fresh:enable", "fresh:start"}));
}

TEST_F(LifecycleTest, FindByTagTakesTheFirstActiveInSceneOrder) {
    Scene& s = tw.scene();
    SceneObject& first = s.createObject("First");
    SceneObject& second = s.createObject("Second");
    SceneObject& third = s.createObject("Third");
    // Tagged in a different order from creation, so the result shows that scene order decides and
    // not the order of tagging.
    third.setTag("Musuh");
    first.setTag("Musuh");
    second.setTag("Musuh");
    EXPECT_EQ(s.findWithTag("Musuh"), &first);
    first.setActive(false);
    EXPECT_EQ(s.findWithTag("Musuh"), &second);
    // The inactive first object is left out of the list as well as of the single lookup.
    EXPECT_EQ(s.findAllWithTag("Musuh"), (std::vector<SceneObject*>{&second, &third}));
    // A changed tag must be seen by the very next lookup, with no frame in between.
    second.setTag("Untagged");
    EXPECT_EQ(s.findWithTag("Musuh"), &third);
    EXPECT_EQ(s.findWithTag("Nobody"), nullptr);
}

TEST_F(LifecycleTest, CopiesKeepTheOriginalsValuesAndAreIndependent) {
    SceneObject& original = tw.scene().createDormant("Tpl");
    original.setTag("Musuh");
    SceneObject& hand = tw.scene().createDormant("Hand", &original);
    // A local offset: with the copy placed at x = 3, its hand must end up at 3 + 0.5 = 3.5 in the
    // world.
    hand.transform().setLocalPosition({0.5f, 1.0f, 0.0f});
    Probe& p = original.addComponent<Probe>();
    p.value = 42;
    p.numbers = {1, 2};
    p.other = &hand;  // inside the copied tree: the copy points at its own hand
    SceneObject& outside = tw.scene().createObject("Outside");
    p.peer = outside.addComponent<Probe>();  // outside: stays pointing there

    SceneObject& copy = tw.scene().instantiate(original, Vec3(3, 0, 0), identityQuat());
    Probe* cp = copy.getComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->value, 42);
    EXPECT_EQ(cp->numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(copy.tag(), "Musuh");
    ASSERT_NE(copy.findChild("Hand"), nullptr);
    // A reference within the copied tree is redirected to the matching object in the copy. Left
    // alone, the copy would act on the template's hand.
    EXPECT_EQ(cp->other.get(), copy.findChild("Hand"));
    EXPECT_EQ(cp->peer.get(), outside.getComponent<Probe>());
    EXPECT_FLOAT_EQ(copy.findChild("Hand")->transform().position().x, 3.5f);

    // Changes to the copy must not reach the template, including the growth of its vector.
    cp->value = 1;
    cp->numbers.push_back(3);
    EXPECT_EQ(p.value, 42);
    EXPECT_EQ(p.numbers.size(), 2u);
}

TEST_F(LifecycleTest, ComponentEnableFlagRunsItsCalls) {
    SceneObject& o = tw.scene().createObject("O");
    Probe& p = probe(o, "p");
    tw.frames(1);
    Probe::journal().clear();
    p.setEnabled(false);
    tw.frames(1);
    // The count stays at 1 from the first frame, as a disabled component gets no update.
    EXPECT_EQ(p.updates, 1);
    p.setEnabled(true);
    tw.frames(1);
    EXPECT_EQ(p.updates, 2);
    // Enabling again doesn't repeat the create or start calls.
    EXPECT_EQ(Probe::journal(), (Journal{"p:disable", "p:enable"}));
}

// Has a late hook and no update hook: the scene stops offering it the one, never the other.
class LateOnly : public Component {
  public:
    void onLateUpdate() override { ++lates; }
    int lates = 0;
};

TEST_F(LifecycleTest, PerFrameHooksReachOnlyTheTypesThatHaveThem) {
    SceneObject& o = tw.scene().createObject("O");
    Probe& p = probe(o, "p");
    LateOnly& late = o.addComponent<LateOnly>();
    tw.frames(3);
    // Three frames give three updates, since the first frame includes one after the start.
    EXPECT_EQ(p.updates, 3);
    EXPECT_EQ(late.lates, 3);
    o.setActive(false);
    tw.frames(2);
    o.setActive(true);
    tw.frames(2);
    // The two inactive frames add nothing: 3 + 2 = 5. Both kinds of hook must resume when the
    // object is active again.
    EXPECT_EQ(p.updates, 5);
    EXPECT_EQ(late.lates, 5);
}

TEST_F(LifecycleTest, LookupsFollowObjectsMadeAndRemovedAfterTheFirstLookup) {
    Scene& s = tw.scene();
    // This answer is empty, and the lookups below must not go on returning it once probes exist.
    EXPECT_EQ(s.findComponent<Probe>(), nullptr);  // the first lookup of the type
    SceneObject& a = s.createObject("A");
    a.setTag("Musuh");
    Probe& pa = probe(a, "a");
    SceneObject& b = s.instantiate(a);
    SceneObject& c = s.instantiate(a);
    // Results come in scene order, with the copies after their original.
    EXPECT_EQ(s.findComponents<Probe>(),
              (std::vector<Probe*>{&pa, b.getComponent<Probe>(), c.getComponent<Probe>()}));
    s.remove(a);
    b.setActive(false);
    tw.frames(1);
    // The removed object and the inactive one are both left out, although the inactive one still
    // exists.
    EXPECT_EQ(s.findComponents<Probe>(), (std::vector<Probe*>{c.getComponent<Probe>()}));
    EXPECT_EQ(s.findAllWithTag("Musuh"), (std::vector<SceneObject*>{&c}));
    EXPECT_EQ(s.find("A"), &c);  // copies keep the name
    b.setActive(true);
    // Once active again, b regains its place ahead of c.
    EXPECT_EQ(s.findWithTag("Musuh"), &b);
}

}  // namespace
}  // namespace brawler::test

/*
 * Checks the way from Play to the arena: connect, join a random room or create one, then load the
 * scene or wait for it. The recording room sends no events, so tests call the launcher's handlers
 * in the order a service would, then read the ops list, the feedback text and the state of panel
 * and loader. One test swaps in the network service and an embedded server, to see a refusal
 * travel all the way to the feedback. The last ones cover a launcher with no loader, and the
 * loading ring alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/Launcher.h"
#include "online/LoadingIndicator.h"
#include "online/OnlineRoom.h"
#include "platform/core/Utf8.h"
#include "platform/net/EmbeddedRoomServer.h"
#include "platform/net/NetworkRoomService.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

using V = std::vector<std::string>;

class LauncherTest : public ::testing::Test {
  protected:
    // The setup is in the constructor and not in SetUp(), so that a derived fixture can choose
    // through the argument whether the launcher gets a loader before it wakes.
    explicit LauncherTest(bool withLoader = true) {
        tw.world.setSceneSource(&scenes);
        tw.world.setScene(std::make_unique<Scene>(tw.world, "Tavro-Launcher"));
        room = &tw.world.replaceService<RoomService>(std::make_unique<OnlineRoom>(tw.world));
        // Offline from the start; tests that need a connection switch it on.
        room->connected = false;
        panel = &tw.scene().createObject("ControlPanel");
        feedback = &tw.scene().createObject("Feedback").addComponent<TextLabel>();
        SceneObject& l = tw.scene().createObject("Loader");
        l.addComponent<Image>();
        for (int i = 0; i < 4; ++i) tw.scene().createObject("Dot", &l).addComponent<Image>();
        loader = &l.addComponent<LoadingIndicator>();
        // Dormant until the references are set, because a launcher that wakes without loaderAnime
        // logs an error line.
        SceneObject& o = tw.scene().createDormant("Launcher");
        launcher = &o.addComponent<Launcher>();
        launcher->controlPanel = panel;
        launcher->feedbackText = feedback;
        if (withLoader) launcher->loaderAnime = loader;
        tw.scene().wake(o);
        tw.frames(1);
    }
    // The whole text has to match. The level test works both ways: with error false an error line
    // does not count, while all other levels match alike.
    bool logged(const std::string& text, bool error = false) const {
        for (const LogLine& l : tw.logLines->lines)
            if (l.text == text && (l.level == LogLevel::Error) == error) return true;
        return false;
    }

    TestWorld tw;
    EmptyScenes scenes;
    OnlineRoom* room = nullptr;
    SceneObject* panel = nullptr;
    TextLabel* feedback = nullptr;
    LoadingIndicator* loader = nullptr;
    Launcher* launcher = nullptr;
};

TEST_F(LauncherTest, StartsIdleWithSceneSyncOnAndTheDocumentedDefaults) {
    EXPECT_TRUE(room->automaticSceneSync());
    EXPECT_FALSE(launcher->isConnecting);
    EXPECT_EQ(launcher->maxPlayersPerRoom, 4);
    EXPECT_EQ(launcher->gameVersion, "1");
    EXPECT_TRUE(room->ops.empty());
    EXPECT_FALSE(logged("<Color=Red><b>Missing</b></Color> loaderAnime Reference.", true));
}

TEST_F(LauncherTest, PlayWhileOfflineConnectsThenSetsTheVersionAndTheRoomFollows) {
    // Old text shows that Connect() clears the label first. Lines are added with a leading
    // newline, hence the "\n" before the first one.
    feedback->text = "old lines";
    launcher->Connect();
    EXPECT_EQ(feedback->text, "\nConnecting...");
    EXPECT_TRUE(launcher->isConnecting);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(loader->running);
    // The version is set after connect(), and nothing is joined until the connected event comes.
    EXPECT_EQ(room->ops, (V{"connect", "version 1"}));

    room->connected = true;
    launcher->onConnectedToMaster();
    EXPECT_EQ(room->ops.back(), "joinRandom");
    // Finding no room to join leads to creating one, visible and open so that others can join it,
    // with the launcher's own limit of 4.
    launcher->onJoinRandomFailed(32760, "no match found");
    ASSERT_EQ(room->ops.back(), "createRoom");
    EXPECT_EQ(room->created.maxPlayers, 4);
    EXPECT_TRUE(room->created.visible);
    EXPECT_TRUE(room->created.open);
    EXPECT_NE(feedback->text.find("<Color=Red>"), std::string::npos);

    // Alone in the room, this member chooses the scene. Sync was switched on when the launcher
    // started, hence "(synced)".
    room->players = 1;
    launcher->onJoinedRoom();
    EXPECT_EQ(room->ops.back(), "load mabar (synced)");
    tw.frames(1);
    EXPECT_EQ(tw.world.activeSceneName(), "mabar");
}

TEST_F(LauncherTest, ALaterMemberSeesTheCountAndWaitsForTheHostsScene) {
    room->connected = true;
    launcher->Connect();
    EXPECT_EQ(feedback->text, "\nJoining Room...");  // no "Connecting..." when connected
    EXPECT_EQ(room->ops, (V{"joinRandom"}));
    // The double still says it is the host, so it is the count of 2 that keeps the launcher from
    // loading: the list stays at the single join.
    room->players = 2;
    launcher->onJoinedRoom();
    EXPECT_NE(feedback->text.find("2 Player(s)"), std::string::npos) << feedback->text;
    EXPECT_EQ(room->ops, (V{"joinRandom"}));
    tw.frames(1);
    EXPECT_EQ(tw.world.activeSceneName(), "Tavro-Launcher");
}

TEST_F(LauncherTest, ADisconnectionResetsToIdleAndALateConnectedEventJoinsNothing) {
    launcher->Connect();
    launcher->onDisconnected("timed out");
    EXPECT_FALSE(launcher->isConnecting);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(loader->running);
    EXPECT_NE(feedback->text.find("timed out"), std::string::npos);
    EXPECT_TRUE(logged("Launcher: disconnected: timed out", true));
    // isConnecting is false by now, so a connected event that comes late must not lead to a join.
    // Emptying the list first makes any new request visible.
    room->ops.clear();
    launcher->onConnectedToMaster();
    EXPECT_TRUE(room->ops.empty());
}

TEST_F(LauncherTest, ARoomServerRefusingTheNicknameShowsWhyInTheFeedback) {
    net::ServerOptions o;
    // Port 0 lets the system pick a free port; port() is read after start() to learn which.
    o.port = 0;
    net::EmbeddedRoomServer server(o);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    // One name has a newline at byte 4, right after "Budi"; the other starts with bytes that never
    // occur in UTF-8. That literal is in two pieces because a hex escape takes in every hex digit
    // that follows and would swallow the B.
    for (const std::string nick : {"Budi\nroom room-9 closed",
                                   "\xFF\xFE"
                                   "Budi"}) {
        SCOPED_TRACE(nick);
        NetworkRoomSettings s;
        s.server = "127.0.0.1:" + std::to_string(server.port());
        s.nickname = [nick] { return nick; };
        // Takes the place of the recording room, so the fixture's room pointer is not used from
        // here on.
        tw.world.replaceService<RoomService>(std::make_unique<NetworkRoomService>(tw.world, s));
        feedback->text.clear();
        launcher->Connect();
        // The refusal comes over a real connection, so the loop gives it real time as well as
        // frames: at most 600 rounds of 5 ms, about 3 seconds, ending as soon as isConnecting
        // clears.
        for (int i = 0; i < 600 && launcher->isConnecting; ++i) {
            tw.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(launcher->isConnecting);
        EXPECT_TRUE(panel->activeSelf());
        const std::string why = nick[0] == 'B'
                                    ? "the nickname holds a control character (\\u000a at 4)"
                                    : "the nickname is not valid UTF-8 (byte \\xFF at 0)";
        EXPECT_NE(feedback->text.find("Disconnected: </Color>" + why), std::string::npos)
            << feedback->text;
        // The reason shows the bad byte in escaped form, so the raw name does not spoil the
        // label's text.
        EXPECT_TRUE(isValidUtf8(feedback->text));
    }
}

TEST_F(LauncherTest, MenuLoadsTheMenuAndKeepsTheConnection) {
    room->connected = true;
    launcher->Menu();
    tw.frames(1);
    EXPECT_EQ(tw.world.activeSceneName(), "menu");
    EXPECT_TRUE(room->ops.empty());  // no leave, no disconnect
}

TEST_F(LauncherTest, FeedbackLinesAccumulateAndAMissingLabelDropsThem) {
    launcher->LogFeedback("a");
    launcher->LogFeedback("b");
    EXPECT_EQ(feedback->text, "\na\nb");
    launcher->feedbackText = nullptr;
    launcher->LogFeedback("c");
    launcher->Connect();  // nothing to clear or write, no crash
    EXPECT_EQ(feedback->text, "\na\nb");
}

// The panel is brought in line with the text during a frame, so each change needs one before it
// can be seen. Emptying the label from outside is enough to hide the panel.
TEST_F(LauncherTest, TheFeedbackPanelShowsOnlyWhileThereIsFeedbackToRead) {
    SceneObject& box = tw.scene().createObject("FeedbackPanel");
    launcher->feedbackPanel = &box;
    tw.frames(1);
    EXPECT_FALSE(box.activeSelf());  // an empty box over the set would look unfinished
    launcher->Connect();
    tw.frames(1);
    EXPECT_TRUE(box.activeSelf());
    feedback->text.clear();
    tw.frames(1);
    EXPECT_FALSE(box.activeSelf());
}

struct LauncherWithoutLoader : LauncherTest {
    LauncherWithoutLoader() : LauncherTest(false) {}
};

TEST_F(LauncherWithoutLoader, WritesTheErrorLineAndStillWorks) {
    EXPECT_TRUE(logged("<Color=Red><b>Missing</b></Color> loaderAnime Reference.", true));
    launcher->Connect();
    // Goes through both paths that would start and stop the loader if there were one.
    launcher->onDisconnected("refused");
    EXPECT_TRUE(panel->activeSelf());
}

TEST(LoadingIndicator, TheBrightDotGoesRoundWhileRunningAndTheRingHidesWhenStopped) {
    TestWorld tw;
    SceneObject& ring = tw.scene().createObject("Ring");
    std::vector<Image*> dots;
    for (int i = 0; i < 4; ++i)
        dots.push_back(&tw.scene().createObject("Dot", &ring).addComponent<Image>());
    auto& spin = ring.addComponent<LoadingIndicator>();
    tw.frames(1);
    EXPECT_FALSE(ring.children()[0]->activeSelf());
    spin.StartAnime();
    // Index of the dot with the highest alpha; on a tie the lower index wins.
    auto brightest = [&] {
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (dots[static_cast<std::size_t>(i)]->color.a >
                dots[static_cast<std::size_t>(best)]->color.a)
                best = i;
        return best;
    };
    const int first = brightest();
    // One and a half steps ends in the middle of a step, so frame rounding cannot tip the result,
    // and well before the four steps that would bring the bright dot back to where it began.
    tw.until(tw.world.time() + spin.stepSeconds * 1.5);
    EXPECT_NE(brightest(), first);
    spin.StopAnime();
    for (SceneObject* d : ring.children()) EXPECT_FALSE(d->activeSelf());
}

}  // namespace
}  // namespace brawler::test

#pragma once
// What the headless and the windowed runner share: the input script, the trace, the world with
// its log sinks, the profile store, the data folder and the scene loader, and the script's
// clicks, typing, calls and dumps at their frames.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/HeadlessRunner.h"
#include "app/Script.h"
#include "app/Settings.h"
#include "app/Trace.h"
#include "platform/data/SceneLoader.h"

namespace brawler {

class World;

class GameSession {
  public:
    explicit GameSession(RunOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Builds everything up to the first scene; false with the message on stderr.
    bool start();
    // Loads the first scene at once; false with the message on stderr.
    bool loadFirstScene();
    // After the last frame: the end-of-run dumps, the profile store is saved, the trace closed.
    // Returns the exit code: 0, 1 when an output could not be written or a script action could
    // not be carried out (said on stderr), or 128 + the signal that stopped the run.
    int finish(const std::function<void(World&)>& onFinished = {});

    World& world() { return *world_; }
    // The settings file (and environment) as read at start.
    const Settings& settings() const { return settings_; }
    const RunOptions& options() const { return options_; }
    // The bot playing the fighter, when the run has one.
    const Autopilot* autopilot() const { return autopilot_.get(); }

  private:
    bool openInputsAndOutputs();
    void connectLogAndTrace(World& world);
    bool openServices(World& world);
    void hookScriptAndAutopilot(World& world);
    void runDueActions();
    void applySettings(World& world);
    void openCatalogues(World& world, const std::string& dataFolder);
    bool chooseFirstScene(std::string& first);
    RunOptions options_;
    Settings settings_;
    std::vector<ScriptAction> script_;
    Trace trace_;
    SceneLoader loader_;
    std::unique_ptr<ScriptedInput> scripted_;
    std::unique_ptr<Autopilot> autopilot_;
    int moneyAtStart_ = 0;
    std::size_t nextAction_ = 0;  // the first action not yet performed
    std::vector<bool> performed_;
    std::vector<const ScriptAction*> dumpsDue_;
    int scriptFailures_ = 0;  // actions that could not be carried out: the run fails
    std::string firstScriptFailure_;
    std::unique_ptr<World> world_;  // last: goes first, before what its hooks point at
};

}  // namespace brawler

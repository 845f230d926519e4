#include "app/GameSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/CliText.h"
#include "app/CueSignal.h"
#include "app/ObjectPath.h"
#include "app/QuitSignal.h"
#include "app/Settings.h"
#include "common/ProfileKeys.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/LocalAdProvider.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/EventHook.h"
#include "platform/data/SceneDump.h"
#include "platform/net/NetworkRoomService.h"
#include "platform/os/Paths.h"
#include "platform/os/Translator.h"
#include "platform/os/UrlOpener.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/Clickable.h"

namespace brawler {

namespace {

// The fixed integer keys go in first, with 0 for unset ones, so they appear even in a new profile.
// The stored entries then add what is still missing; a key already present keeps its first value.
Json profileDump(ProfileStore& store) {
    Json j = Json::object();
    for (const char* k : profile::kFixedIntKeys) j[k] = store.getInt(k, 0);
    j[profile::kNickname] = store.getString(profile::kNickname);
    for (const auto& [key, value] : store.entries()) {
        if (j.contains(key)) continue;
        if (std::holds_alternative<int>(value))
            j[key] = std::get<int>(value);
        else
            j[key] = std::get<std::string>(value);
    }
    return j;
}

bool hasScenes(const std::string& root) {
    // The error_code overload makes a missing or unreadable folder count as false instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(root) / "scenes", ec);
}

// The developer log in a file as well; a log that cannot be written is no reason not to play.
void openLogFile(Log& log, const std::string& path) {
    constexpr std::uintmax_t kRotateAt = 1u << 20;
    if (path.empty() || !rotateLogFile(path, kRotateAt, 3)) return;
    auto* sink = log.addSink<FileSink>(path);
    // A sink that could not open its file is taken out again, and logging goes on through the
    // others.
    if (!sink->ok()) log.removeSink(sink);
}

// Clicks, typing and calls from the script, at the point of the frame where live input lands.
// Returns what kept the action from happening; empty when it happened.
std::string perform(World& world, const ScriptAction& a) {
    SceneObject* o = a.name.empty() ? nullptr : findByScriptPath(world.scene(), a.name);
    switch (a.kind) {
        case ScriptAction::Kind::Click:
            if (auto* c = o ? o->getComponent<Clickable>() : nullptr) {
                c->click();  // a button that does not take the click now is the game's rule
                return {};
            }
            return "no active button named \"" + a.name + "\"";
        case ScriptAction::Kind::Type:
            if (auto* t = o ? o->getComponent<TextEntry>() : nullptr) {
                t->typeText(a.text);
                return {};
            }
            return "no active input field named \"" + a.name + "\"";
        case ScriptAction::Kind::Call: {
            Component* c = o ? findComponentByType(*o, a.component) : nullptr;
            std::string err;
            if (!c) return "no " + a.component + " on an active object named \"" + a.name + "\"";
            if (!callOperation(*c, a.op, a.arg ? *a.arg : Json(), err)) return err;
            return {};
        }
        case ScriptAction::Kind::Ad:
            if (!world.service<AdsService>().endShowingAd(a.text == "complete"))
                return "no ad is showing";
            return {};
        default:
            return {};
    }
}

// The scenes of the data folder: the build's list first, in its order, then the others by name.
std::vector<std::string> scenesIn(const std::string& root, const std::vector<std::string>& list) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root + "/scenes", ec))
        if (e.path().extension() == ".json") found.push_back(e.path().stem().string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const std::string& name : list)
        if (std::find(found.begin(), found.end(), name) != found.end()) out.push_back(name);
    for (const std::string& name : found)
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

}  // namespace

GameSession::GameSession(RunOptions options) : options_(std::move(options)) {}

// The settings the game itself reads: the ad network's key and load delay, the profile page.
void GameSession::applySettings(World& world) {
    const std::string path =
        options_.settingsPath.empty() ? Settings::defaultPath() : options_.settingsPath;
    std::string message;
    // A failed load is reported but does not stop the run, which goes on with what settings_ then
    // holds.
    if (!Settings::load(path, settings_, message))
        std::fprintf(stderr, "brawler: %s\n", escapeControl(message).c_str());
    AdsService& ads = world.service<AdsService>();
    ads.setConfiguredSdkKey(settings_.adSdkKey);
    // The load delay exists only on the local provider; with another one the cast gives null and
    // the setting is left unused.
    if (auto* local = dynamic_cast<LocalAdProvider*>(&ads.provider()))
        local->loadDelay = settings_.adLoadDelay;
    world.service<UrlOpener>().profilePage = settings_.profileUrl;
}

// The translations next to the data (an install) or next to the program (a build), the
// settings' language, and the settings file keeping the player's choice.
void GameSession::openCatalogues(World& world, const std::string& dataFolder) {
    Translator& tr = world.service<Translator>();
    const std::string candidates[] = {
        (std::filesystem::path(dataFolder) / "locale").string(), executableDir() + "locale",
#ifdef BRAWLER_LOCALE_DIR
        BRAWLER_LOCALE_DIR  // a developer build's own
#endif
    };
    std::string folder = candidates[0];
    for (const std::string& c : candidates)
        if (!Translator::catalogueLanguages(c).empty()) {
            folder = c;
            break;
        }
    tr.setCatalogueFolder(folder);
    if (!tr.setLanguage(settings_.language))
        world.log().warning("settings: no catalogue for the language \"" +
                            escapeForMessage(settings_.language) + "\"; the texts show as written");
    const std::string path =
        options_.settingsPath.empty() ? Settings::defaultPath() : options_.settingsPath;
    tr.languageChanged = [&world, path](const std::string& language) {
        std::string message;
        if (!Settings::saveLanguage(path, language, message)) world.log().error(message);
    };
}

// Defined here because the header only forward-declares World, and destroying the unique_ptr needs
// the complete type.
GameSession::~GameSession() = default;

// The script and the trace, before anything runs: a bad one ends the run at once.
bool GameSession::openInputsAndOutputs() {
    std::string error;
    if (!options_.scriptPath.empty() && !loadScript(options_.scriptPath, script_, error)) {
        std::fprintf(stderr, "brawler: %s\n", escapeControl(error).c_str());
        return false;
    }
    const bool dumps = std::any_of(script_.begin(), script_.end(), [](const ScriptAction& a) {
        return a.kind == ScriptAction::Kind::Dump;
    });
    if (dumps && options_.tracePath.empty()) {
        std::fprintf(stderr,
                     "brawler: %s: its dump actions are written into the trace; give "
                     "--trace FILE\n",
                     escapeControl(options_.scriptPath).c_str());
        return false;
    }
    errno = 0;
    if (!options_.tracePath.empty() && !trace_.open(options_.tracePath)) {
        const int why = errno;
        std::fprintf(stderr, "brawler: cannot write the trace file %s%s%s\n",
                     escapeControl(options_.tracePath).c_str(), why ? ": " : "",
                     why ? std::strerror(why) : "");
        return false;
    }
    return true;
}

// The developer log's sinks and the trace's listeners.
void GameSession::connectLogAndTrace(World& world) {
    // The game's own chatter (a line per blow) stays off the terminal unless asked for; warnings
    // and errors always show.
    world.log().addSink<ConsoleSink>(options_.verboseLog, "brawler: ");
    openLogFile(world.log(), options_.logFile);
    world.log().addSink<CallbackSink>([this](const LogLine& l) {
        trace_.write(*world_, l.level == LogLevel::Error ? "error" : "log", l.text);
    });
    world.traceListeners.push_back(
        [this](const std::string& k, const std::string& v) { trace_.write(*world_, k, v); });
    world.sceneActivated.push_back(
        [this](const std::string& name) { trace_.write(*world_, "scene", name); });
}

// The profile, the settings, the room service and the data folder; false without game data.
bool GameSession::openServices(World& world) {
    ProfileStore& store = world.service<ProfileService>().store();
    store.open(options_.profilePath.empty() ? ProfileStore::defaultPath() : options_.profilePath,
               &world.log());
    applySettings(world);

    NetworkRoomSettings room;
    room.server = options_.roomServer.empty() ? settings_.roomServer : options_.roomServer;
    room.embeddedPort = options_.embeddedPort;
    room.nickname = [&store] { return store.getString(profile::kNickname); };
    world.replaceService<RoomService>(std::make_unique<NetworkRoomService>(world, room));

    AssetStore& assets = world.service<AssetStore>();
    if (!options_.assetsDir.empty()) assets.setRoot(options_.assetsDir);
    if (!hasScenes(assets.root())) {
        std::fprintf(stderr,
                     "brawler: no game data in %s (no scenes folder); give --assets DIR or set "
                     "BRAWLER_ASSETS\n",
                     escapeControl(assets.root()).c_str());
        return false;
    }
    world.setSceneSource(&loader_);
    openCatalogues(world, assets.root());
    moneyAtStart_ = store.getInt(profile::kMoney, 0);
    return true;
}

// The script's actions and the autopilot as input sources, the dumps at the end of frames.
void GameSession::hookScriptAndAutopilot(World& world) {
    scripted_ = std::make_unique<ScriptedInput>(script_);
    world.input().addSource(scripted_.get());
    if (options_.autopilot) {
        autopilot_ = std::make_unique<Autopilot>(world, options_.seed);
        world.input().addSource(autopilot_.get());
    }
    // One flag for each action, since those that wait for a cue can be overtaken and the order of
    // completion may differ from the script's.
    performed_.assign(script_.size(), false);
    world.afterInput.push_back([this] { runDueActions(); });
    world.frameEnd.push_back([this] {
        if (QuitSignal::received()) world_->quit();
        // The queued pointers refer to elements of script_, so that vector must not change once
        // actions are running.
        for (const ScriptAction* a : dumpsDue_)
            trace_.write(*world_, "dump", dumpScene(world_->scene(), a->dumpFilter));
        dumpsDue_.clear();
        // Requests are taken together: three signals within one frame give one dump, not three.
        if (CueSignal::takeDumps() > 0) trace_.write(*world_, "dump", dumpScene(world_->scene()));
        trace_.flush();
    });
}

// The actions whose time (and cue) has come, in script order; the script is sorted by time,
// so the walk ends at the first one still ahead.
void GameSession::runDueActions() {
    const int cues = CueSignal::cues();
    for (std::size_t i = nextAction_; i < script_.size(); ++i) {
        const ScriptAction& a = script_[i];
        if (world_->time() + 1e-9 < a.at) break;
        if (performed_[i] || a.cue > cues) continue;
        performed_[i] = true;
        if (a.kind == ScriptAction::Kind::Dump) {
            dumpsDue_.push_back(&a);
            continue;
        }
        const std::string failed = perform(*world_, a);
        if (failed.empty()) continue;
        // Logged where it happened, and it fails the run: a typo in a script is never a pass.
        world_->log().error("script: " + failed);
        if (scriptFailures_++ == 0)
            firstScriptFailure_ = "at " + cli::number(traceTime(world_->time())) + " s: " + failed;
    }
    while (nextAction_ < script_.size() && performed_[nextAction_]) ++nextAction_;
}

bool GameSession::start() {
    if (!openInputsAndOutputs()) return false;
    world_ = std::make_unique<World>(options_.seed);
    World& world = *world_;
    // Connected before the services, so that what they log while opening already reaches the sinks
    // and the trace.
    connectLogAndTrace(world);
    if (!openServices(world)) return false;
    hookScriptAndAutopilot(world);
    return true;
}

// The scene asked for is one of the data folder's, named, not a path.
bool GameSession::chooseFirstScene(std::string& first) {
    // No scene asked for: the build's first scene, the main menu.
    first = options_.scene.empty() ? world_->sceneList().front() : options_.scene;
    const std::string root = world_->service<AssetStore>().root();
    const auto refuse = [](const std::string& message) {
        std::fprintf(stderr, "brawler: --scene: %s\n", escapeControl(message).c_str());
        return false;
    };
    if (first.empty() || first.find_first_of("/\\") != std::string::npos || first == "." ||
        first == "..")
        return refuse("expected the name of a scene, not a path: " + first);
    std::error_code ec;
    if (!std::filesystem::exists(root + "/scenes/" + first + ".json", ec))
        return refuse("no scene \"" + first + "\" in " + root + "; the scenes are " +
                      joined(scenesIn(root, world_->sceneList())));
    return true;
}

bool GameSession::loadFirstScene() {
    std::string error, first;
    if (!chooseFirstScene(first)) return false;
    if (world_->loadSceneNow(first, &error)) return true;
    std::fprintf(stderr, "brawler: %s\n", escapeControl(error).c_str());
    return false;
}

int GameSession::finish(const std::function<void(World&)>& onFinished) {
    World& world = *world_;
    ProfileStore& store = world.service<ProfileService>().store();
    if (options_.dumpAtEnd) {
        trace_.write(world, "dump", dumpScene(world.scene()));
        trace_.write(world, "profile", profileDump(store));
    }
    if (autopilot_) {
        std::printf(
            "autopilot: %.0f s played, %d enemies defeated, %d money picked up, defeated %d "
            "times, %d matches, %d blows taken\n",
            world.time(), autopilot_->enemiesDefeated(),
            store.getInt(profile::kMoney, 0) - moneyAtStart_, autopilot_->timesDefeated(),
            autopilot_->matchesPlayed(), autopilot_->blowsTaken());
    }
    if (onFinished) onFinished(world);
    store.save();
    std::string err;
    int code = 0;
    if (scriptFailures_ > 0) {
        std::fprintf(stderr, "brawler: %d of the script's actions could not be carried out (%s)\n",
                     scriptFailures_, escapeControl(firstScriptFailure_).c_str());
        code = 1;
    }
    if (!trace_.close(err)) {
        std::fprintf(stderr, "brawler: %s\n", escapeControl(err).c_str());
        code = 1;
    }
    if (const int sig = QuitSignal::received()) {
        std::fprintf(stderr, "brawler: stopped by signal %d at %.2f s; the profile was saved\n",
                     sig, world.time());
        code = 128 + sig;
    }
    return code;
}

}  // namespace brawler

#pragma once
// The real arena ("scene1", or another scene) from its data files, run in-process at fixed 1/60 s
// frames, with or without the autopilot, for scenarios that watch the scene from frame to frame.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/GameSession.h"
#include "app/RoomPacing.h"
#include "platform/core/World.h"
#include "platform/prefs/ProfileService.h"

namespace brawler::test {

class ArenaSession {
  public:
    // `stored` goes into the fresh profile before the first scene loads ("squadcount", "Uang").
    explicit ArenaSession(std::uint64_t seed, bool autopilot = false,
                          const std::string& scene = "scene1",
                          const std::map<std::string, int>& stored = {})
        : profile_(std::filesystem::temp_directory_path() /
                   ("brawler-arena-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter()++) + ".db")),
          session_(options(seed, autopilot, profile_.string(), scene)) {
        ok = session_.start();
        if (!ok) return;
        ProfileStore& store = world().service<ProfileService>().store();
        for (const auto& [key, value] : stored) store.setInt(key, value);
        ok = session_.loadFirstScene();
    }
    ~ArenaSession() {
        std::error_code ec;
        std::filesystem::remove(profile_, ec);
        std::filesystem::remove(profile_.string() + "-wal", ec);
        std::filesystem::remove(profile_.string() + "-shm", ec);
    }
    World& world() { return session_.world(); }
    Scene& scene() { return world().scene(); }
    const Autopilot* autopilot() const { return session_.autopilot(); }
    // Frames until game time t; `each` runs after every frame. Once the game talks to a room
    // its frames keep to the wall clock, as the headless runner's do.
    void until(double t, const std::function<void()>& each = {}) {
        while (world().time() + 1e-9 < t) {
            pacing_.wait(world());
            world().frame(1.0 / 60.0);
            if (each) each();
        }
    }

    bool ok = false;

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    static RunOptions options(std::uint64_t seed, bool autopilot, std::string profile,
                              const std::string& scene) {
        RunOptions o;
        o.scene = scene;
        o.seed = seed;
        o.autopilot = autopilot;
        o.profilePath = std::move(profile);
        o.assetsDir = BRAWLER_ASSETS_DIR;
        o.embeddedPort = 0;  // a room server of its own: nothing else on the machine joins it
        return o;
    }
    std::filesystem::path profile_;
    GameSession session_;
    RoomPacing pacing_;
};

}  // namespace brawler::test

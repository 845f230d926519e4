#pragma once
// A small world for unit tests: fixed 1/60 s frames, an in-memory log, an empty live scene.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/World.h"

namespace brawler::test {

inline constexpr double kDt = 1.0 / 60.0;

class TestWorld {
  public:
    explicit TestWorld(std::uint64_t seed = 1) : world(seed) {
        world.setFixedFrameTime(kDt);
        logLines = world.log().addSink<MemorySink>();
        world.setScene(std::make_unique<Scene>(world, "test"));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kDt);
    }
    // Runs frames until game time has reached t.
    void until(double t) {
        while (world.time() + 1e-9 < t) world.frame(kDt);
    }
    Scene& scene() { return world.scene(); }

    World world;
    MemorySink* logLines = nullptr;
};

// Path of a file in the repo's test data folder.
inline std::string testData(const std::string& name) {
    return std::string(BRAWLER_TEST_DATA) + "/" + name;
}

}  // namespace brawler::test

// The profile store's end-of-frame commit on a real file: a frame that wrote two keys (a squad
// purchase writes "Uang" and "squadcount" together). Goal: 100 us or less per commit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/ProfileStore.h"

namespace {

void BM_ProfileCommitFrameTwoKeys(benchmark::State& state) {
    char tmpl[] = "/tmp/brawler-profile-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::filesystem::path dir = tmpl;
    {
        brawler::Log log;
        log.addSink<brawler::ConsoleSink>(false);
        brawler::ProfileStore store;
        if (!store.open((dir / "profile.db").string(), &log)) {
            state.SkipWithError("cannot open the profile");
        } else {
            int money = 0;
            for (auto _ : state) {
                money += 3000;
                store.setInt("Uang", money);
                store.setInt("squadcount", money & 7);
                store.commitFrame();
            }
            if (store.pendingCount() != 0) state.SkipWithError("a commit failed");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ProfileCommitFrameTwoKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

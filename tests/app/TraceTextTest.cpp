// The trace takes whatever the log carries: a line that quotes bytes from the network, a file
// or the profile that are not UTF-8 is written with them escaped instead of ending the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Trace.h"
#include "platform/core/World.h"

namespace brawler {
namespace {

TEST(TraceText, BytesThatAreNotUtf8AreTracedEscaped) {
    namespace fs = std::filesystem;
    const fs::path file =
        fs::temp_directory_path() / ("brawler-trace-" + std::to_string(::getpid()) + ".jsonl");
    World world;
    Trace trace;
    ASSERT_TRUE(trace.open(file.string()));
    trace.write(world, "error", "remote call \xFF\xFEHit refused");
    trace.write(world, "dump", Json::object({{"nickname", "\xC3\x28"}, {"\xFE", "key"}}));
    trace.write(world, "log", "fine \xC3\xA9");
    std::string err;
    ASSERT_TRUE(trace.close(err)) << err;
    std::ifstream in(file);
    std::vector<Json> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(Json::parse(l));
    fs::remove(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["error"], "remote call \\xFF\\xFEHit refused");
    EXPECT_EQ(lines[1]["dump"]["nickname"], "\\xC3(");
    EXPECT_EQ(lines[1]["dump"]["\\xFE"], "key");
    EXPECT_EQ(lines[2]["log"], "fine \xC3\xA9");  // valid text unchanged
}

}  // namespace
}  // namespace brawler

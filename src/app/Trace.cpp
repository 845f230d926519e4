#include "app/Trace.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/World.h"

namespace brawler {

double traceTime(double t) {
    return std::round(t * 10000.0) / 10000.0;
}

bool Trace::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

Trace::~Trace() {
    if (file_) std::fclose(file_);
}

void Trace::write(const World& world, const std::string& key, const Json& value) {
    if (!file_) return;
    Json line = Json::object();
    line["frame"] = world.frameCount();
    line["t"] = traceTime(world.time());
    line[key] = value;
    const std::string s = line.dump();
    std::fwrite(s.data(), 1, s.size(), file_);
    std::fputc('\n', file_);
}

}  // namespace brawler

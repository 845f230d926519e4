#pragma once
// Reading back the frame just drawn (before the buffers swap).
#include <cstdint>
#include <string>
#include <vector>

namespace brawler {

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
    // The pixel at (x, y) with y down from the top.
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

Pixels readFramePixels(int width, int height);
// Writes the current frame as a PNG; false with err set.
bool writeScreenshot(const std::string& path, int width, int height, std::string& err);

}  // namespace brawler

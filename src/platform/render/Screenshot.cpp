/*
 * Copies the current framebuffer into memory as RGBA with the top row first, and can save that
 * copy as a PNG.
 */
#include "platform/render/Screenshot.h"

#include <GLES3/gl3.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace brawler {

Pixels readFramePixels(int width, int height) {
    Pixels p;
    p.width = width;
    p.height = height;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(width) * height * 4);
    // Rows must be packed tightly to fit raw: with an alignment of 8, a width of 3 would take 16
    // bytes a row instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's rows start at the bottom.
    p.rgba.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&p.rgba[static_cast<std::size_t>(y) * row],
                    &raw[static_cast<std::size_t>(height - 1 - y) * row], row);
    // Forces full opacity, so alpha left by blending doesn't make the image see-through.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

bool writeScreenshot(const std::string& path, int width, int height, std::string& err) {
    const Pixels p = readFramePixels(width, height);
    // Cleared first so that an error left by an earlier call isn't reported as this one's.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, p.rgba.data(), width * 4)) {
        // stb says only that it failed; the file's own error says why.
        const int why = errno;
        err = "cannot write the screenshot " + path +
              (why ? ": " + std::string(std::strerror(why)) : "");
        return false;
    }
    return true;
}

}  // namespace brawler

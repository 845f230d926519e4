#pragma once
// Text with stb_truetype: the regular and bold DejaVu Sans faces (found through fontconfig)
// baked at a few pixel sizes into one single-channel atlas, and line layout (wrapping,
// alignment, rich-text runs) into quads.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UIElement.h"

namespace brawler {

struct GlyphQuad {
    Vec2 p0, p1;    // screen pixels, y down
    Vec2 uv0, uv1;  // atlas
    Vec4 color;
};

// Decodes one UTF-8 sequence at s[i], advancing i; bad bytes read as U+FFFD.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i);

class FontAtlas {
  public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // The game's family; fontconfig stands in its closest match where it is not installed.
    static constexpr const char* kFamily = "DejaVu Sans";
    // The file of the face fontconfig picks for the family, regular or bold, among the ones
    // stb_truetype reads (TrueType or CFF outlines, the first face of a file); "" with err set
    // when there is none.
    static std::string findFace(const std::string& family, bool bold, std::string& err);

    // Bakes both faces; false with err set (missing or unreadable font file). A failed load
    // keeps what an earlier one baked.
    bool load(const std::string& regularPath, const std::string& boldPath, std::string& err);
    // The same with the game's faces, found through fontconfig.
    bool loadDefault(std::string& err);
    bool loaded() const { return loaded_; }

    int width() const { return kWidth; }
    int height() const { return kHeight; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    float lineHeight(float px) const;
    float ascent(float px) const;
    float measure(std::string_view utf8, float px, bool bold) const;
    // One glyph at the pen (baseline y); moves the pen by its advance. False for a space.
    bool glyph(std::uint32_t cp, float px, bool bold, Vec2& pen, GlyphQuad& q) const;

    // Lays runs out in rect: word wrap when wrap is set, lines centred vertically, each line
    // aligned 0 left, 1 centre, 2 right. Appends the glyph quads.
    void layout(const std::vector<TextRun>& runs, const UIRectF& rect, float px, int alignment,
                bool wrap, std::vector<GlyphQuad>& out) const;

  private:
    static constexpr int kWidth = 2048, kHeight = 2048;
    static constexpr std::array<float, 3> kSizes = {18.0f, 36.0f, 72.0f};
    struct Face;
    int sizeIndex(float px) const;
    int glyphIndex(std::uint32_t cp) const;
    float advance(std::uint32_t cp, float px, bool bold) const;

    bool loaded_ = false;
    std::vector<std::uint8_t> pixels_;
    std::array<std::unique_ptr<Face>, 2> faces_;
};

}  // namespace brawler

#pragma once
// A painter that draws nothing and keeps the texts it is given, for tests of what the interface
// shows.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UiPaint.h"

namespace brawler::test {

// Keeps the texts an element draws, with their size and place; a glyph is `glyphWidth` of the
// text size wide.
class TextRecorder : public UiPaint {
  public:
    struct Drawn {
        std::string s;
        float px;
        UIRectF r;
    };
    std::vector<std::string> texts;
    std::vector<Drawn> drawn;
    float glyphWidth = 0.5f;

    float scale() const override { return 1.0f; }
    double time() const override { return 0.0; }
    Vec2 hoverPoint() const override { return Vec2(-1.0f); }
    void rect(const UIRectF&, Vec4, Vec4, float) override {}
    void ring(const UIRectF&, Vec4, float, float) override {}
    void shadow(const UIRectF&, Vec4, float, float) override {}
    bool sprite(const UIRectF&, const std::string&, Vec2, Vec2, Vec4) override { return false; }
    void text(const std::string& s, bool, Vec4, const UIRectF& r, float px, int, bool) override {
        texts.push_back(s);
        drawn.push_back({s, px, r});
    }
    float measure(std::string_view s, float px, bool) const override {
        return glyphWidth * px * static_cast<float>(s.size());
    }
};

}  // namespace brawler::test

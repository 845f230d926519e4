/*
 * Bakes a regular and a bold TrueType face into one atlas with stb_truetype, then turns coloured
 * UTF-8 runs into textured quads. load() has to succeed before glyph() yields anything to draw;
 * until then advance() and glyph() step by half the text size. layout() decodes the runs, measures
 * each character, breaks and aligns the lines, and has glyph() place the quads. Baking and lookup
 * share one slot numbering, set by the order of kRanges.
 */
#include "platform/render/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace brawler {

namespace {

// Codepoint ranges baked: ASCII, Latin-1, and the dashes, quotes, bullet and ellipsis.
struct Range {
    std::uint32_t first;
    int count;
};
constexpr std::array<Range, 3> kRanges = {{{32, 95}, {160, 96}, {0x2010, 0x17}}};
// Must equal the sum of the counts in kRanges (214), since load() fills that many slots per baked
// size.
constexpr int kGlyphs = 95 + 96 + 0x17;

// An empty file counts as a failure too, so the font parser is not handed a null buffer.
bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

}  // namespace

struct FontAtlas::Face {
    // info keeps a pointer into these bytes, so they have to live, unchanged, as long as the face.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    std::array<std::array<stbtt_packedchar, kGlyphs>, 3> chars{};
    float ascent = 0.8f, descent = -0.2f, gap = 0.0f;  // per pixel of size
};

// Decodes one UTF-8 sequence at i, which must be below s.size(), and moves i past it. The bytes E2
// 80 94 give length 3, then 0x2, 0x80 and finally 0x2014. Malformed or cut-off input yields 0xFFFD
// and moves i by one byte, so a caller's loop always advances.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // Only the lead byte is skipped, so a valid character right after a broken sequence is
        // still decoded.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

FontAtlas::FontAtlas() = default;

FontAtlas::~FontAtlas() {
    for (Face* f : faces_) delete f;
}

std::string FontAtlas::defaultRegularPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}
std::string FontAtlas::defaultBoldPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

bool FontAtlas::load(const std::string& regularPath, const std::string& boldPath,
                     std::string& err) {
    pixels_.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
    stbtt_pack_context pc;
    // Stride 0 means tightly packed rows; the padding of 1 keeps neighbouring glyphs from bleeding
    // into each other when the texture is filtered.
    if (!stbtt_PackBegin(&pc, pixels_.data(), kWidth, kHeight, 0, 1, nullptr)) {
        err = "cannot start the font atlas";
        return false;
    }
    const std::array<const std::string*, 2> paths = {&regularPath, &boldPath};
    bool ok = true;
    for (std::size_t f = 0; f < 2 && ok; ++f) {
        auto* face = new Face;
        faces_[f] = face;
        if (!readFile(*paths[f], face->data) ||
            !stbtt_InitFont(&face->info, face->data.data(),
                            stbtt_GetFontOffsetForIndex(face->data.data(), 0))) {
            err = "cannot read the font " + *paths[f];
            ok = false;
            break;
        }
        int a, d, g;
        stbtt_GetFontVMetrics(&face->info, &a, &d, &g);
        // Scale for a height of one pixel, so the stored metrics only need multiplying by the text
        // size later.
        const float unit = stbtt_ScaleForPixelHeight(&face->info, 1.0f);
        face->ascent = static_cast<float>(a) * unit;
        face->descent = static_cast<float>(d) * unit;
        face->gap = static_cast<float>(g) * unit;
        for (std::size_t s = 0; s < kSizes.size() && ok; ++s) {
            // Small text gets horizontal oversampling so it stays crisp when scaled a little.
            stbtt_PackSetOversampling(&pc, s == 0 ? 2 : 1, 1);
            std::array<stbtt_pack_range, kRanges.size()> ranges{};
            int offset = 0;
            for (std::size_t r = 0; r < kRanges.size(); ++r) {
                ranges[r].font_size = kSizes[s];
                ranges[r].first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
                ranges[r].num_chars = kRanges[r].count;
                // The ranges fill consecutive slots starting at 0, 95 and 191, the same numbering
                // glyphIndex() computes.
                ranges[r].chardata_for_range = face->chars[s].data() + offset;
                offset += kRanges[r].count;
            }
            if (!stbtt_PackFontRanges(&pc, face->data.data(), 0, ranges.data(),
                                      static_cast<int>(ranges.size()))) {
                err = "the font atlas is too small for " + *paths[f];
                ok = false;
            }
        }
    }
    // Failures above leave the loops instead of returning, so the packer's memory is released on
    // those paths as well.
    stbtt_PackEnd(&pc);
    loaded_ = ok;
    return ok;
}

// Picks the first baked size that needs at most 10% enlargement: a baked 20 would serve text up to
// 22. Anything larger stretches the last size.
int FontAtlas::sizeIndex(float px) const {
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        if (px <= kSizes[i] * 1.1f) return static_cast<int>(i);
    return static_cast<int>(kSizes.size()) - 1;
}

// Maps a codepoint to its slot: 0x2014 lies 4 into the third range, giving 95 + 96 + 4 = 195.
// Codepoints that were not baked, including the decoder's 0xFFFD, show as a question mark.
int FontAtlas::glyphIndex(std::uint32_t cp) const {
    int base = 0;
    for (const Range& r : kRanges) {
        if (cp >= r.first && cp < r.first + static_cast<std::uint32_t>(r.count))
            return base + static_cast<int>(cp - r.first);
        base += r.count;
    }
    return '?' - 32;
}

float FontAtlas::lineHeight(float px) const {
    // descent is negative for ordinary fonts, so subtracting it adds the part below the baseline.
    const Face* f = faces_[0];
    return f ? (f->ascent - f->descent + f->gap) * px : px * 1.2f;
}

float FontAtlas::ascent(float px) const {
    return faces_[0] ? faces_[0]->ascent * px : px * 0.8f;
}

float FontAtlas::advance(std::uint32_t cp, float px, bool bold) const {
    const Face* f = faces_[bold ? 1 : 0];
    if (!loaded_ || !f) return px * 0.5f;
    const int s = sizeIndex(px);
    return f->chars[static_cast<std::size_t>(s)][static_cast<std::size_t>(glyphIndex(cp))]
               .xadvance *
           (px / kSizes[static_cast<std::size_t>(s)]);
}

float FontAtlas::measure(std::string_view utf8, float px, bool bold) const {
    float w = 0.0f;
    for (std::size_t i = 0; i < utf8.size();) w += advance(nextCodepoint(utf8, i), px, bold);
    return w;
}

bool FontAtlas::glyph(std::uint32_t cp, float px, bool bold, Vec2& pen, GlyphQuad& q) const {
    const Face* f = faces_[bold ? 1 : 0];
    if (!loaded_ || !f) {
        pen.x += px * 0.5f;
        return false;
    }
    const auto s = static_cast<std::size_t>(sizeIndex(px));
    const float k = px / kSizes[s];
    float x = 0.0f, y = 0.0f;
    stbtt_aligned_quad aq;
    // Starting from x = y = 0 gives a quad relative to the pen at the baked size, which k then
    // scales. Snapping to whole pixels is off because it would happen before that scaling.
    stbtt_GetPackedQuad(f->chars[s].data(), kWidth, kHeight, glyphIndex(cp), &x, &y, &aq, 0);
    // Blank glyphs return false but still move the pen, so callers can skip the quad and keep the
    // spacing.
    const bool visible = cp != ' ' && aq.x1 > aq.x0;
    q.p0 = pen + Vec2(aq.x0, aq.y0) * k;
    q.p1 = pen + Vec2(aq.x1, aq.y1) * k;
    q.uv0 = {aq.s0, aq.t0};
    q.uv1 = {aq.s1, aq.t1};
    pen.x += x * k;
    return visible;
}

void FontAtlas::layout(const std::vector<TextRun>& runs, const UIRectF& rect, float px,
                       int alignment, bool wrap, std::vector<GlyphQuad>& out) const {
    // Written as a negation so that a NaN size is rejected too.
    if (!(px > 0.5f)) return;
    struct Ch {
        std::uint32_t cp;
        const TextRun* run;
        float adv;
    };
    std::vector<Ch> chars;
    for (const TextRun& r : runs)
        for (std::size_t i = 0; i < r.text.size();) {
            const std::uint32_t cp = nextCodepoint(r.text, i);
            chars.push_back({cp, &r, cp == '\n' ? 0.0f : advance(cp, px, r.bold)});
        }
    // Lines as [begin, end) into chars; a wrap drops the space it breaks at.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t begin = 0, lastSpace = std::string::npos;
    float width = 0.0f;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].cp == '\n') {
            lines.emplace_back(begin, i);
            begin = i + 1, width = 0.0f, lastSpace = std::string::npos;
            continue;
        }
        if (chars[i].cp == ' ') lastSpace = i;
        width += chars[i].adv;
        // Breaks at the last space once the line is too wide. A word with no space before it is
        // left to overflow, and a space at the very start of a line is no break point, which
        // avoids an empty line.
        if (wrap && width > rect.size.x && lastSpace != std::string::npos && lastSpace > begin) {
            lines.emplace_back(begin, lastSpace);
            begin = lastSpace + 1, lastSpace = std::string::npos;
            width = 0.0f;
            // The characters after the break already belong to the new line, so their width is
            // counted again. With 10-wide characters and a 50-wide box, "aa bbb" overflows at the
            // last b, ends the first line at 2 and restarts with width 30.
            for (std::size_t j = begin; j <= i; ++j) width += chars[j].adv;
        }
    }
    // Added even when empty, so text without a newline still forms one line.
    lines.emplace_back(begin, chars.size());

    const float lh = lineHeight(px);
    // Centres the block vertically; text taller than the box sticks out equally above and below.
    const float top = rect.min.y + (rect.size.y - lh * static_cast<float>(lines.size())) * 0.5f;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        float w = 0.0f;
        // Summed afresh because the space dropped at a wrap must not shift centred or
        // right-aligned text.
        for (std::size_t i = lines[l].first; i < lines[l].second; ++i) w += chars[i].adv;
        float x = rect.min.x;
        if (alignment == 1)
            x += (rect.size.x - w) * 0.5f;
        else if (alignment == 2)
            x += rect.size.x - w;
        // The pen sits on the baseline, hence the added ascent. Only the line's start is rounded
        // to whole pixels; advances within the line stay fractional.
        Vec2 pen{std::round(x), std::round(top + lh * static_cast<float>(l) + ascent(px))};
        for (std::size_t i = lines[l].first; i < lines[l].second; ++i) {
            GlyphQuad q;
            if (glyph(chars[i].cp, px, chars[i].run->bold, pen, q)) {
                q.color = chars[i].run->color;
                out.push_back(q);
            }
        }
    }
}

}  // namespace brawler

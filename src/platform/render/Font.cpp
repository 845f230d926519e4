/*
 * Finds a regular and a bold font face through fontconfig, bakes their glyphs into one
 * single-channel bitmap, and turns text into positioned quads that sample it. load builds a new
 * bitmap and a Face per weight, and replaces the members only when both have succeeded. After that
 * the measuring and layout methods only read: they choose a baked size for the requested pixel
 * size, find the codepoint's slot and scale the baked metrics. Until a load has succeeded they
 * work with fixed proportions of the pixel size and yield no quads.
 */
#include "platform/render/Font.h"

#include <fontconfig/fontconfig.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

namespace brawler {

namespace {

// Codepoint ranges baked: ASCII, Latin-1, and the dashes, quotes, bullet and ellipsis.
struct Range {
    std::uint32_t first;
    int count;
};
// bake stores the glyphs range after range in this order, and glyphIndex walks the same table to
// find them again. The last range covers 0x17 codepoints, U+2010 to U+2026.
constexpr std::array<Range, 3> kRanges = {{{32, 95}, {160, 96}, {0x2010, 0x17}}};
// Must equal the sum of the counts in kRanges (214 here): it sizes the glyph arrays that bake
// fills range by range.
constexpr int kGlyphs = 95 + 96 + 0x17;

// Replaces what out held. An empty file counts as a failure, like one that cannot be opened.
bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

// The caller makes sure that at + bytes lies within d; there is no check here. The bytes 00 01 00
// 00 read as 0x00010000.
std::uint32_t bigEndian(const std::vector<unsigned char>& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | d[at + static_cast<std::size_t>(i)];
    return v;
}

// stb_truetype trusts the file it is given and reads wherever its table directory points: a
// file that is not a font, or is cut short, is turned away before it gets there.
bool looksLikeAFont(const std::vector<unsigned char>& d) {
    // The tag and the table count sit in a 12-byte header, so both can be read once this holds.
    if (d.size() < 12) return false;
    const std::uint32_t tag = bigEndian(d, 0, 4);
    if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4f54544fu /* OTTO */)
        return false;
    const std::size_t tables = bigEndian(d, 4, 2);
    // Each table has a 16-byte record after the header: ten tables need 12 + 160 = 172 bytes.
    // Without this check the loop could read records past the end.
    if (12 + 16 * tables > d.size()) return false;
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t record = 12 + 16 * t;
        // Held in 64 bits so the sum below cannot wrap: in 32 bits 0xFFFFFFFF + 2 would come out
        // as 1 and pass.
        const std::uint64_t offset = bigEndian(d, record + 8, 4);
        const std::uint64_t length = bigEndian(d, record + 12, 4);
        if (offset + length > d.size()) return false;
    }
    return true;
}

struct FcConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// A font stb_truetype can bake: outlines it reads, and the first face of its file.
bool bakeable(const FcPattern* font, std::string& file) {
    FcChar8* path = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return false;
    // bake opens face 0 of the file, so another face of a collection would come out as the wrong
    // font. A pattern that names no index is accepted as face 0.
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index != 0) return false;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
    const std::string kind = reinterpret_cast<const char*>(format);
    if (kind != "TrueType" && kind != "CFF") return false;
    // The string behind path belongs to the pattern, which goes when the caller's font set is
    // destroyed, so a copy is handed out. file is left alone on failure.
    file = reinterpret_cast<const char*>(path);
    return true;
}

// The file of the face config picks for the family and weight (see FontAtlas::findFace).
std::string findFaceIn(FcConfig* config, const std::string& family, bool bold, std::string& err) {
    const std::string wanted = "\"" + family + "\"" + (bold ? " bold" : "");
    const std::unique_ptr<FcPattern, FcPatternDeleter> pattern(FcPatternCreate());
    // Both callers pass on whatever fontconfig's start returned, so a null config is caught here.
    if (!config || !pattern) {
        err = "cannot look for the font " + wanted + ": fontconfig did not start";
        return {};
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // FcFontSort expects both substitutions to have been made: the configuration's rules and
    // aliases first, then defaults for what is still unset.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    // Best match first; the first one stb_truetype can read is taken.
    FcResult result = FcResultNoMatch;
    // FcFalse keeps the list untrimmed. Trimming drops faces that add no new characters, and one
    // of those may be the first that can be baked.
    const std::unique_ptr<FcFontSet, FcFontSetDeleter> fonts(
        FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    std::string file;
    for (int i = 0; fonts && i < fonts->nfont; ++i)
        if (bakeable(fonts->fonts[i], file)) return file;
    err = "no font for " + wanted +
          " that can be read (TrueType or CFF) was found through fontconfig; install one "
          "(Debian: fonts-dejavu-core)";
    return {};
}

}  // namespace

// One weight at every baked size. info points into data, so data has to live, unchanged, as long
// as info is used. chars is indexed by size first and then by glyphIndex.
struct FontAtlas::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    std::array<std::array<stbtt_packedchar, kGlyphs>, 3> chars{};
    float ascent = 0.8f, descent = -0.2f, gap = 0.0f;  // per pixel of size

    // Reads the face from path and packs its glyphs at every size into the atlas.
    bool bake(stbtt_pack_context& pc, const std::string& path, std::string& err);
};

std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length: 0xE2 >> 4 is 0xE, so three bytes. A stray
    // continuation byte matches none and gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // One byte is consumed even on bad or cut-off input, so a caller's loop always moves on. The
    // caller guarantees that i is inside s.
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the first byte. For E2 80 A6 the mask is 0x0F and leaves 2; the
    // loop then makes 0x80 and finally 0x2026, the ellipsis.
    std::uint32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            // Only the first byte is skipped, so the byte that broke the sequence is decoded again
            // as a possible start.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// Defined here and not in the header because destroying the unique_ptr members needs the complete
// Face type.
FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

std::string FontAtlas::findFace(const std::string& family, bool bold, std::string& err) {
    const std::unique_ptr<FcConfig, FcConfigDeleter> config(FcInitLoadConfigAndFonts());
    return findFaceIn(config.get(), family, bold, err);
}

bool FontAtlas::loadDefault(std::string& err) {
    // One look at the system's fonts for both faces (a few milliseconds each).
    const std::unique_ptr<FcConfig, FcConfigDeleter> config(FcInitLoadConfigAndFonts());
    const std::string regular = findFaceIn(config.get(), kFamily, false, err);
    if (regular.empty()) return false;
    const std::string bold = findFaceIn(config.get(), kFamily, true, err);
    if (bold.empty()) return false;
    return load(regular, bold, err);
}

bool FontAtlas::Face::bake(stbtt_pack_context& pc, const std::string& path, std::string& err) {
    // The order counts: the table directory is checked before stb_truetype parses the data.
    if (!readFile(path, data) || !looksLikeAFont(data) ||
        !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        err = "cannot read the font " + path;
        return false;
    }
    int a, d, g;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    // This scale makes ascent minus descent exactly one pixel. With 1500 and -500 font units it is
    // 1/2000, giving 0.75 and -0.25, which the getters multiply by the text size.
    const float unit = stbtt_ScaleForPixelHeight(&info, 1.0f);
    ascent = static_cast<float>(a) * unit;
    descent = static_cast<float>(d) * unit;
    gap = static_cast<float>(g) * unit;
    // The oversampling setting stays in pc, which both faces share, so it is set anew for each
    // size.
    for (std::size_t s = 0; s < kSizes.size(); ++s) {
        // Small text gets horizontal oversampling so it stays crisp when scaled a little.
        stbtt_PackSetOversampling(&pc, s == 0 ? 2 : 1, 1);
        std::array<stbtt_pack_range, kRanges.size()> ranges{};
        int offset = 0;
        for (std::size_t r = 0; r < kRanges.size(); ++r) {
            ranges[r].font_size = kSizes[s];
            ranges[r].first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
            ranges[r].num_chars = kRanges[r].count;
            // The ranges land at offsets 0, 95 and 191, the same bases glyphIndex adds up.
            ranges[r].chardata_for_range = chars[s].data() + offset;
            offset += kRanges[r].count;
        }
        if (!stbtt_PackFontRanges(&pc, data.data(), 0, ranges.data(),
                                  static_cast<int>(ranges.size()))) {
            err = "the font atlas is too small for " + path;
            return false;
        }
    }
    return true;
}

bool FontAtlas::load(const std::string& regularPath, const std::string& boldPath,
                     std::string& err) {
    // Baked aside and taken on only once both faces are in.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0);
    std::array<std::unique_ptr<Face>, 2> faces;
    stbtt_pack_context pc;
    // The padding of 1 keeps a pixel free between glyphs, so linear filtering does not pick up a
    // neighbour's edge.
    if (!stbtt_PackBegin(&pc, pixels.data(), kWidth, kHeight, 0, 1, nullptr)) {
        err = "cannot start the font atlas";
        return false;
    }
    const std::array<const std::string*, 2> paths = {&regularPath, &boldPath};
    bool ok = true;
    // Stops at the first face that fails, so err keeps that face's message.
    for (std::size_t f = 0; f < faces.size() && ok; ++f) {
        faces[f] = std::make_unique<Face>();
        ok = faces[f]->bake(pc, *paths[f], err);
    }
    stbtt_PackEnd(&pc);
    if (!ok) {
        // The atlas texture is made either way; a first failure leaves it blank.
        if (!loaded_) pixels_.assign(pixels.size(), 0);
        return false;
    }
    pixels_ = std::move(pixels);
    // Only the pointers move, so each Face keeps its address.
    faces_ = std::move(faces);
    loaded_ = true;
    return true;
}

// A size is used up to 10 % above its own: 19 px takes the 18 bake, 20 px the 36 bake. Anything
// beyond the last limit enlarges the 72 bake.
int FontAtlas::sizeIndex(float px) const {
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        if (px <= kSizes[i] * 1.1f) return static_cast<int>(i);
    return static_cast<int>(kSizes.size()) - 1;
}

// U+00E9 gives 95 + (233 - 160) = 168. A codepoint outside the ranges, such as U+FFFD, gets the
// question mark's slot, 31, which holds because the first range starts at 32.
int FontAtlas::glyphIndex(std::uint32_t cp) const {
    int base = 0;
    for (const Range& r : kRanges) {
        if (cp >= r.first && cp < r.first + static_cast<std::uint32_t>(r.count))
            return base + static_cast<int>(cp - r.first);
        base += r.count;
    }
    return '?' - 32;
}

// The regular face sets the metrics for bold text too, so mixed runs share one baseline. descent
// is negative, hence the subtraction.
float FontAtlas::lineHeight(float px) const {
    const Face* f = faces_[0].get();
    return f ? (f->ascent - f->descent + f->gap) * px : px * 1.2f;
}

float FontAtlas::ascent(float px) const {
    return faces_[0] ? faces_[0]->ascent * px : px * 0.8f;
}

float FontAtlas::advance(std::uint32_t cp, float px, bool bold) const {
    const Face* f = faces_[bold ? 1 : 0].get();
    if (!loaded_ || !f) return px * 0.5f;
    const int s = sizeIndex(px);
    // xadvance is in pixels of the baked size: 27 px text uses the 36 bake, so it is scaled by
    // 0.75.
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
    const Face* f = faces_[bold ? 1 : 0].get();
    if (!loaded_ || !f) {
        pen.x += px * 0.5f;
        return false;
    }
    const auto s = static_cast<std::size_t>(sizeIndex(px));
    const float k = px / kSizes[s];
    float x = 0.0f, y = 0.0f;
    stbtt_aligned_quad aq;
    // Taken at the origin in baked pixels, then scaled and moved to the pen. The final 0 turns off
    // snapping to whole pixels, which would come before the scaling.
    stbtt_GetPackedQuad(f->chars[s].data(), kWidth, kHeight, glyphIndex(cp), &x, &y, &aq, 0);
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
    // Written as a negation so that NaN is turned away as well.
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
        // With 10 px per character and a width of 50, "abc def" overflows at the e: the line "abc"
        // is closed and the new one starts at d with a recounted width of 20. A word without a
        // space before it runs over the edge instead of being split.
        if (wrap && width > rect.size.x && lastSpace != std::string::npos && lastSpace > begin) {
            lines.emplace_back(begin, lastSpace);
            begin = lastSpace + 1, lastSpace = std::string::npos;
            width = 0.0f;
            for (std::size_t j = begin; j <= i; ++j) width += chars[j].adv;
        }
    }
    // Added even when empty, so there is at least one line.
    lines.emplace_back(begin, chars.size());

    const float lh = lineHeight(px);
    // Text taller than rect sticks out equally above and below.
    const float top = rect.min.y + (rect.size.y - lh * static_cast<float>(lines.size())) * 0.5f;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        float w = 0.0f;
        for (std::size_t i = lines[l].first; i < lines[l].second; ++i) w += chars[i].adv;
        float x = rect.min.x;
        if (alignment == 1)
            x += (rect.size.x - w) * 0.5f;
        else if (alignment == 2)
            x += rect.size.x - w;
        // Each line starts on a whole pixel and its baseline is whole too; the advances after that
        // stay fractional.
        Vec2 pen{std::round(x), std::round(top + lh * static_cast<float>(l) + ascent(px))};
        for (std::size_t i = lines[l].first; i < lines[l].second; ++i) {
            GlyphQuad q;
            // glyph moves the pen even when it returns false, so a space leaves its gap without a
            // quad.
            if (glyph(chars[i].cp, px, chars[i].run->bold, pen, q)) {
                q.color = chars[i].run->color;
                out.push_back(q);
            }
        }
    }
}

}  // namespace brawler

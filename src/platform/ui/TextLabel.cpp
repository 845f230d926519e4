/*
 * Parses rich text into styled runs and keeps labels translatable after values were filled in. A
 * composed label stores each line's format and values next to the finished text, because a
 * translation is looked up by format and not by the filled result. Drawing picks the words anew at
 * each paint, so a change of language needs no update of the label. If the text no longer matches
 * its stored lines, it is treated as one plain message.
 */
#include "platform/ui/TextLabel.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UiPaint.h"

namespace brawler {

namespace {

std::string lower(std::string s) {
    // Taken as unsigned char because tolower is undefined for negative values, which bytes above
    // 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Accepts a name, #rrggbb or #rrggbbaa, in either case and with or without double quotes. On
// failure it returns false and leaves out untouched.
bool parseColor(std::string v, Vec4& out) {
    static const std::map<std::string, Vec4> named = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"cyan", {0, 1, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"lime", {0, 1, 0, 1}},          {"magenta", {1, 0, 1, 1}}};
    v = lower(v);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (auto it = named.find(v); it != named.end()) return out = it->second, true;
    if (v.size() != 7 && v.size() != 9) return false;
    if (v[0] != '#') return false;
    float ch[4] = {0, 0, 0, 1};
    // Reads pairs of digits after the #: "#ff8000" gives 1, 128/255 and 0, and alpha keeps its
    // default of 1.
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        const std::string byte = v.substr(i + 1, 2);
        // Checked first because stoi would throw on a pair such as "zz" and accept a sign or a
        // space.
        if (!std::isxdigit(static_cast<unsigned char>(byte[0])) ||
            !std::isxdigit(static_cast<unsigned char>(byte[1])))
            return false;
        ch[i / 2] = static_cast<float>(std::stoi(byte, nullptr, 16)) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

}  // namespace

std::vector<TextRun> parseRichText(const std::string& text, Vec4 baseColor) {
    std::vector<TextRun> runs;
    // A stack of colours with the base at the bottom. A closing tag pops only above the base, so
    // colors.back() always exists.
    std::vector<Vec4> colors{baseColor};
    // A depth, not a flag: in "<b><b>x</b>y</b>" the y is still bold.
    int bold = 0;
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        // Text in the same style joins the run before it, so "a<b></b>b" comes out as the single
        // run "ab".
        if (!runs.empty() && runs.back().color == colors.back() && runs.back().bold == (bold > 0))
            runs.back().text += current;
        else
            runs.push_back({current, colors.back(), bold > 0});
        current.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string::npos) {
                const std::string tag = text.substr(i + 1, close - i - 1);
                const std::string low = lower(tag);
                Vec4 c;
                bool handled = true;
                // Each branch flushes before it changes the style, so the text gathered so far
                // keeps the style it was written in.
                if (low == "b")
                    flush(), ++bold;
                else if (low == "/b" && bold > 0)
                    flush(), --bold;
                else if (low.starts_with("color=") && parseColor(tag.substr(6), c))
                    flush(), colors.push_back(c);
                else if (low == "/color" && colors.size() > 1)
                    flush(), colors.pop_back();
                else
                    handled = false;
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unknown or unmatched tag stays as text. Only its '<' is taken here, so in "<x<b>" the
        // inner <b> still works.
        current += text[i++];
    }
    flush();
    return runs;
}

// The colour passed in does not matter, as only the text of the runs is kept.
std::string plainText(const std::string& text) {
    std::string out;
    for (const TextRun& r : parseRichText(text, Vec4(1.0f))) out += r.text;
    return out;
}

void TextLabel::setComposed(const std::string& format, std::vector<std::string> values) {
    // Filled in before the values are moved into the line below.
    text = Translator::fill(format, values);
    lines_.clear();
    lines_.push_back({format, std::move(values)});
    // Remembers the text these lines produced, as the mark of what they belong to.
    composed_ = text;
}

void TextLabel::appendComposed(const std::string& format, std::vector<std::string> values) {
    // What the label held before is a line of its own (a scene's text, or none).
    if (!composedValid()) lines_.assign(1, Line{text, {}});
    // The new line is filled before its values are moved away, and text keeps the untranslated
    // form.
    text += "\n" + Translator::fill(format, values);
    lines_.push_back({format, std::move(values)});
    composed_ = text;
}

std::string inPlayersLanguage(const World& world, const std::string& text) {
    const Translator* tr = world.findService<Translator>();
    // With no translator in the world the text comes back unchanged.
    return tr ? tr->text(text) : text;
}

std::string TextLabel::drawnText() const {
    const Translator* tr = world().findService<Translator>();
    // With no language chosen, the text is drawn as written.
    if (!tr || tr->language().empty()) return text;
    if (!composedValid()) return tr->text(text);
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += '\n';
        // Translates the format first and puts the values in afterwards, line by line, so one
        // message serves every set of values.
        out += tr->format(lines_[i].format, lines_[i].values);
    }
    return out;
}

std::vector<std::string> TextLabel::messageIds() const {
    if (!composedValid()) return {text};
    std::vector<std::string> ids;
    for (const Line& l : lines_)
        if (!l.format.empty() && l.format != "%s") ids.push_back(l.format);
    return ids;
}

float TextLabel::textPixels(const UIRectF&, float scale) const {
    // An empty label reports size 0, whatever its font size.
    return text.empty() ? 0.0f : fontSize * scale * layoutScale().y;
}

void TextLabel::paint(UiPaint& p, const UIRectF& r) const {
    p.text(drawnText(), richText, color, r, textPixels(r, p.scale()), alignment, false);
}

}  // namespace brawler

using namespace brawler;
// Only the finished text is registered, not the stored formats and values.
BRAWLER_COMPONENT(TextLabel) {
    registerElementFields(t);
    t.field("text", &TextLabel::text);
    t.field("fontSize", &TextLabel::fontSize);
    t.field("alignment", &TextLabel::alignment);
    t.field("richText", &TextLabel::richText);
    t.op("SetText", &TextLabel::SetText);
}

/*
 * Splits label markup into styled runs with a single left-to-right scan and a stack of styles. An
 * opening tag pushes a full copy of the current style with one change, and its closing tag pops
 * back to the style before it. Text is emitted just before the stack changes, so it gets the style
 * that was in force where it stood. Anything that is not a readable tag stays in the text.
 */
#include "platform/ui/RichText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace skirmish {

namespace {

struct NamedColor {
    std::string_view name;
    uint32_t rgb;
};
// The web colour names labels commonly use.
constexpr std::array<NamedColor, 22> kNamedColors{{
    {"aqua", 0x00ffff}, {"black", 0x000000}, {"blue", 0x0000ff}, {"brown", 0xa52a2a}, {"cyan", 0x00ffff},
    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000}, {"grey", 0x808080}, {"gray", 0x808080},
    {"lightblue", 0xadd8e6}, {"lime", 0x00ff00}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},
    {"olive", 0x808000}, {"orange", 0xffa500}, {"purple", 0x800080}, {"red", 0xff0000}, {"silver", 0xc0c0c0},
    {"teal", 0x008080}, {"white", 0xffffff},
}};

// from_chars succeeds on a valid prefix, so the end check is what rejects "1g". "80" gives 128 /
// 255, about 0.5; on failure `out` is left unchanged.
bool ParseHexByte(std::string_view digits, float& out) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    out = static_cast<float>(value) / 255.0f;
    return true;
}

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, which plain char can hold for
    // non-ASCII bytes.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Removes one matching pair of quotes. The size check keeps a lone quote from matching itself as
// both ends.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// One stack entry, holding the complete style, so closing a tag needs no undoing of single fields.
struct Style {
    std::string tag;  // the tag that opened it ("" for the base style)
    Color color;
    int fontSize = 0;
    bool bold = false;
    bool italic = false;
};

// Reads an opening tag's body ("color=#ff0000", "b", "size=30") into the
// style it opens on top of `current`; false for a tag that is not markup.
bool OpenTag(std::string_view body, const Style& current, Style& opened) {
    std::string_view name = body, value;
    if (auto equals = body.find('='); equals != std::string_view::npos) {
        name = body.substr(0, equals);
        value = Unquote(body.substr(equals + 1));
    }
    std::string tag = Lowercase(name);
    // Copying everything lets nested tags add up: <i> inside <b> is both. `opened` is altered even
    // when the result is false, so it may be used only on success.
    opened = current;
    opened.tag = tag;
    if (tag == "color" && !value.empty()) {
        auto color = ParseRichTextColor(value);
        if (!color) return false;
        opened.color = *color;
        return true;
    }
    if (tag == "size" && !value.empty()) {
        int size = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
        // Rejects trailing characters ("30px"), overflow, zero and negative sizes; the tag then
        // shows as text.
        if (error != std::errc() || end != value.data() + value.size() || size <= 0) return false;
        opened.fontSize = size;
        return true;
    }
    // The assignment both sets the flag and yields the true that is returned.
    if (tag == "b" && value.empty()) return opened.bold = true;
    if (tag == "i" && value.empty()) return opened.italic = true;
    return false;
}

// Extends the last run when the style is the same, so "a<b></b>c" gives the single run "ac".
void Append(std::vector<TextRun>& runs, const Style& style, std::string_view text) {
    if (text.empty()) return;
    if (!runs.empty()) {
        TextRun& last = runs.back();
        if (last.color == style.color && last.fontSize == style.fontSize && last.bold == style.bold &&
            last.italic == style.italic) {
            last.text += text;
            return;
        }
    }
    runs.push_back(TextRun{std::string(text), style.color, style.fontSize, style.bold, style.italic});
}

}  // namespace

std::optional<Color> ParseRichTextColor(std::string_view value) {
    if (!value.empty() && value.front() == '#') {
        std::string_view hex = value.substr(1);
        // Fixing the length first guarantees that every substr below starts within the string and
        // yields two digits.
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        Color color;
        if (!ParseHexByte(hex.substr(0, 2), color.r) || !ParseHexByte(hex.substr(2, 2), color.g) ||
            !ParseHexByte(hex.substr(4, 2), color.b))
            return std::nullopt;
        if (hex.size() == 8 && !ParseHexByte(hex.substr(6, 2), color.a)) return std::nullopt;
        return color;
    }
    std::string name = Lowercase(value);
    for (const NamedColor& named : kNamedColors)
        if (named.name == name)
            return Color{static_cast<float>((named.rgb >> 16) & 0xff) / 255.0f,
                         static_cast<float>((named.rgb >> 8) & 0xff) / 255.0f,
                         static_cast<float>(named.rgb & 0xff) / 255.0f, 1};
    return std::nullopt;
}

std::vector<TextRun> SplitRichText(std::string_view markup, Color baseColor, int baseFontSize) {
    std::vector<TextRun> runs;
    // The base style stays at the bottom: its empty tag cannot be closed, even by "</>", because
    // closing needs more than one entry.
    std::vector<Style> styles{Style{"", baseColor, baseFontSize, false, false}};
    // Start of the text not yet emitted. In "a<b>c</b>" it moves from 0 to 4 and then 9, giving
    // "a" plain and "c" bold.
    size_t textStart = 0;
    size_t i = 0;
    while (i < markup.size()) {
        size_t close = markup[i] == '<' ? markup.find('>', i + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            ++i;
            continue;
        }
        std::string_view body = markup.substr(i + 1, close - i - 1);
        bool consumed = false;
        Style opened;
        if (!body.empty() && body.front() == '/') {
            // A closing tag closes only the innermost open tag of its name.
            if (styles.size() > 1 && styles.back().tag == Lowercase(body.substr(1))) {
                // Must come before the pop, as this text still belongs to the style being closed.
                Append(runs, styles.back(), markup.substr(textStart, i - textStart));
                styles.pop_back();
                consumed = true;
            }
        } else if (OpenTag(body, styles.back(), opened)) {
            Append(runs, styles.back(), markup.substr(textStart, i - textStart));
            styles.push_back(std::move(opened));
            consumed = true;
        }
        if (consumed) {
            i = close + 1;
            textStart = i;
        } else {
            // Steps one character rather than past the '>', so in "1 < 2 <b>x</b>" the failed
            // match at the first '<' does not swallow the real <b>.
            ++i;
        }
    }
    // Emits the tail; a tag left open styles everything to the end.
    Append(runs, styles.back(), markup.substr(textStart));
    return runs;
}

// Shares the splitter, so the plain text matches the drawn runs; colour and size are placeholders,
// since only the text is read.
std::string StripRichText(std::string_view markup) {
    std::string plain;
    for (const TextRun& run : SplitRichText(markup, Color::white(), 0)) plain += run.text;
    return plain;
}

}  // namespace skirmish

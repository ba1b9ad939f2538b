#pragma once
// Rich-text markup inside label strings: <color=#rrggbb>..</color> (also
// #rrggbbaa and colour names such as black), <b>, <i> and <size=N>. Labels
// keep the markup in their text; the viewer draws the runs this splits it
// into. A tag that cannot be read is shown as plain text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace skirmish {

struct TextRun {
    std::string text;
    Color color;
    int fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool operator==(const TextRun&) const = default;
};

// Splits `markup` into runs of one style each, in order; adjacent runs of the
// same style are merged and empty runs dropped.
std::vector<TextRun> SplitRichText(std::string_view markup, Color baseColor, int baseFontSize);
// The text without its markup.
std::string StripRichText(std::string_view markup);
// "#rrggbb", "#rrggbbaa" or a colour name; nothing for anything else.
std::optional<Color> ParseRichTextColor(std::string_view value);

}  // namespace skirmish

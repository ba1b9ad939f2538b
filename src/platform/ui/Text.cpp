/*
 * Gives a label's string as plain text or as styled runs, reading markup only while richText is
 * on; empty text yields no runs in either mode.
 */
#include "platform/ui/Text.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(Text, text, fontSize, color, alignment, richText, raycastTarget)
SKIRMISH_REGISTER_COMPONENT(Text);

std::string Text::plainText() const { return richText ? StripRichText(text) : text; }

std::vector<TextRun> Text::Runs() const {
    if (richText) return SplitRichText(text, color, fontSize);
    if (text.empty()) return {};
    return {TextRun{text, color, fontSize, false, false}};
}

}  // namespace skirmish

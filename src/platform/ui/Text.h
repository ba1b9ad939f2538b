#pragma once
// A text label. `text` may hold rich-text markup (see RichText.h), which is
// kept as written; `plainText()` gives what the player reads.

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/ui/RichText.h"

namespace skirmish {

enum class TextAnchor : int32_t {
    UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
    MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
    LowerLeft = 6, LowerCenter = 7, LowerRight = 8
};
SKIRMISH_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
              LowerCenter, LowerRight)

class Text : public Behaviour {
public:
    std::string text;
    int fontSize = 24;
    Color color = Color::black();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    // Labels let pointers through to what lies below unless asked otherwise.
    bool raycastTarget = false;

    std::string plainText() const;
    // The runs to draw: the markup split when richText is on, else one run.
    std::vector<TextRun> Runs() const;

    SKIRMISH_COMPONENT(Text, Behaviour)
};

}  // namespace skirmish

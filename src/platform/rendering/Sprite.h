#pragma once
// A flat image for the interface: a colour and a simple shape or glyph the
// viewer draws (portraits and icons are drawn this way, without image files).

#include <memory>
#include <string>

#include "platform/Assets.h"
#include "platform/Math.h"

namespace skirmish {

enum class SpriteShape : int32_t { Rectangle = 0, RoundedRectangle = 1, Circle = 2, Glyph = 3 };
SKIRMISH_ENUM(SpriteShape, Rectangle, RoundedRectangle, Circle, Glyph)

struct Sprite {
    static constexpr const char* AssetFolder = "sprites";

    std::string name;
    Color color = Color::white();
    SpriteShape shape = SpriteShape::Rectangle;
    std::string glyph;  // text drawn centred for SpriteShape::Glyph (a letter, a symbol)
    Color glyphColor = Color::black();

    SKIRMISH_RECORD(Sprite)

    static std::shared_ptr<Sprite> LoadAsset(const Json& description, LoadContext& ctx);
};

}  // namespace skirmish

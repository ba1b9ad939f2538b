#pragma once
// A coloured rectangle or sprite. A filled image shows only `fillAmount`
// (0..1) of itself: a bar from the left or bottom, or a pie from the top
// going clockwise. The viewer draws it; hit-testing uses it when it is a
// raycast target.

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/rendering/Sprite.h"

namespace skirmish {

enum class ImageType : int32_t { Simple = 0, Filled = 1 };
SKIRMISH_ENUM(ImageType, Simple, Filled)

enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial360 = 2 };
SKIRMISH_ENUM(FillMethod, Horizontal, Vertical, Radial360)

class Image : public Behaviour {
public:
    AssetRef<Sprite> sprite;
    Color color = Color::white();
    ImageType imageType = ImageType::Simple;  // ("type" is taken by the component's type information)
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    bool raycastTarget = true;

    // fillAmount clamped to 0..1 (code may write any number into the field).
    float clampedFillAmount() const { return Mathf::Clamp01(fillAmount); }
    // The part of `screenRect` a horizontal or vertical fill covers (the
    // whole rectangle for simple and radial images).
    Rect FilledRect(Rect screenRect) const;

    SKIRMISH_COMPONENT(Image, Behaviour)
};

}  // namespace skirmish

/*
 * Trims an image's screen rectangle to the share its fill shows, keeping the lower-left corner
 * fixed: a bar 200 pixels wide at 0.25 becomes 50 wide.
 */
#include "platform/ui/Image.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(Image, sprite, color, imageType, fillMethod, fillAmount, raycastTarget)
SKIRMISH_REGISTER_COMPONENT(Image);

Rect Image::FilledRect(Rect screenRect) const {
    if (imageType != ImageType::Filled) return screenRect;
    float fill = clampedFillAmount();
    switch (fillMethod) {
        case FillMethod::Horizontal: screenRect.width *= fill; break;
        case FillMethod::Vertical: screenRect.height *= fill; break;
        case FillMethod::Radial360: break;
    }
    return screenRect;
}

}  // namespace skirmish

/*
 * Grades one pixel by saturation, then contrast, then tint, leaving alpha untouched.
 */
#include "platform/rendering/ColorGrading.h"

#include "platform/ComponentRegistry.h"

namespace skirmish {

SKIRMISH_FIELDS(ColorGrading, saturation, contrast, tint)
SKIRMISH_REGISTER_COMPONENT(ColorGrading);

Color ColorGrading::Apply(Color pixel) const {
    // Rec. 709 luma: the grey a pixel keeps at saturation 0.
    float luma = 0.2126f * pixel.r + 0.7152f * pixel.g + 0.0722f * pixel.b;
    auto grade = [&](float channel, float tintChannel) {
        // Values above 1 push away from grey: luma 0.5, channel 0.7 and saturation 1.5 give 0.8.
        float saturated = luma + (channel - luma) * saturation;
        // Pivots on 0.5, so mid grey stays put.
        float contrasted = (saturated - 0.5f) * contrast + 0.5f;
        return Mathf::Clamp01(contrasted * tintChannel);
    };
    return {grade(pixel.r, tint.r), grade(pixel.g, tint.g), grade(pixel.b, tint.b), pixel.a};
}

}  // namespace skirmish

/*
 * Connects the graphics controls to the live save record and the platform quality level, through
 * methods that take the control and through data-bound handlers that take its new value. A slider
 * step goes through value() to ChangeQuality(), which applies a level at once, while SaveQuality
 * stores the step and not the level. Changed choices are saved straight away; without a live
 * record the saving and restoring handlers do nothing.
 */
#include "progress/GraphicsSettings.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/rendering/QualitySettings.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

namespace {

// A slider position counts by its whole part: 1.7 is step 1.
int32_t StepOf(float sliderPosition) { return static_cast<int32_t>(sliderPosition); }

// An argument that is not a number counts as step 0, even a JSON true.
int32_t JsonNumber(const Json& argument) { return argument.is_number() ? StepOf(argument.get<float>()) : 0; }

// Controls bound in data hand over their new value rather than themselves.
std::vector<MethodInfo> BindableHandlers() {
    // The cast is unchecked: it holds because these handlers are registered for GraphicsSettings
    // alone.
    auto self = [](Component& c) -> GraphicsSettings& { return static_cast<GraphicsSettings&>(c); };
    return {
        {"value", [self](Component& c, const Json& arg) { self(c).value(JsonNumber(arg)); }},
        {"ChangeQuality", [self](Component& c, const Json& arg) { self(c).ChangeQuality(JsonNumber(arg)); }},
        {"SaveQuality",
         [](Component&, const Json& arg) {
             if (SaveData* save = SaveData::Instance()) {
                 save->qualitysetting = JsonNumber(arg);
                 ZRN_SaveLoad::SaveProgress();
             }
         }},
        {"ToggleChange",
         [](Component&, const Json& arg) {
             if (SaveData* save = SaveData::Instance()) {
                 // Only a JSON true switches it on; the number 1 or a null argument stores false.
                 save->Postprocessing = arg.is_boolean() && arg.get<bool>();
                 ZRN_SaveLoad::SaveProgress();
             }
         }},
    };
}

}  // namespace

SKIRMISH_FIELDS(GraphicsSettings)
[[maybe_unused]] static const bool graphicsSettingsRegistered =
    ComponentRegistry::Register<GraphicsSettings>(BindableHandlers());

int GraphicsSettings::QualityLevelOfStep(int32_t step) {
    switch (step) {
        case 0: return 0;
        case 1: return 2;
        case 2: return 4;
        default: return -1;
    }
}

void GraphicsSettings::SetSliderValueToLastTime(Slider& graphicsSlider) {
    if (SaveData* save = SaveData::Instance()) graphicsSlider.SetValue(static_cast<float>(save->qualitysetting));
}

void GraphicsSettings::value(Slider& slider) { value(StepOf(slider.value)); }

void GraphicsSettings::value(int32_t step) {
    int level = QualityLevelOfStep(step);
    // Step 3 maps to -1, so the current quality stays. Step 2 applies level 4, whereas
    // ChangeQuality(2) applies level 2.
    if (level >= 0) ChangeQuality(level);
}

void GraphicsSettings::ChangeQuality(int32_t level) { QualitySettings::SetQualityLevel(level); }

void GraphicsSettings::SaveQuality(Slider& qualityslider) {
    SaveData* save = SaveData::Instance();
    if (!save) return;
    // A slider at 1.7 stores step 1, the same unit that SetSliderValueToLastTime puts back on the
    // slider.
    save->qualitysetting = StepOf(qualityslider.value);
    ZRN_SaveLoad::SaveProgress();
}

void GraphicsSettings::Toggle(skirmish::Toggle& toggle) {
    if (SaveData* save = SaveData::Instance()) toggle.SetIsOn(save->Postprocessing);
}

void GraphicsSettings::ToggleChange(skirmish::Toggle& toggle) {
    SaveData* save = SaveData::Instance();
    if (!save) return;
    save->Postprocessing = toggle.isOn;
    ZRN_SaveLoad::SaveProgress();
}

}  // namespace skirmish

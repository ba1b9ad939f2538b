#pragma once
// The settings screen: graphics quality step, post-processing, sound and
// analytics. The controls show the stored choices when the screen opens;
// every change is applied and stored at once (the graphics and sound choices
// in the save file, analytics in the preferences).

#include <string>

#include "platform/Component.h"

namespace skirmish {

class GraphicsSettings;
class Slider;
class Text;
class Toggle;

class SettingsScreen : public Behaviour {
public:
    std::string PreviousScene = "MainMenu";
    Ref<GraphicsSettings> Graphics;
    Ref<Slider> QualitySlider;
    Ref<Text> QualityText;  // the step's name
    Ref<Toggle> PostProcessingToggle;
    Ref<Toggle> SoundToggle;
    Ref<Toggle> AnalyticsToggle;

    void Start() override;
    void Update() override;
    void BackBtn();

    SKIRMISH_COMPONENT(SettingsScreen, Behaviour)

private:
    void ShowQualityName();
};

}  // namespace skirmish

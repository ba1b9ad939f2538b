/*
 * Binds the controls of the settings screen to stored state. Start shows each value first and then
 * adds a change listener, so from then on the controls drive the graphics component, the save
 * record, the audio listener and the analytics hook. Controls that are not assigned are skipped
 * one by one, and the rest still work. Update turns the back key into the same exit as the back
 * button.
 */
#include "progress/SettingsScreen.h"

#include "flow/SceneFlow.h"
#include "hooks/Hooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"
#include "platform/audio/AudioModule.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "progress/GraphicsSettings.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

SKIRMISH_FIELDS(SettingsScreen, PreviousScene, Graphics, QualitySlider, QualityText, PostProcessingToggle, SoundToggle,
                AnalyticsToggle)
SKIRMISH_REGISTER_COMPONENT(SettingsScreen, SKIRMISH_METHOD(SettingsScreen, BackBtn));

void SettingsScreen::Start() {
    SceneFlow::InitializeGameIfNeeded();
    SceneFlow::RestoreTimeAndAudio(*world());
    Ref<SettingsScreen> self(this);
    // The controls first show what is stored; only then do changes count,
    // so opening the screen writes nothing.
    if (Graphics && QualitySlider) {
        Graphics->SetSliderValueToLastTime(*QualitySlider);
        // The references are read again on each change rather than remembered from Start, so a
        // missing screen, graphics component or slider turns the change into a no-op.
        QualitySlider->onValueChanged.AddListener([self](float) {
            if (!self || !self->Graphics || !self->QualitySlider) return;
            self->Graphics->value(*self->QualitySlider);
            self->Graphics->SaveQuality(*self->QualitySlider);
            self->ShowQualityName();
        });
    }
    // The listener above runs only on later changes, so the opening name has to be written here.
    ShowQualityName();
    if (Graphics && PostProcessingToggle) {
        Graphics->Toggle(*PostProcessingToggle);
        PostProcessingToggle->onValueChanged.AddListener([self](bool) {
            if (self && self->Graphics && self->PostProcessingToggle)
                self->Graphics->ToggleChange(*self->PostProcessingToggle);
        });
    }
    if (SoundToggle) {
        const SaveData* save = SaveData::Instance();
        // Without a save record the sound shows as on.
        SoundToggle->SetIsOn(!save || save->Sound);
        SoundToggle->onValueChanged.AddListener([](bool on) {
            if (SaveData* save = SaveData::Instance()) {
                save->Sound = on;
                ZRN_SaveLoad::SaveProgress();
            }
            // Outside the record check, so the sound still pauses or resumes when there is nothing
            // to save to.
            AudioListener::SetPause(!on);
        });
    }
    if (AnalyticsToggle) {
        AnalyticsToggle->SetIsOn(Hooks::AnalyticsEnabled());
        AnalyticsToggle->onValueChanged.AddListener([](bool on) { Hooks::SetAnalyticsEnabled(on); });
    }
}

void SettingsScreen::ShowQualityName() {
    if (!QualityText || !QualitySlider) return;
    static const char* const names[] = {"Low", "Medium", "High"};
    // The cast drops the fraction, so 1.9 gives step 1, "Medium"; a step outside 0 to 2, such as
    // 3, clears the text.
    const int step = static_cast<int>(QualitySlider->value);
    QualityText->text = step >= 0 && step <= 2 ? names[step] : "";
}

void SettingsScreen::Update() {
    if (SceneFlow::BackKeyPressed()) BackBtn();
}

void SettingsScreen::BackBtn() { SceneFlow::LoadScene(*world(), PreviousScene); }

}  // namespace skirmish

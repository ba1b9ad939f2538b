// Quality steps and the colour-grading choice.

#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/rendering/QualitySettings.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "progress/GameStartup.h"
#include "progress/GraphicsSettings.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"

namespace skirmish {
namespace {

// Wires a settings component to a slider and a toggle, and calls its handlers directly to see what
// they do to the quality level and the save. The controls are created in SetUp, after
// InitializeGame has prepared the save data that the handlers use. The world owns them, so the
// pointers stay valid for the length of a test.
class GraphicsSettingsTest : public testing::ProgressTest {
protected:
    World world;
    GraphicsSettings* settings = nullptr;
    Slider* slider = nullptr;
    Toggle* toggle = nullptr;

    void SetUp() override {
        ProgressTest::SetUp();
        InitializeGame();
        GameObject& panel = world.CreateGameObject("Settings");
        settings = &panel.AddComponent<GraphicsSettings>();
        slider = &world.CreateGameObject("Quality", &panel.transform()).AddComponent<Slider>();
        // Leaves room for the three steps 0, 1 and 2.
        slider->maxValue = 2;
        toggle = &world.CreateGameObject("PostProcessing", &panel.transform()).AddComponent<Toggle>();
    }
};

TEST_F(GraphicsSettingsTest, StepsMapToQualityLevelsAndOtherStepsChangeNothing) {
    struct Case {
        float sliderPosition;
        int expectedLevel;
    };
    // Steps 0, 1 and 2 select levels 0, 2 and 4. A position between steps is cut down, not
    // rounded: 1.7 becomes step 1 and level 2, where rounding would give level 4.
    for (Case c : {Case{0, 0}, Case{1, 2}, Case{1.7f, 2}, Case{2, 4}}) {
        SCOPED_TRACE(c.sliderPosition);
        // No step selects level 1, so starting from it shows whether the handler changed anything.
        QualitySettings::SetQualityLevel(1);
        // Set without notifying, so that the explicit call below is what runs the handler.
        slider->SetValueWithoutNotify(c.sliderPosition);
        settings->value(*slider);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), c.expectedLevel);
    }
    for (int step : {-1, 3}) {
        QualitySettings::SetQualityLevel(1);
        settings->value(step);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), 1) << step;
    }
}

TEST_F(GraphicsSettingsTest, FreshSaveAppliesTheTopStep) {
    settings->value(SaveData::Instance()->qualitysetting);
    // Level 4 belongs to step 2, so that is the step a fresh save has to hold.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);
}

TEST_F(GraphicsSettingsTest, SavedStepSurvivesARestartWithoutTamperWarning) {
    slider->SetValueWithoutNotify(1.7f);
    settings->SaveQuality(*slider);
    // The save stores the whole step, not the slider's 1.7.
    EXPECT_EQ(ReadSaveFile()["qualitysetting"], 1);

    // Imitates a restart within one process. The reset comes first, then the data path is set
    // again so that InitializeGame finds the same save, and the log capture starts before the load
    // so that it would see a warning.
    ProcessContext::Reset();
    Storage::SetPersistentDataPath(dataDir);
    LogCapture log;
    InitializeGame();
    EXPECT_EQ(log.Count(LogLevel::Warning, "Save file modification detected, Resetting your progress !"), 0);
    settings->value(SaveData::Instance()->qualitysetting);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);

    Slider& shown = *slider;
    // The slider still stands at 1.7, so a value of 1 afterwards must have come from the save.
    settings->SetSliderValueToLastTime(shown);
    EXPECT_EQ(shown.value, 1);
}

TEST_F(GraphicsSettingsTest, PostProcessingChoiceIsStoredAndShown) {
    toggle->SetIsOnWithoutNotify(true);
    settings->ToggleChange(*toggle);
    EXPECT_TRUE(SaveData::Instance()->Postprocessing);
    EXPECT_EQ(ReadSaveFile()["Postprocessing"], true);

    // The control is set to the opposite of the saved choice, so it can end up on only if Toggle
    // copies the saved value into it.
    toggle->SetIsOnWithoutNotify(false);
    settings->Toggle(*toggle);
    EXPECT_TRUE(toggle->isOn);
}

TEST_F(GraphicsSettingsTest, HandlersBoundInDataReceiveTheControlsValue) {
    // Handlers are looked up by name and called with a JSON value, so a renamed method would show
    // up here as a null entry.
    const MethodInfo* value = ComponentRegistry::FindMethod(GraphicsSettings::StaticType(), "value");
    const MethodInfo* saveQuality = ComponentRegistry::FindMethod(GraphicsSettings::StaticType(), "SaveQuality");
    const MethodInfo* toggleChange = ComponentRegistry::FindMethod(GraphicsSettings::StaticType(), "ToggleChange");
    ASSERT_TRUE(value && saveQuality && toggleChange);

    // A bare number takes the place of the slider and is cut down in the same way: 0.9 becomes
    // step 0 and level 0.
    value->call(*settings, Json(0.9f));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    saveQuality->call(*settings, Json(2.0f));
    EXPECT_EQ(SaveData::Instance()->qualitysetting, 2);
    toggleChange->call(*settings, Json(true));
    EXPECT_TRUE(SaveData::Instance()->Postprocessing);
}

}  // namespace
}  // namespace skirmish

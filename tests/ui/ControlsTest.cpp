// Sliders, toggles and the on-screen joystick.

#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/SceneLoader.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "ui/UiFixture.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// A settings handler bound to controls in data.
class SettingsProbe : public Behaviour {
public:
    // With the registration below, this lets scene data create the component by its name and bind
    // controls to the two listed methods.
    SKIRMISH_COMPONENT(SettingsProbe, Behaviour)
    std::vector<float> qualities;
    std::vector<bool> effects;
    // Keeps every value in order of arrival, so a test can check at once what was reported, how
    // often and in which order.
    void Quality(float step) { qualities.push_back(step); }
    void Effects(bool on) { effects.push_back(on); }
};
// No fields are listed, as the recorded values are filled by calls and not by scene data.
SKIRMISH_FIELDS(SettingsProbe)
SKIRMISH_REGISTER_COMPONENT(SettingsProbe, SKIRMISH_METHOD(SettingsProbe, Quality),
                            SKIRMISH_METHOD(SettingsProbe, Effects));

class Controls : public UiFixture {};

TEST_F(Controls, ASliderClampsRoundsAndReportsChanges) {
    Slider& slider = Element("Slider", {}).AddComponent<Slider>();
    slider.minValue = 0;
    slider.maxValue = 2;
    slider.wholeNumbers = true;
    std::vector<float> seen;
    // Only real changes are to arrive here: 1.7 rounds to 2 and is reported, and -3 clamps to 0
    // and is reported, while the two calls between them leave the value at 2.
    slider.onValueChanged.AddListener([&](float value) { seen.push_back(value); });

    slider.SetValue(1.7f);
    slider.SetValue(1.6f);  // rounds to the same step: no report
    slider.SetValue(9);     // clamps to the same maximum: no report
    slider.SetValue(-3);
    EXPECT_EQ(seen, (std::vector<float>{2, 0}));
    EXPECT_EQ(slider.value, 0);

    // Without whole numbers 1.25 is kept as it is, and on the range 0 to 2 its normalized value is
    // 1.25 / 2 = 0.625.
    slider.wholeNumbers = false;
    slider.SetValueWithoutNotify(1.25f);
    EXPECT_FLOAT_EQ(slider.value, 1.25f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.625f);
    // Still two reports, so SetValueWithoutNotify changed the value silently.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Controls, DraggingASliderFollowsThePointerAndMovesItsFill) {
    // 400 units wide, from x = 100 to 500.
    GameObject& object = Element("Slider", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 40}});
    object.AddComponent<Image>();
    // The anchors span the whole parent with no extra size, so the width of the fill follows from
    // its anchors alone. The slider can then show its value by moving anchorMax.x.
    GameObject& fill = Element("Fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &object);
    Slider& slider = object.AddComponent<Slider>();
    slider.minValue = 10;
    slider.maxValue = 20;
    slider.fillRect = fill.GetComponent<RectTransform>();

    input().PushFingerDown(1, {200, 120});
    world.Step(1.0f / 60);
    // The finger is 100 of 400 units along, a quarter of the way, which gives 10 + 0.25 x 10 =
    // 12.5. Pressing alone sets the value, before any move.
    EXPECT_NEAR(slider.value, 12.5f, 1e-4f);
    input().PushFingerMove(1, {900, 120});  // past the end
    world.Step(1.0f / 60);
    EXPECT_NEAR(slider.value, 20, 1e-4f);
    EXPECT_NEAR(fill.GetComponent<RectTransform>()->anchorMax.x, 1, 1e-4f);
    input().PushFingerMove(1, {300, 120});
    world.Step(1.0f / 60);
    // x = 300 is halfway along, so the value is 15 and the fill is half of 400 units wide.
    EXPECT_NEAR(slider.value, 15, 1e-4f);
    EXPECT_NEAR(fill.GetComponent<RectTransform>()->GetScreenRect().width, 200, 1e-3f);

    // Switched off while the finger is still down. The next move would give 10.5, so an unchanged
    // 15 shows that a running drag is stopped too.
    slider.interactable = false;
    input().PushFingerMove(1, {120, 120});
    world.Step(1.0f / 60);
    EXPECT_NEAR(slider.value, 15, 1e-4f);
}

TEST_F(Controls, ValueEventsPassTheValueToActionsBoundWithoutAnArgument) {
    // The slider has two bindings to the same method: the first has no argument and receives the
    // slider's value, the second always passes its own 7.
    Json scene = Json::parse(R"([
      {"name": "Settings", "components": [{"type": "SettingsProbe"}]},
      {"name": "Menu", "components": [{"type": "Canvas"}], "children": [
        {"name": "Quality", "components": [{"type": "RectTransform"},
          {"type": "Slider", "maxValue": 2, "wholeNumbers": true,
           "onValueChanged": [{"target": "Settings", "component": "SettingsProbe", "method": "Quality"},
                              {"target": "Settings", "component": "SettingsProbe", "method": "Quality", "arg": 7}]}]},
        {"name": "Effects", "components": [{"type": "RectTransform"},
          {"type": "Toggle", "isOn": false,
           "onValueChanged": [{"target": "Settings", "component": "SettingsProbe", "method": "Effects"}]}]}
      ]}
    ])");
    SceneLoader::AddToWorld(world, SceneLoader::ParseObjects(scene, "settings.json"));
    world.Step(1.0f / 60);
    auto* probe = world.FindObjectOfType<SettingsProbe>();
    auto* slider = world.FindObjectOfType<Slider>();
    auto* toggle = world.FindObjectOfType<Toggle>();
    // Stops here if the scene did not build all three, because the pointers are used directly
    // below.
    ASSERT_TRUE(probe && slider && toggle);

    slider->SetValue(1.4f);
    // 1.4 rounds to 1 before it is reported, and the bindings run in the order in which the data
    // lists them.
    EXPECT_EQ(probe->qualities, (std::vector<float>{1, 7}));
    toggle->SetIsOn(true);
    toggle->SetIsOn(true);  // no change, no report
    EXPECT_EQ(probe->effects, (std::vector<bool>{true}));
}

TEST_F(Controls, ATapFlipsAToggleAndAGroupKeepsOneOn) {
    ToggleGroup& group = world.CreateGameObject("Group").AddComponent<ToggleGroup>();
    // Each toggle is 80 units wide around its centre. At x = 100 and x = 300 they cover 60 to 140
    // and 260 to 340, so a tap reaches just one of them.
    auto makeToggle = [&](const char* name, Vector2 centre, bool on) -> Toggle& {
        GameObject& object = Element(name, {{0, 0}, {0, 0}, {0.5f, 0.5f}, centre, {80, 80}});
        object.AddComponent<Image>();
        Toggle& toggle = object.AddComponent<Toggle>();
        toggle.isOn = on;
        toggle.group = &group;
        return toggle;
    };
    // The group starts with exactly one toggle on, the state it has to keep.
    Toggle& low = makeToggle("Low", {100, 100}, true);
    Toggle& high = makeToggle("High", {300, 100}, false);
    world.Step(1.0f / 60);

    Tap({300, 100});
    EXPECT_TRUE(high.isOn);
    EXPECT_FALSE(low.isOn);

    Tap({300, 100});  // the only one on stays on
    EXPECT_TRUE(high.isOn);

    // With this set, the same tap that was refused above turns the last toggle off and leaves the
    // group with none on.
    group.allowSwitchOff = true;
    Tap({300, 100});
    EXPECT_FALSE(high.isOn);
    EXPECT_FALSE(group.AnyTogglesOn());

    // Low is off and the group would allow a change, so only this flag can keep the tap from
    // turning it on.
    low.interactable = false;
    Tap({100, 100});
    EXPECT_FALSE(low.isOn);
}

// One drag: where the finger ends up, which axes the stick may drive, and the values they should
// then have.
struct StickCase {
    const char* name;
    Vector2 finger;  // screen point; the stick is centred at (200, 200) with a range of 50 units
    JoystickAxes axes;
    float expectedHorizontal, expectedVertical;
};
// GoogleTest finds this by argument type and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

class JoystickAxesCase : public UiFixture, public ::testing::WithParamInterface<StickCase> {};

TEST_P(JoystickAxesCase, DragSetsClampedAxesAndReleaseResetsThem) {
    const StickCase& c = GetParam();
    GameObject& pad = Element("Pad", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 200}, {160, 160}});
    pad.AddComponent<Image>();
    Joystick& stick = pad.AddComponent<Joystick>();
    // Names other than the defaults show that the stick writes to the axes it was given.
    stick.horizontalAxisName = "Horizontal 1";
    stick.verticalAxisName = "Vertical 1";
    stick.movementRange = 50;
    stick.axesToUse = c.axes;

    // Lands on the pad but 10 units right of its centre. The expected values count from the
    // centre: a finger at 225 gives 25 / 50 = 0.5, while counting from the touch point would give
    // 0.3.
    input().PushFingerDown(4, {210, 200});
    world.Step(1.0f / 60);
    // The end point may lie far outside the pad; the drag belongs to the finger that started on
    // it.
    input().PushFingerMove(4, c.finger);
    world.Step(1.0f / 60);
    float horizontal = input().GetAxis("Horizontal 1"), vertical = input().GetAxis("Vertical 1");
    EXPECT_NEAR(horizontal, c.expectedHorizontal, 1e-4f);
    EXPECT_NEAR(vertical, c.expectedVertical, 1e-4f);
    EXPECT_LE(std::abs(horizontal), 1.0f);
    EXPECT_LE(std::abs(vertical), 1.0f);

    // Released at the far point and not over the pad, yet both axes must return to exactly 0.
    input().PushFingerUp(4, c.finger);
    world.Step(1.0f / 60);
    EXPECT_EQ(input().GetAxis("Horizontal 1"), 0);
    EXPECT_EQ(input().GetAxis("Vertical 1"), 0);
}

// The far diagonal is 500 units right and 500 down, so scaling it back to the range keeps its
// direction. In the vertical-only case the finger is 40 right and 20 down: the sideways part is
// dropped and -20 / 50 gives -0.4. The last argument turns case names into test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Drags, JoystickAxesCase,
    ::testing::Values(StickCase{"half_right", {225, 200}, JoystickAxes::Both, 0.5f, 0},
                      StickCase{"far_up_clamps", {200, 900}, JoystickAxes::Both, 0, 1},
                      StickCase{"far_left_clamps", {-500, 200}, JoystickAxes::Both, -1, 0},
                      // Far along a diagonal: the stick is round, so each axis is 1/sqrt(2).
                      StickCase{"far_diagonal", {700, -300}, JoystickAxes::Both, 0.70710677f, -0.70710677f},
                      StickCase{"only_vertical", {240, 180}, JoystickAxes::OnlyVertical, 0, -0.4f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, AJoystickInADeadPanelSetsNothingAndOtherSourcesStillCount) {
    GameObject& panel = Element("Controls", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    CanvasGroup& group = panel.AddComponent<CanvasGroup>();
    GameObject& pad = Element("Pad", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 200}, {160, 160}}, &panel);
    pad.AddComponent<Image>();
    pad.AddComponent<Joystick>().movementRange = 50;

    // Set on the parent panel and not on the stick. The finger below would otherwise push the axis
    // to 1.
    group.interactable = false;
    input().PushFingerDown(4, {250, 200});
    world.Step(1.0f / 60);
    EXPECT_EQ(input().GetAxis("Horizontal"), 0);
    // Lifted before the panel is switched on again, so the next press is a new one and not the
    // rest of this drag.
    input().PushFingerUp(4, {250, 200});
    world.Step(1.0f / 60);

    // The stick and the keyboard add up, within -1..1.
    group.interactable = true;
    input().PushAxis("Horizontal", 0.75f);
    input().PushFingerDown(4, {225, 200});
    world.Step(1.0f / 60);
    // The sources give 0.75 + 25 / 50 = 1.25, which is limited to 1.
    EXPECT_NEAR(input().GetAxis("Horizontal"), 1, 1e-4f);
    input().PushFingerUp(4, {225, 200});
    world.Step(1.0f / 60);
    // Releasing the stick takes away only its own share; the pushed axis value stays until it is
    // changed.
    EXPECT_NEAR(input().GetAxis("Horizontal"), 0.75f, 1e-4f);
}

}  // namespace

namespace {

TEST_F(Controls, AClonedControlKeepsItsBoundActionsButNotTheOriginalsListeners) {
    // The button's binding passes a fixed 2 and the slider's passes its value, so the probe can
    // tell the two controls apart.
    Json scene = Json::parse(R"([
      {"name": "Settings", "components": [{"type": "SettingsProbe"}]},
      {"name": "Menu", "components": [{"type": "Canvas"}], "children": [
        {"name": "Apply", "components": [{"type": "RectTransform"}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "Settings", "component": "SettingsProbe", "method": "Quality", "arg": 2}]}]},
        {"name": "Quality", "components": [{"type": "RectTransform"},
          {"type": "Slider", "maxValue": 2,
           "onValueChanged": [{"target": "Settings", "component": "SettingsProbe", "method": "Quality"}]}]}
      ]}
    ])");
    SceneLoader::AddToWorld(world, SceneLoader::ParseObjects(scene, "menu.json"));
    auto* probe = world.FindObjectOfType<SettingsProbe>();
    GameObject* menu = world.Find("Menu");
    ASSERT_TRUE(probe && menu);
    Button& original = *menu->transform().Find("Apply")->gameObject().GetComponent<Button>();
    Slider& originalSlider = *menu->transform().Find("Quality")->gameObject().GetComponent<Slider>();
    int originalClicks = 0, originalSlides = 0;
    // Added from code, unlike the bindings in the data. The counters show whether a copy would
    // call back into its original.
    original.onClick.AddListener([&] { ++originalClicks; });
    originalSlider.onValueChanged.AddListener([&](float) { ++originalSlides; });

    // Only the menu is copied. Settings stays single, so the copy's bindings must still reach the
    // one probe.
    GameObject& copy = world.Instantiate(*menu);
    // Looked up below the copy, because after cloning the same names exist twice in the world.
    Button& cloned = *copy.transform().Find("Apply")->gameObject().GetComponent<Button>();
    Slider& clonedSlider = *copy.transform().Find("Quality")->gameObject().GetComponent<Slider>();
    EXPECT_EQ(cloned.onClick.listenerCount(), 0u);
    EXPECT_EQ(clonedSlider.onValueChanged.listenerCount(), 0u);

    cloned.Press();
    clonedSlider.SetValue(1);
    EXPECT_EQ(probe->qualities, (std::vector<float>{2, 1}));  // the bound actions came along
    EXPECT_EQ(originalClicks, 0);
    EXPECT_EQ(originalSlides, 0);
    // The original still has its own listener, so cloning took nothing away from it.
    original.Press();
    EXPECT_EQ(originalClicks, 1);
}

}  // namespace

// Pointer routing: which element a pointer hits, which handler hears it,
// panel groups, selection and "is the pointer over the interface".

#include <gtest/gtest.h>

#include "platform/ui/Text.h"
#include "ui/UiFixture.h"

using namespace skirmish;
using namespace skirmish::testing;

namespace {

// Records the pointer events it hears, as a pressed-state component does.
class PressProbe : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    SKIRMISH_COMPONENT(PressProbe, Behaviour)
    int downs = 0, ups = 0;
    void OnPointerDown(PointerEventData&) override { ++downs; }
    void OnPointerUp(PointerEventData&) override { ++ups; }
};
SKIRMISH_FIELDS(PressProbe)

class EventRouting : public UiFixture {};

TEST_F(EventRouting, TheTopmostRaycastTargetWins) {
    // Two overlapping buttons: the later sibling is drawn over the earlier one.
    Button& lower = ButtonAt("Lower", {400, 300});
    Button& upper = ButtonAt("Upper", {440, 300});
    auto lowerClicks = CountClicks(lower), upperClicks = CountClicks(upper);

    Tap({420, 300});  // inside both
    EXPECT_EQ(*upperClicks, 1);
    EXPECT_EQ(*lowerClicks, 0);

    Tap({370, 300});  // inside the lower one only
    EXPECT_EQ(*lowerClicks, 1);
    EXPECT_EQ(*upperClicks, 1);

    // Moving the lower one last puts it on top.
    lower.transform().SetAsLastSibling();
    Tap({420, 300});
    EXPECT_EQ(*lowerClicks, 2);
    EXPECT_EQ(*upperClicks, 1);
}

TEST_F(EventRouting, ACanvasWithAHigherSortingOrderIsOnTopWhateverItsPlace) {
    Button& back = ButtonAt("Back", {640, 360});
    Canvas& overlay = world.CreateGameObject("Overlay").AddComponent<Canvas>();
    Button& front = ButtonAt("Front", {640, 360}, &overlay.gameObject());
    auto backClicks = CountClicks(back), frontClicks = CountClicks(front);

    canvas->sortingOrder = 5;  // the first canvas now draws over the second
    Tap({640, 360});
    EXPECT_EQ(*backClicks, 1);
    EXPECT_EQ(*frontClicks, 0);

    canvas->sortingOrder = -5;
    Tap({640, 360});
    EXPECT_EQ(*frontClicks, 1);
    EXPECT_EQ(*backClicks, 1);
}

TEST_F(EventRouting, ElementsThatDoNotCatchPointersLetThemThrough) {
    Button& below = ButtonAt("Below", {640, 360});
    auto clicks = CountClicks(below);
    Placement cover{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

    // A full-screen label over the button (labels are not raycast targets by default).
    GameObject& label = Element("Label", cover);
    label.AddComponent<Text>().text = "Wave 1";
    // A full-screen image that is switched out of hit-testing.
    GameObject& veil = Element("Veil", cover);
    veil.AddComponent<Image>().raycastTarget = false;
    // A full-screen image under a group that does not block raycasts.
    GameObject& glass = Element("Glass", cover);
    glass.AddComponent<Image>();
    glass.AddComponent<CanvasGroup>().blocksRaycasts = false;
    // A full-screen image on an inactive object.
    GameObject& hidden = Element("Hidden", cover);
    hidden.AddComponent<Image>();
    hidden.SetActive(false);

    Tap({640, 360});
    EXPECT_EQ(*clicks, 1);
    EXPECT_EQ(events().Raycast({640, 360}), &below.gameObject());

    // Switched back on, the last cover catches the pointer first.
    hidden.SetActive(true);
    Tap({640, 360});
    EXPECT_EQ(*clicks, 1);
    EXPECT_EQ(events().Raycast({640, 360}), &hidden);
}

TEST_F(EventRouting, AButtonInANonInteractableGroupDoesNothingButStillBlocks) {
    Button& behind = ButtonAt("Behind", {640, 360});
    GameObject& panel = Element("Panel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    CanvasGroup& group = panel.AddComponent<CanvasGroup>();
    group.interactable = false;
    Button& dead = ButtonAt("Dead", {640, 360}, &panel);
    auto deadClicks = CountClicks(dead), behindClicks = CountClicks(behind);

    Tap({640, 360});
    EXPECT_EQ(*deadClicks, 0);
    EXPECT_EQ(*behindClicks, 0);  // the group still blocks raycasts
    EXPECT_FALSE(dead.isPressed());
    EXPECT_EQ(dead.currentColor(), dead.disabledColor);

    // A nested group cannot switch interaction back on beneath a dead one.
    GameObject& inner = Element("Inner", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &panel);
    inner.AddComponent<CanvasGroup>().interactable = true;
    dead.transform().SetParent(&inner.transform(), false);
    Tap({640, 360});
    EXPECT_EQ(*deadClicks, 0);

    group.interactable = true;
    Tap({640, 360});
    EXPECT_EQ(*deadClicks, 1);
    EXPECT_EQ(*behindClicks, 0);
}

TEST_F(EventRouting, AClickNeedsTheReleaseOverThePressedHandler) {
    Button& first = ButtonAt("First", {300, 300});
    Button& second = ButtonAt("Second", {600, 300});
    PressProbe& probe = first.gameObject().AddComponent<PressProbe>();
    auto firstClicks = CountClicks(first), secondClicks = CountClicks(second);

    input().PushFingerDown(3, {300, 300});
    world.Step(1.0f / 60);
    EXPECT_TRUE(first.isPressed());
    EXPECT_EQ(probe.downs, 1);
    input().PushFingerMove(3, {600, 300});
    world.Step(1.0f / 60);
    input().PushFingerUp(3, {600, 300});
    world.Step(1.0f / 60);

    // The pressed element hears the release wherever it happens, but nobody is clicked.
    EXPECT_EQ(probe.ups, 1);
    EXPECT_FALSE(first.isPressed());
    EXPECT_EQ(*firstClicks, 0);
    EXPECT_EQ(*secondClicks, 0);
}

TEST_F(EventRouting, EventsGoToTheNearestHandlerAboveTheHit) {
    Button& button = ButtonAt("Button", {640, 360});
    // The icon inside the button is the topmost target but has no handler.
    GameObject& icon = Element("Icon", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}}, &button.gameObject());
    icon.AddComponent<Image>();
    auto clicks = CountClicks(button);

    EXPECT_EQ(events().Raycast({640, 360}), &icon);
    Tap({640, 360});
    EXPECT_EQ(*clicks, 1);

    // A disabled button passes nothing on to its handlers.
    button.SetEnabled(false);
    Tap({640, 360});
    EXPECT_EQ(*clicks, 1);
}

TEST_F(EventRouting, PressingAControlSelectsItAndPressingElsewhereClearsIt) {
    Button& button = ButtonAt("Button", {200, 200});
    GameObject& backdrop = Element("Backdrop", {{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    backdrop.AddComponent<Image>();

    input().PushFingerDown(1, {200, 200});
    world.Step(1.0f / 60);
    // Selected from the press on (the click actions of the pressed button can read it).
    EXPECT_EQ(events().currentSelectedGameObject(), &button.gameObject());
    input().PushFingerUp(1, {200, 200});
    world.Step(1.0f / 60);
    EXPECT_EQ(events().currentSelectedGameObject(), &button.gameObject());

    Tap({1000, 360});  // on the backdrop, which is no control
    EXPECT_EQ(events().currentSelectedGameObject(), nullptr);

    // A switched-off button is not selected either.
    events().SetSelectedGameObject(&button.gameObject());
    button.interactable = false;
    Tap({200, 200});
    EXPECT_EQ(events().currentSelectedGameObject(), nullptr);

    events().SetSelectedGameObject(&button.gameObject());
    world.Destroy(button.gameObject());
    world.Step(1.0f / 60);
    EXPECT_EQ(events().currentSelectedGameObject(), nullptr);
}

TEST_F(EventRouting, KnowsWhetherAPointerIsOverTheInterface) {
    ButtonAt("Button", {200, 200});
    EXPECT_FALSE(events().IsPointerOverGameObject());

    input().PushFingerDown(2, {210, 190});
    world.Step(1.0f / 60);
    EXPECT_TRUE(events().IsPointerOverGameObject());
    EXPECT_TRUE(events().IsPointerOverGameObject(2));
    EXPECT_TRUE(events().IsPointerOverGameObject(PointerEventData::MousePointerId));  // the finger stands in

    input().PushFingerMove(2, {800, 500});
    world.Step(1.0f / 60);
    EXPECT_FALSE(events().IsPointerOverGameObject());
    EXPECT_FALSE(events().IsPointerOverGameObject(2));
    EXPECT_FALSE(events().IsPointerOverGameObject(7));  // no such finger

    input().PushFingerUp(2, {800, 500});
    input().PushPointerMove({200, 200});  // a real mouse resting on the button
    world.Step(1.0f / 60);
    EXPECT_TRUE(events().IsPointerOverGameObject());
    EXPECT_EQ(EventSystem::current(), &events());
}

TEST_F(EventRouting, TheMouseClicksLikeAFinger) {
    Button& button = ButtonAt("Button", {500, 500});
    auto clicks = CountClicks(button);
    input().PushPointerDown({500, 500});
    input().PushPointerUp({500, 500});  // within one frame: the release waits a frame
    world.Step(1.0f / 60);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(*clicks, 0);
    world.Step(1.0f / 60);
    EXPECT_EQ(*clicks, 1);
}

TEST_F(EventRouting, AClickActionMayRemoveTheButtonItself) {
    Button& button = ButtonAt("Button", {500, 500});
    GameObject* object = &button.gameObject();
    button.onClick.AddListener([this, object] { world.DestroyImmediate(*object); });
    Tap({500, 500});
    EXPECT_EQ(events().Raycast({500, 500}), nullptr);
}

}  // namespace

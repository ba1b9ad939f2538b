#pragma once
// A headless world with a 1280x720 screen and one canvas, plus helpers to
// lay out interface elements in code.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/input/InputModule.h"
#include "platform/rendering/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace skirmish::testing {

struct Placement {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
};

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        world.MakeCurrent();
        Screen::Of(world).width = 1280;
        Screen::Of(world).height = 720;
        canvas = &world.CreateGameObject("Canvas").AddComponent<Canvas>();
        canvas->gameObject().AddComponent<RectTransform>();
    }

    // An element under `parent` (the canvas by default) with its own RectTransform.
    GameObject& Element(const std::string& name, Placement placement, GameObject* parent = nullptr) {
        GameObject& object =
            world.CreateGameObject(name, &(parent ? *parent : canvas->gameObject()).transform());
        RectTransform& rect = object.AddComponent<RectTransform>();
        rect.anchorMin = placement.anchorMin;
        rect.anchorMax = placement.anchorMax;
        rect.pivot = placement.pivot;
        rect.anchoredPosition = placement.anchoredPosition;
        rect.sizeDelta = placement.sizeDelta;
        return object;
    }

    // A 100x100 button (with its image) centred at canvas point `centre`.
    Button& ButtonAt(const std::string& name, Vector2 centre, GameObject* parent = nullptr) {
        GameObject& object = Element(name, {{0, 0}, {0, 0}, {0.5f, 0.5f}, centre, {100, 100}}, parent);
        object.AddComponent<Image>();
        Button& button = object.AddComponent<Button>();
        return button;
    }

    // A finger pressed and released at `point`, over two frames.
    void Tap(Vector2 point, int fingerId = 1) {
        input().PushFingerDown(fingerId, point);
        world.Step(1.0f / 60);
        input().PushFingerUp(fingerId, point);
        world.Step(1.0f / 60);
    }

    InputModule& input() { return InputModule::Of(world); }
    EventSystem& events() { return EventSystem::Of(world); }

    World world;
    Canvas* canvas = nullptr;
};

// Counts clicks of a button through a listener added in code.
inline std::shared_ptr<int> CountClicks(Button& button) {
    auto count = std::make_shared<int>(0);
    button.onClick.AddListener([count] { ++*count; });
    return count;
}

}  // namespace skirmish::testing

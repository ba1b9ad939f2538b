// Cost of the interface's pointer work: one hit-test against a canvas of N
// buttons, and one frame in which ten fingers drag across that canvas.

#include <benchmark/benchmark.h>

#include "platform/World.h"
#include "platform/input/InputModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace skirmish;

namespace {

// A grid of `count` 40x40 buttons in rows of panels, as a dense menu would have.
void BuildButtonGrid(World& world, int count) {
    GameObject& canvasObject = world.CreateGameObject("Canvas");
    canvasObject.AddComponent<Canvas>();
    const int perRow = 30;
    GameObject* row = nullptr;
    for (int i = 0; i < count; ++i) {
        // Index 0 passes this test, so row is set before the first button uses it; after that a
        // new row starts every 30 buttons.
        if (i % perRow == 0) {
            row = &world.CreateGameObject("Row", &canvasObject.transform());
            RectTransform& rowRect = row->AddComponent<RectTransform>();
            rowRect.anchorMin = {0, 0};
            // Anchors from 0 to 1 across, with no extra width in sizeDelta, stretch the row over
            // its parent's width.
            rowRect.anchorMax = {1, 0};
            rowRect.pivot = {0, 0};
            // The product is taken before the remainder, so rows wrap at 700. Row 16 lies at 672
            // and row 17 at 14, over row 0. With 100 buttons nothing wraps; with 1,000 rows
            // overlap.
            rowRect.anchoredPosition = {0, static_cast<float>((i / perRow) * 42 % 700)};
            rowRect.sizeDelta = {0, 40};
        }
        GameObject& button = world.CreateGameObject("Button", &row->transform());
        RectTransform& rect = button.AddComponent<RectTransform>();
        rect.anchorMin = rect.anchorMax = {0, 0};
        rect.pivot = {0, 0};
        rect.anchoredPosition = {static_cast<float>((i % perRow) * 42), 0};
        rect.sizeDelta = {40, 40};
        button.AddComponent<Image>();
        button.AddComponent<Button>();
    }
}

void BM_HitTest(benchmark::State& state) {
    World world;
    BuildButtonGrid(world, static_cast<int>(state.range(0)));
    EventSystem& events = EventSystem::Of(world);
    float x = 0;
    for (auto _ : state) {
        // Steps of 7 divide the 42 pitch evenly, so x never falls in the 2-wide gap between
        // buttons. The height of 20 is the middle of the first row.
        x = x > 1200 ? 0 : x + 7;
        benchmark::DoNotOptimize(events.Raycast({x, 20}));
    }
    state.SetLabel("per hit-test");
}
BENCHMARK(BM_HitTest)->Arg(100)->Arg(1000);

void BM_TenFingersDragging(benchmark::State& state) {
    World world;
    BuildButtonGrid(world, static_cast<int>(state.range(0)));
    InputModule& input = InputModule::Of(world);
    // The fingers go down once, 100 apart from x = 10 to 910, and are never lifted, so every timed
    // frame is a drag.
    for (int finger = 0; finger < 10; ++finger) input.PushFingerDown(finger, {10.0f + finger * 100, 20});
    world.Step(1.0f / 60);
    float offset = 0;
    for (auto _ : state) {
        // The offset climbs to 51 and then returns to 0, so each finger has moved in every frame.
        offset = offset > 50 ? 0 : offset + 1;
        for (int finger = 0; finger < 10; ++finger) input.PushFingerMove(finger, {10.0f + finger * 100 + offset, 20});
        world.Step(1.0f / 60);
    }
    state.SetLabel("per frame");
}
BENCHMARK(BM_TenFingersDragging)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();

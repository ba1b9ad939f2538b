// The renderer drawing frames made by hand under a private Xvfb: in a crowd
// of thousands, the parts a few pixels across are drawn as stand-ins, which
// must cover about the pixels the parts themselves would (a stand-in grown
// wrong, wound inwards or culled too soon would thin out a far army).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "viewer/FrameScene.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/SceneRenderer.h"
#include "viewer/Window.h"
#include "viewer/XvfbServer.h"

using namespace skirmish;
using namespace skirmish::viewer;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class SceneRendererUnderXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::Shared().running()) GTEST_SKIP() << "Xvfb could not be started";
        setenv("DISPLAY", XvfbServer::Shared().display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        Log::SetLevel(LogLevel::Off);
        std::string error;
        window_ = Window::Open({kWidth, kHeight, "scene renderer test", true}, error);
        ASSERT_TRUE(window_) << error;
        ASSERT_TRUE(renderer_.Init(error)) << error;
        target_ = std::make_unique<OffscreenTarget>(kWidth, kHeight);
        ASSERT_TRUE(target_->complete());
    }

    // A frame looking straight along +z through an orthographic lens one
    // world unit a pixel, on black; shadows are on (the programs that read
    // the shadow map are the ones a battle draws) but nothing casts one.
    static FrameScene FlatView() {
        FrameScene frame;
        frame.width = kWidth;
        frame.height = kHeight;
        ViewSetup& view = frame.view;
        view.eyePosition = {0, 0, -50};
        view.eyeRotation = Quaternion::identity();
        view.view = Matrix4::View(view.eyePosition, view.eyeRotation);
        view.projection = Matrix4::Orthographic(-kWidth / 2.0f, kWidth / 2.0f, -kHeight / 2.0f, kHeight / 2.0f, 0.1f, 100);
        view.viewProjection = view.projection * view.view;
        view.background = Color::black();
        frame.light = DefaultLight();
        return frame;
    }

    // `count` cubes `side` pixels across, turned every which way, in rows
    // `spacing` pixels apart, none touching another.
    static DrawBatch Cubes(int count, float side, float spacing) {
        DrawBatch batch;
        batch.mesh = PrimitiveMesh::cube;
        batch.castShadows = false;
        int perRow = static_cast<int>((kWidth - 2 * spacing) / spacing);
        uint32_t seed = 12345;
        auto angle = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 360.0f;
        };
        for (int i = 0; i < count; ++i) {
            Vector3 at{-kWidth / 2.0f + spacing * static_cast<float>(1 + i % perRow),
                       kHeight / 2.0f - spacing * static_cast<float>(1 + i / perRow), 0};
            batch.instances.push_back(Matrix4::TRS(at, Quaternion::Euler(angle(), angle(), angle()), {side, side, side}));
        }
        return batch;
    }

    // Pixels of the drawn picture that are not the black background.
    int DrawnPixels(const FrameScene& frame) {
        renderer_.Draw(frame, target_->framebuffer());
        glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
        std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int drawn = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] > 8 || rgba[i + 1] > 8 || rgba[i + 2] > 8) ++drawn;
        return drawn;
    }

    std::unique_ptr<Window> window_;
    SceneRenderer renderer_;
    std::unique_ptr<OffscreenTarget> target_;
};

TEST_F(SceneRendererUnderXvfb, TinyPartsOfACrowdCoverAsMuchAsTheirOwnMeshes) {
    // Cubes 2.2 pixels across (3.8 round their corners): above the size
    // that hides a part, below the one that makes a crowd of 9,000 draw
    // stand-ins; 7,000 are no crowd and draw their own meshes.
    constexpr float kSide = 2.2f, kSpacing = 9;
    FrameScene few = FlatView();
    few.batches.push_back(Cubes(7000, kSide, kSpacing));
    int fewPixels = DrawnPixels(few);
    size_t fewTriangles = renderer_.trianglesDrawnLastFrame();
    FrameScene crowd = FlatView();
    crowd.batches.push_back(Cubes(9000, kSide, kSpacing));
    int crowdPixels = DrawnPixels(crowd);
    size_t crowdTriangles = renderer_.trianglesDrawnLastFrame();

    EXPECT_EQ(renderer_.instancesDrawnLastFrame(), 9000u);
    // The crowd is drawn with fewer triangles than the smaller scene...
    EXPECT_LT(crowdTriangles, fewTriangles);
    // ...and each of its parts covers about what a part drawn whole does.
    double perFew = fewPixels / 7000.0, perCrowd = crowdPixels / 9000.0;
    EXPECT_GT(perFew, 3.0);
    EXPECT_NEAR(perCrowd, perFew, perFew * 0.2) << fewPixels << " pixels for 7,000, " << crowdPixels << " for 9,000";
}

TEST_F(SceneRendererUnderXvfb, AFrameIsDrawnWithTheLookItWasGatheredWith) {
    // The material itself has changed since (the world went on while the
    // frame waited to be drawn); the picture is the frame's.
    Material changedSince;
    changedSince.color = {1, 0, 0, 1};
    changedSince.unlit = true;
    FrameScene frame = FlatView();
    DrawBatch batch = Cubes(1, 40, 300);
    batch.material = &changedSince;
    batch.look = changedSince;
    batch.look.color = {0, 1, 0, 1};
    frame.batches.push_back(batch);
    renderer_.Draw(frame, target_->framebuffer());
    glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
    // The cube's centre: 300 pixels in from the left, 300 down from the top.
    uint8_t pixel[4] = {};
    glReadPixels(300, kHeight - 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_LT(pixel[0], 16);
    EXPECT_GT(pixel[1], 240);
    EXPECT_LT(pixel[2], 16);
}

}  // namespace

#include "viewer/Viewer.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "cameras/FollowCamera.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/rendering/QualitySettings.h"
#include "platform/rendering/Screen.h"
#include "viewer/AudioOutput.h"
#include "viewer/FrameGatherer.h"
#include "viewer/FreeCamera.h"
#include "viewer/InputBridge.h"
#include "viewer/Inspector.h"
#include "viewer/InterfaceDrawer.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/PngFile.h"
#include "viewer/SceneRenderer.h"
#include "viewer/Window.h"

namespace skirmish::viewer {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
// Kept apart from kExitFailed so a caller can tell a missing display from a real failure.
constexpr int kExitNoDisplay = 2;
constexpr float kSnapshotFrameSeconds = 1.0f / 60.0f;
// Longer real frames (a stall, a dragged window) are cut so the game does not leap.
constexpr float kLongestFrameSeconds = 0.25f;
// At 2x and 4x the world still advances in steps no longer than this.
constexpr float kLongestStepSeconds = 1.0f / 30.0f;

// A variable that is set but empty counts as not set.
bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Opens the window, or prints why not and gives the exit code.
std::unique_ptr<Window> OpenWindow(const WindowSpec& windowSettings, int& exitCode) {
    if (!HasDisplay()) {
        std::cerr << "skirmish: " << kNoDisplayMessage << "\n";
        exitCode = kExitNoDisplay;
        return nullptr;
    }
    std::string error;
    bool noDisplay = false;
    // HasDisplay only looks at environment variables, so opening can still fail for lack of a
    // server; noDisplay separates that case from other errors.
    auto window = Window::Open(windowSettings, error, &noDisplay);
    if (!window) {
        // A display variable naming no reachable server is the same missing display.
        std::cerr << "skirmish: " << (noDisplay ? std::string(kNoDisplayMessage) + " (" + error + ")" : error) << "\n";
        exitCode = noDisplay ? kExitNoDisplay : kExitFailed;
    }
    return window;
}

void SetScreenSize(World& world, int width, int height) {
    Screen& screen = Screen::Of(world);
    screen.width = width;
    screen.height = height;
}

// The overlay: everything ImGui draws over the scene, into the framebuffer bound now.
void DrawOverlay(World& world, Window& window, const FrameScene& frame, Inspector* inspector,
                 const std::string& status) {
    // ImGui calls for this frame must lie between the Begin and End calls. Markers and the game
    // interface go on the background list, beneath ImGui windows, while the status text goes on
    // the foreground list, above them.
    window.BeginInterfaceFrame();
    ImDrawList& drawList = *ImGui::GetBackgroundDrawList();
    DrawMarkers(frame.markers, drawList);
    DrawInterface(world, drawList, static_cast<float>(frame.height));
    if (!status.empty()) {
        ImFont* font = ImGui::GetFont();
        ImVec2 size = font->CalcTextSizeA(20, FLT_MAX, 0, status.c_str());
        // Right-aligned with a 12 pixel margin: text 100 wide in a 1280 wide frame starts at x =
        // 1168.
        ImVec2 at{static_cast<float>(frame.width) - size.x - 12, 8};
        ImGui::GetForegroundDrawList()->AddRectFilled({at.x - 6, at.y - 3}, {at.x + size.x + 6, at.y + size.y + 3},
                                                      IM_COL32(0, 0, 0, 140), 4);
        ImGui::GetForegroundDrawList()->AddText(font, 20, at, IM_COL32(255, 255, 255, 255), status.c_str());
    }
    if (inspector) inspector->Draw(world);
    window.EndInterfaceFrame();
}

// Advances the world by `seconds` of real time in steps short enough for the game's timers.
void StepWorld(World& world, float seconds) {
    // Rounds up so no step exceeds the limit: 0.05 s gives 1.5, so two steps of 0.025 s. Zero
    // seconds still makes one step of length 0.
    int steps = std::max(1, static_cast<int>(std::ceil(seconds / kLongestStepSeconds)));
    for (int i = 0; i < steps; ++i) world.Step(seconds / static_cast<float>(steps));
}

std::string WatchStatus(bool paused, int speed, bool freeCamera, bool following) {
    std::string status;
    if (paused) status = "Paused";
    else if (speed != 1) status = std::to_string(speed) + "x";
    if (freeCamera) status += status.empty() ? "Free camera" : "  Free camera";
    else if (following) status += status.empty() ? "Following" : "  Following";
    return status;
}

// Reads from whichever framebuffer is bound for reading, so the caller binds it first. The result
// is tightly packed RGBA, top row first.
bool ReadPixels(int width, int height, Picture& picture) {
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // OpenGL gives the bottom row first; files start at the top.
    size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows from the outside in. With height 5, rows 0 and 4 swap, then 1 and 3, and the
    // middle row stays put.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = picture.rgba.data() + static_cast<size_t>(y) * rowBytes;
        uint8_t* bottom = picture.rgba.data() + static_cast<size_t>(height - 1 - y) * rowBytes;
        std::copy(top, top + rowBytes, row.data());
        std::copy(bottom, bottom + rowBytes, top);
        std::copy(row.begin(), row.end(), bottom);
    }
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;  // an opaque picture
    return true;
}

// The window's picture as it is about to be shown; failures are logged, the watch goes on.
void WriteScreenshot(const std::string& folder, int frameNumber, int width, int height) {
    std::string path = folder + "/skirmish-" + std::to_string(frameNumber) + ".png";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The frame is still in the back buffer here; after the swap its contents are undefined, so
    // this must run before Present.
    glReadBuffer(GL_BACK);
    Picture picture;
    std::string error;
    if (!ReadPixels(width, height, picture)) Log::Warning("screenshot failed: cannot read the window back");
    else if (!WritePng(path, picture, error)) Log::Warning("screenshot failed: {}", error);
    else Log::Info("screenshot written to {}", path);
}

// The battle camera's follow mode, looked up once in a while rather than
// every frame: finding it walks the whole scene.
class FollowSwitch {
public:
    FollowCamera* Find(World& world, bool now = false) {
        if (!follow_ && (now || world.time.frameCount >= nextLookup_)) {
            follow_ = world.FindObjectOfType<FollowCamera>();
            nextLookup_ = world.time.frameCount + 60;
        }
        return follow_.get();
    }
    bool following(World& world) {
        FollowCamera* follow = Find(world);
        return follow && follow->Following;
    }

private:
    Ref<FollowCamera> follow_;
    int64_t nextLookup_ = 0;
};

// Processor time of the calling thread: on a shared machine the main
// thread's own work, whatever its wait for a core.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double SecondsSince(Uint64 start) {
    // Subtracts the counters as integers before converting, so large tick values lose no
    // precision.
    return static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

bool HasDisplay() { return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY"); }

int Watch(World& world, const WatchOptions& options) {
    int exitCode = kExitOk;
    world.Module<AnimationModule>().SetDrawn(true);
    auto window = OpenWindow({options.windowWidth, options.windowHeight, options.title, false}, exitCode);
    if (!window) return exitCode;
    SceneRenderer renderer;
    std::string error;
    if (!renderer.Init(error)) {
        std::cerr << "skirmish: " << error << "\n";
        return kExitFailed;
    }
    InputBridge input(world);
    AudioOutput audio;
    FreeCamera freeCamera;
    FollowSwitch followSwitch;
    Inspector inspector;
    // The newest gathered frame, sent while the next is gathered into the other.
    FrameScene scenes[2];
    FrameScene* frame = &scenes[0];
    FrameScene* next = &scenes[1];
    bool haveFrame = false;
    FrameGatherer gatherer;
    bool paused = options.startPaused;
    int speed = 1;
    bool running = true;
    bool screenshotWanted = false;
    bool framePending = false;  // drawn and sent, not shown yet
    Uint64 lastFrame = SDL_GetPerformanceCounter();
    while (running) {
        int width = window->width(), height = window->height();
        const ImGuiIO& io = ImGui::GetIO();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                running = false;
                continue;
            }
            bool isKey = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
            if (isKey && io.WantCaptureKeyboard) continue;
            if (event.type == SDL_KEYDOWN && !event.key.repeat) {
                switch (event.key.keysym.sym) {
                    case SDLK_SPACE: paused = !paused; break;
                    case SDLK_1: speed = 1; break;
                    case SDLK_2: speed = 2; break;
                    case SDLK_4: speed = 4; break;
                    case SDLK_F1: inspector.visible = !inspector.visible; break;
                    case SDLK_c: freeCamera.SetActive(!freeCamera.active(), frame->view); break;
                    case SDLK_t:
                        // The battle camera's follow mode, as its on-screen button toggles it.
                        if (FollowCamera* follow = followSwitch.Find(world, true)) {
                            follow->ToggleFollow();
                            freeCamera.SetActive(false, frame->view);
                        }
                        break;
                    case SDLK_F12: screenshotWanted = true; break;
                    default: break;
                }
            }
            if (!io.WantCaptureMouse) freeCamera.Handle(event, frame->view);
            input.Handle(event, width, height, io.WantCaptureMouse);
        }
        float realSeconds = std::min(static_cast<float>(SecondsSince(lastFrame)), kLongestFrameSeconds);
        lastFrame = SDL_GetPerformanceCounter();

        SetScreenSize(world, width, height);
        input.PushKeyboardAxes();
        if (!paused) StepWorld(world, realSeconds * static_cast<float>(speed));
        audio.Update(world, paused);
        if (options.keepRunning && !options.keepRunning(world)) running = false;
        freeCamera.Update(realSeconds);

        // This step's frame is gathered while the one before it is sent, so
        // the scene is shown a frame after its step (a thirtieth of a second
        // in a battle of thousands, less in a smaller one). The interface is
        // built from the world as it is now and goes over that scene: nothing
        // on it is placed by the scene (markers, which sit on their units,
        // come with the frame), so the frame between them cannot be seen, and
        // the interface still answers a tap in the frame it is made.
        gatherer.Start(world, width, height, freeCamera.pose(), *next);
        // The last picture is shown only now: under a software rasteriser its
        // pixels were being filled on other threads while this frame's
        // events and world step ran.
        if (framePending) window->Present();
        if (haveFrame) renderer.Draw(*frame, 0);
        gatherer.Wait();
        // The first frame has none before it to send meanwhile.
        if (!haveFrame) renderer.Draw(*next, 0);
        const FrameScene& drawn = haveFrame ? *frame : *next;
        std::swap(frame, next);
        haveFrame = true;
        if (!frame->view.fromSceneCamera && !freeCamera.active()) freeCamera.SetActive(true, frame->view);
        DrawOverlay(world, *window, drawn, &inspector, WatchStatus(paused, speed, freeCamera.active(), followSwitch.following(world)));
        if (screenshotWanted) {
            screenshotWanted = false;
            WriteScreenshot(options.screenshotFolder, world.time.frameCount, width, height);
        }
        glFlush();
        framePending = true;
    }
    if (framePending) window->Present();
    return kExitOk;
}

int Snapshot(World& world, const SnapshotOptions& options) {
    int exitCode = kExitOk;
    world.Module<AnimationModule>().SetDrawn(true);
    auto window = OpenWindow({options.width, options.height, "Skirmish snapshot", true}, exitCode);
    if (!window) return exitCode;
    SceneRenderer renderer;
    std::string error;
    if (!renderer.Init(error)) {
        std::cerr << "skirmish: " << error << "\n";
        return kExitFailed;
    }
    OffscreenTarget target(options.width, options.height);
    if (!target.complete()) {
        std::cerr << "skirmish: cannot make a " << options.width << "x" << options.height << " offscreen picture\n";
        return kExitFailed;
    }
    SetScreenSize(world, options.width, options.height);
    int gameFrames = std::max(options.stepFirst ? 1 : 0,
                              static_cast<int>(std::lround(options.atSeconds / kSnapshotFrameSeconds)));
    for (int i = 0; i < gameFrames; ++i) world.Step(kSnapshotFrameSeconds);
    if (options.qualityLevel >= 0) QualitySettings::SetQualityLevel(options.qualityLevel);

    // Frames are drawn as the window draws them (see Watch): each one is
    // gathered on its own thread while the one before is sent, and the
    // picture before that is finished first, as a window's buffer swap waits
    // for it. The main thread's processor time is reported beside the frame's.
    FrameScene scenes[2];
    FrameScene* frame = &scenes[0];
    FrameScene* next = &scenes[1];
    FrameGatherer gatherer;
    double collectTotal = 0, frameTotal = 0, worst = 0;
    int frames = std::max(1, options.frames);
    Uint64 frameStart = SDL_GetPerformanceCounter();
    double threadStart = ThreadSeconds();
    auto frameDone = [&] {
        double total = SecondsSince(frameStart);
        frameTotal += total;
        worst = std::max(worst, total);
        frameStart = SDL_GetPerformanceCounter();
    };
    // Round i gathers frame i and sends frame i - 1.
    for (int i = 0; i <= frames; ++i) {
        if (i < frames) gatherer.Start(world, options.width, options.height, std::nullopt, *next);
        if (i > 0) {
            glFinish();
            if (i > 1) frameDone();
            renderer.Draw(*frame, target.framebuffer());
        }
        gatherer.Wait();
        if (i > 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
            DrawOverlay(world, *window, *frame, nullptr, "");
            glFlush();
        }
        if (i < frames) {
            collectTotal += gatherer.lastSeconds();
            std::swap(frame, next);
        }
    }
    glFinish();
    frameDone();
    double mainThreadTotal = ThreadSeconds() - threadStart;
    Picture picture;
    if (!ReadPixels(options.width, options.height, picture)) {
        std::cerr << "skirmish: cannot read the picture back\n";
        return kExitFailed;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!WritePng(options.outputPath, picture, error)) {
        std::cerr << "skirmish: " << error << "\n";
        return kExitFailed;
    }
    if (options.report) {
        std::printf("frames %d at %dx%d, quality \"%s\": %.2f ms a frame (main thread %.2f ms of processor time, "
                    "gather %.2f ms), worst %.2f ms; %d renderers in %zu batches, %d draw calls, %zu triangles\n",
                    frames, options.width, options.height, QualitySettings::current().name.c_str(),
                    1000 * frameTotal / frames, 1000 * mainThreadTotal / frames, 1000 * collectTotal / frames,
                    1000 * worst, frame->rendererCount, frame->batches.size(), renderer.drawCallsLastFrame(),
                    renderer.trianglesDrawnLastFrame());
    }
    return kExitOk;
}

}  // namespace skirmish::viewer

#pragma once
// An SDL window with an OpenGL 3.3 core context and Dear ImGui on it. A
// hidden window serves offscreen pictures (snapshots) just as well.

#include <SDL.h>

#include <memory>
#include <string>

namespace skirmish::viewer {

struct WindowSpec {
    int width = 1280;
    int height = 720;
    std::string title = "Skirmish";
    bool hidden = false;
};

class Window {
public:
    // Starts SDL's video, opens the window and its context and sets up ImGui.
    // Null with `error` set when any step fails; `noDisplay` then tells a
    // missing window system apart from a missing OpenGL 3.3.
    static std::unique_ptr<Window> Open(const WindowSpec& windowSettings, std::string& error, bool* noDisplay = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    // The drawable size in pixels.
    int width() const;
    int height() const;

    // An ImGui frame of the window's size; everything drawn with ImGui
    // until EndInterfaceFrame goes over the scene.
    void BeginInterfaceFrame();
    // Renders ImGui's draw data into the framebuffer bound now.
    void EndInterfaceFrame();
    void Present() { SDL_GL_SwapWindow(window_); }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool imguiReady_ = false;
};

}  // namespace skirmish::viewer

#include "viewer/Window.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdlib>
#include <filesystem>

namespace skirmish::viewer {
namespace {

// A scalable font reads far better than ImGui's small bitmap one when
// interface text is drawn large; the bitmap font stays as the fallback.
constexpr const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};
constexpr float kFontPixels = 32;

void LoadInterfaceFont() {
    ImGuiIO& io = ImGui::GetIO();
    for (const char* candidate : kFontCandidates) {
        std::error_code ignored;
        if (std::filesystem::exists(candidate, ignored) && io.Fonts->AddFontFromFileTTF(candidate, kFontPixels)) {
            io.FontGlobalScale = 15.0f / kFontPixels;  // the inspector's size; interface text scales itself
            return;
        }
    }
    io.Fonts->AddFontDefault();
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowSpec& windowSettings, std::string& error, bool* noDisplay) {
    bool ignored = false;
    bool& displayMissing = noDisplay ? *noDisplay : ignored;
    displayMissing = true;
    // Ask only for the window system the environment names, so SDL neither
    // probes the others nor falls back to its invisible offscreen driver
    // (a watched battle there would never be seen and never be closed).
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = "cannot start SDL video: no window system (driver " + driver + ")";
        return nullptr;
    }
    displayMissing = false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Touch screens send finger events; the mouse should not pretend to be one.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    std::unique_ptr<Window> window(new Window());
    // No high-DPI drawable: mouse points and drawn pixels stay one and the same space.
    Uint32 flags = SDL_WINDOW_OPENGL |
                   (windowSettings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    window->window_ = SDL_CreateWindow(windowSettings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowSettings.width,
                                       windowSettings.height, flags);
    if (!window->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (!window->context_) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(window->window_, window->context_);
    SDL_GL_SetSwapInterval(windowSettings.hidden ? 0 : 1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to wherever the game was started
    ImGui::StyleColorsDark();
    LoadInterfaceFont();
    if (!ImGui_ImplSDL2_InitForOpenGL(window->window_, window->context_) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "cannot set up the interface renderer";
        ImGui::DestroyContext();
        return nullptr;
    }
    window->imguiReady_ = true;
    return window;
}

Window::~Window() {
    if (imguiReady_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::BeginInterfaceFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void Window::EndInterfaceFrame() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace skirmish::viewer

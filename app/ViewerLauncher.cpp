// The viewer's entry points as the command sees them: the window and the
// pictures live in libskirmish-viewer.so, loaded from the command's own folder
// the first time one is needed, so headless commands load no window, sound or
// graphics library at all.

#ifdef SKIRMISH_HAS_VIEWER

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/Command.h"
#include "viewer/Viewer.h"
#include "viewer/module/ViewerModuleEntry.h"

namespace skirmish::viewer {

namespace {

// Only the module built beside this command is loaded: never a path from the
// environment or the command line.
std::filesystem::path ModulePath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path() / kViewerModuleFile;
}

const ViewerModuleEntry* LoadModule() {
    static const ViewerModuleEntry* entry = [] () -> const ViewerModuleEntry* {
        const std::filesystem::path path = ModulePath();
        if (path.empty()) {
            std::cerr << "skirmish: cannot find the command's own folder to load the viewer from\n";
            return nullptr;
        }
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            std::cerr << "skirmish: the viewer could not be loaded: " << (why ? why : path.string()) << "\n";
            return nullptr;
        }
        using EntryFunction = const ViewerModuleEntry* (*)();
        auto find = reinterpret_cast<EntryFunction>(dlsym(module, kViewerModuleEntryName));
        const ViewerModuleEntry* found = find ? find() : nullptr;
        if (!found || found->version != kViewerModuleVersion || !found->watch || !found->snapshot) {
            std::cerr << "skirmish: " << path.string() << " is not the viewer of this build\n";
            return nullptr;
        }
        return found;  // kept loaded until the process ends
    }();
    return entry;
}

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool HasDisplay() { return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY"); }

int Watch(World& world, const WatchOptions& options) {
    const ViewerModuleEntry* entry = LoadModule();
    return entry ? entry->watch(world, options) : app::kExitFailed;
}

int Snapshot(World& world, const SnapshotOptions& options) {
    const ViewerModuleEntry* entry = LoadModule();
    return entry ? entry->snapshot(world, options) : app::kExitFailed;
}

}  // namespace skirmish::viewer

#endif

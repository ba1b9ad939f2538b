#pragma once
// The boundary between the `skirmish` command and the viewer, which is built
// as a separately loaded module (libskirmish-viewer.so next to the command) so
// that headless commands never load a window, sound or graphics library.
//
// The module exports one C function returning the table below; the command
// checks `version` before calling anything, so a module left over from
// another build is refused instead of called.

#include "viewer/Viewer.h"

namespace skirmish::viewer {

inline constexpr int kViewerModuleVersion = 1;
inline constexpr const char* kViewerModuleFile = "libskirmish-viewer.so";
inline constexpr const char* kViewerModuleEntryName = "skirmish_viewer_module_entry";

struct ViewerModuleEntry {
    int version = kViewerModuleVersion;
    int (*watch)(World& world, const WatchOptions& options) = nullptr;
    int (*snapshot)(World& world, const SnapshotOptions& options) = nullptr;
};

}  // namespace skirmish::viewer

extern "C" const skirmish::viewer::ViewerModuleEntry* skirmish_viewer_module_entry();

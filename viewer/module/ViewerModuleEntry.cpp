/*
 * Fills the module's table with the version it was built with, Watch and Snapshot.
 */
#include "viewer/module/ViewerModuleEntry.h"

extern "C" const skirmish::viewer::ViewerModuleEntry* skirmish_viewer_module_entry() {
    // Static, so the returned pointer outlives the call.
    static const skirmish::viewer::ViewerModuleEntry entry{skirmish::viewer::kViewerModuleVersion,
                                                           &skirmish::viewer::Watch, &skirmish::viewer::Snapshot};
    return &entry;
}

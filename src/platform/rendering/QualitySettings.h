#pragma once
// The platform's quality levels, selected by index (0 = lowest). The choice
// is process-wide (it outlives scenes); the viewer reads the current level's
// values when it draws.

#include <string>
#include <vector>

#include "platform/Reflection.h"

namespace skirmish {

struct QualityLevel {
    std::string name;
    bool shadows = true;
    int shadowResolution = 1024;  // pixels per side of the shadow map
    float shadowDistance = 50;    // world units from the camera that cast shadows
    int antiAliasing = 0;         // multisample count: 0, 2, 4 or 8

    SKIRMISH_RECORD(QualityLevel)
};

namespace QualitySettings {
// "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
const std::vector<QualityLevel>& levels();
std::vector<std::string> names();
int GetQualityLevel();
// Selects level `index`; an index outside the list changes nothing (a warning is logged).
void SetQualityLevel(int index);
const QualityLevel& current();
}  // namespace QualitySettings

}  // namespace skirmish

/*
 * Edits and reads the line's points with checked indexes, and converts them to world space on
 * request.
 */
#include "platform/rendering/LineRenderer.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace skirmish {

SKIRMISH_FIELDS(LineRenderer, positions, width, color, material, useWorldSpace)
SKIRMISH_REGISTER_COMPONENT(LineRenderer);

// A negative count empties the list; shrinking drops points from the end.
void LineRenderer::SetPositionCount(int count) { positions.resize(count > 0 ? static_cast<size_t>(count) : 0); }

void LineRenderer::SetPosition(int index, Vector3 point) {
    if (index < 0 || index >= positionCount()) {
        Log::Warning("LineRenderer on '{}' has no point {} (it has {})", gameObject().name, index, positionCount());
        return;
    }
    positions[static_cast<size_t>(index)] = point;
}

Vector3 LineRenderer::GetPosition(int index) const {
    // Unlike SetPosition, a bad index is answered silently with the zero vector.
    if (index < 0 || index >= positionCount()) return Vector3::zero();
    return positions[static_cast<size_t>(index)];
}

// With local points, a bad index therefore yields the object's own position.
Vector3 LineRenderer::WorldPosition(int index) const {
    Vector3 point = GetPosition(index);
    return useWorldSpace ? point : transform().TransformPoint(point);
}

}  // namespace skirmish

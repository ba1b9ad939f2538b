#pragma once
// A 4x4 matrix in OpenGL's conventions (column-major storage, eye space
// looking down -z, clip z in -1..1), for the viewer's drawing. The engine
// looks along +z, so a view matrix flips z.

#include <array>

#include "platform/Math.h"

namespace skirmish::viewer {

struct Matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }
    const float* data() const { return m.data(); }

    static Matrix4 Identity() { return {}; }
    // Translation × rotation × scale: the model matrix of a pose.
    static Matrix4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // The view matrix of an eye at `position` turned by `rotation` (looking along its +z).
    static Matrix4 View(Vector3 position, Quaternion rotation);
    static Matrix4 Perspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane);
    static Matrix4 Orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    Matrix4 operator*(const Matrix4& other) const;
    // The point after projection, divided by w (w returned in `wOut` when asked).
    Vector3 TransformPoint(Vector3 point, float* wOut = nullptr) const;
};

}  // namespace skirmish::viewer

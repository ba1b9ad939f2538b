/*
 * Builds the model, view and projection matrices and applies them to points. Vectors are columns,
 * so a product applies its right-hand factor first: projection * view * model takes a model's
 * point to clip space. TransformPoint then does the divide by w that turns clip space into the
 * -1..1 range.
 */
#include "viewer/Matrix4.h"

#include <cmath>

namespace skirmish::viewer {

Matrix4 Matrix4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    // The rotated axes straight from the quaternion's products: a big battle
    // makes tens of thousands of these a frame.
    const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z;
    const float wx = w * x, wy = w * y, wz = w * z;
    Matrix4 result;
    // Each line of four is a column: a rotated axis times its scale, then the position. The
    // formulas hold only for a unit quaternion. A quarter turn about y (y = w = 0.7071) sends the
    // x axis to (0, 0, -1).
    result.m = {(1 - 2 * (yy + zz)) * scale.x, 2 * (xy + wz) * scale.x, 2 * (xz - wy) * scale.x, 0,
                2 * (xy - wz) * scale.y, (1 - 2 * (xx + zz)) * scale.y, 2 * (yz + wx) * scale.y, 0,
                2 * (xz + wy) * scale.z, 2 * (yz - wx) * scale.z, (1 - 2 * (xx + yy)) * scale.z, 0,
                position.x, position.y, position.z, 1};
    return result;
}

Matrix4 Matrix4::View(Vector3 position, Quaternion rotation) {
    // Rows are the eye's axes; the forward row is negated because eye space looks down -z.
    Vector3 right = rotation * Vector3::right();
    Vector3 up = rotation * Vector3::up();
    Vector3 back = -(rotation * Vector3::forward());
    Matrix4 result;
    // The inverse of the eye's pose: the rotation transposed, and the position projected on each
    // axis and negated. From an unturned eye at z = -10, the origin lands at z = -10, ten units
    // ahead.
    result.m = {right.x, up.x, back.x, 0, right.y, up.y, back.y, 0, right.z, up.z, back.z, 0,
                -Vector3::Dot(right, position), -Vector3::Dot(up, position), -Vector3::Dot(back, position), 1};
    return result;
}

Matrix4 Matrix4::Perspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane) {
    float f = 1.0f / std::tan(verticalFovDegrees * Mathf::Deg2Rad * 0.5f);
    Matrix4 result;
    // The -1 copies -z into w, so the divide shrinks distant things. With near 1 and far 3 the
    // terms are -2 and -3, taking z = -1 to -1 and z = -3 to 1.
    result.m = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (farPlane + nearPlane) / (nearPlane - farPlane), -1,
                0, 0, 2 * farPlane * nearPlane / (nearPlane - farPlane), 0};
    return result;
}

Matrix4 Matrix4::Orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    Matrix4 result;
    result.m = {2 / (right - left), 0, 0, 0, 0, 2 / (top - bottom), 0, 0, 0, 0, -2 / (farPlane - nearPlane), 0,
                -(right + left) / (right - left), -(top + bottom) / (top - bottom),
                -(farPlane + nearPlane) / (farPlane - nearPlane), 1};
    return result;
}

Matrix4 Matrix4::operator*(const Matrix4& other) const {
    Matrix4 result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(row, k) * other.at(k, column);
            result.at(row, column) = sum;
        }
    return result;
}

Vector3 Matrix4::TransformPoint(Vector3 p, float* wOut) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    if (wOut) *wOut = w;
    // A w of almost zero would blow up the divide, so the point comes back undivided. A negative w
    // is still divided; wOut lets the caller tell.
    return std::fabs(w) > 1e-12f ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
}

}  // namespace skirmish::viewer

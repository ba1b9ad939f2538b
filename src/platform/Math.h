#pragma once
// Vectors, rotations and colours in the engine's conventions: y is up, z is
// forward, x is right; angles in files and Euler accessors are degrees.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skirmish {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
// Multiply degrees by this before calling a standard trigonometric function, which expects
// radians: 90 * Deg2Rad is about 1.5708. Rad2Deg turns the result of an inverse function back.
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;

inline float Clamp(float value, float min, float max) { return std::clamp(value, min, max); }
inline float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// std::fmod's result, bit for bit (a remainder of floats is always exact), a
// few times cheaper than the library's loop: clips of thousands of animators
// are wrapped at every step, and every unit's turn wraps its angles (inline
// for those). In double the quotient of two floats, rounded, never reaches
// past the next whole number (their lowest bits keep it farther from it than
// the rounding), and below 2^28 the whole quotient times the divisor, and
// what is left of the dividend, are exact.
inline float Remainder(float x, float y) {
    // Mostly an angle or a time already within one turn: fmod leaves it as it is.
    if (std::fabs(x) < std::fabs(y)) return x;
    const double dividend = std::fabs(static_cast<double>(x)), divisor = std::fabs(static_cast<double>(y));
    if (!(divisor > 0) || !std::isfinite(dividend) || !std::isfinite(divisor) || !(dividend < divisor * 268435456.0))
        return std::fmod(x, y);
    const double remainder = dividend - std::trunc(dividend / divisor) * divisor;
    return static_cast<float>(std::copysign(remainder, static_cast<double>(x)));
}

// Wraps an angle in degrees into [0, 360).
inline float Repeat360(float degrees) {
    float wrapped = Remainder(degrees, 360.0f);
    if (wrapped < 0) wrapped += 360.0f;
    // fmod of a tiny negative value can round up to exactly 360.
    if (wrapped >= 360.0f) wrapped = 0.0f;
    return wrapped;
}

// Shortest signed difference from one angle to another, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float delta = Repeat360(target - current);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

// Critically damped spring towards target (the classic game-gems smoothing);
// velocity is carried between calls by the caller.
float SmoothDamp(float current, float target, float& velocity, float smoothTimeSeconds, float maxSpeed,
                 float deltaTimeSeconds);
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor is not tested; dividing by zero yields infinities or NaN under IEEE floats, so
    // callers check for it first.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing lengths. Compare it with a squared limit: (3, 4)
    // gives 25, to be tested against 5 * 5 and not 5.
    float sqrMagnitude() const { return x * x + y * y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    // Index 0 is x, 1 is y, and any other value reads or writes z; there is no range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    // Unit vector in the same direction; the zero vector for very short vectors.
    Vector3 normalized() const {
        float m = magnitude();
        // The cutoff avoids dividing by a length near zero, which would blow up rounding noise or
        // produce NaN. Callers therefore cannot assume a result of length 1: (0, 3, 4) becomes (0,
        // 0.6, 0.8), but a zero input stays zero.
        return m > 1e-5f ? *this / m : Vector3{};
    }

    // For unit vectors this is the cosine of the angle between them: 1 when aligned, 0 when
    // perpendicular, -1 when opposite. For other lengths it is scaled by both magnitudes.
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs, and the order decides the sign: Cross(up, forward) is right,
    // Cross(forward, up) is left. Parallel inputs give the zero vector.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component, so (1, 2, 3) and (4, 5, 6) give (4, 10, 18).
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTimeSeconds,
                              float maxSpeed, float deltaTimeSeconds);
    // Angle between two directions in degrees.
    static float Angle(Vector3 from, Vector3 to);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // Works on each axis separately, so the result may equal neither input: (1, 5, 2) and (3, 4,
    // 2) give (1, 4, 2). Together with Max this yields the two corners of a box around both
    // points.
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// A rotation with x, y, z as the vector part and w as the scalar part; the default value is the
// identity. It represents a pure rotation only at length 1, which the four-float constructor does
// not enforce.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {}; }

    // Rotation by Euler angles in degrees: z first, then x, then y.
    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // Spherical interpolation along the shorter arc; t clamped to [0, 1].
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear interpolation along the shorter arc; t clamped to [0, 1].
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    // This is the conjugate, which equals the inverse only at length 1. For a quaternion of length
    // 2, the product with this result has w = 4 instead of 1, so normalise first.
    static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    // For unit quaternions, 1 and -1 both mean the same rotation, because q and -q turn a vector
    // identically. Take the absolute value when only closeness matters.
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b);

    Quaternion normalized() const;
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;

    // Hamilton product, so order matters: by the usual rule for rotating a vector, a * b turns by
    // b first and then by a. Lengths multiply, so unit inputs stay at length 1 apart from
    // rounding; long chains of products drift and need normalized().
    Quaternion operator*(Quaternion o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vector3 operator*(Vector3 v) const;
    // Compares components, so q and -q count as different although they describe the same
    // rotation.
    constexpr bool operator==(const Quaternion&) const = default;
};

// In the header, as every unit's turn, step and pose read goes through them
// many times a frame. Inlined, the compiler may only drop what leaves every
// result bit as it is (a product with one, say): the build has no fast-math,
// and its target no fused multiply-add to contract the products into.
inline Quaternion Quaternion::normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < Mathf::Epsilon) return identity();
    return {x / m, y / m, z / m, w / m};
}

inline Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = v + 2w (q x v) + 2 q x (q x v)
    Vector3 q{x, y, z};
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Transparent black, not transparent white: halfway from here to white is (0.5, 0.5, 0.5,
    // 0.5), so the fade passes through grey.
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // Alpha is blended like the other channels and does not weight them.
    static Color Lerp(Color a, Color b, float t) {
        t = Mathf::Clamp01(t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    constexpr bool operator==(const Color&) const = default;
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    // The distance is in world units only while direction has length 1; at length 2 the point
    // would lie twice as far away. Negative distances give points behind the origin.
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// An axis-aligned box stored as centre and half size: centre (0, 1, 0) with extents (1, 1, 1)
// reaches from (-1, 0, -1) to (1, 2, 1).
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    // Points on the faces count as inside. A negative extent puts lo above hi on that axis, so
    // nothing is contained.
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    // All four edges are inclusive, so a point on the border shared by two adjoining rectangles
    // lies in both. With a negative width or height no point matches.
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace skirmish

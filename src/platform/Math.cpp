/*
 * Computes damped smoothing, limited steps, angles, projections, and the building, splitting and
 * blending of rotations. No state is kept between calls: the smoothing velocity lives with the
 * caller, who must pass the same variable back each step. Euler multiplies AngleAxis turns in an
 * order that eulerAngles must undo, while Slerp and RotateTowards only limit t before handing over
 * to SlerpUnclamped.
 */
#include "platform/Math.h"

namespace skirmish {

namespace Mathf {

float SmoothDamp(float current, float target, float& velocity, float smoothTimeSeconds, float maxSpeed,
                 float deltaTimeSeconds) {
    smoothTimeSeconds = std::max(0.0001f, smoothTimeSeconds);
    float omega = 2.0f / smoothTimeSeconds;
    float x = omega * deltaTimeSeconds;
    // The cubic in x approximates e^x, so exp is close to e^-x without a library call; a zero time
    // step gives exactly 1.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    // Limits speed by pulling the goal nearer: with current 0, target 100, maxSpeed 10 and
    // smoothing time 0.5, change goes from -100 to -5 and the working target becomes 5.
    float maxChange = maxSpeed * smoothTimeSeconds;
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTimeSeconds;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = deltaTimeSeconds > 0 ? (output - originalTarget) / deltaTimeSeconds : 0.0f;
    }
    return output;
}

}  // namespace Mathf

// Squaring loses the sign of maxDistanceDelta, hence its separate check: a negative value moves
// away from the target. Zero distance must return before the division by distance.
Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 delta = target - current;
    float distanceSq = delta.sqrMagnitude();
    if (distanceSq == 0.0f || (maxDistanceDelta >= 0 && distanceSq <= maxDistanceDelta * maxDistanceDelta))
        return target;
    float distance = std::sqrt(distanceSq);
    return current + delta / distance * maxDistanceDelta;
}

// The same spring as the scalar version, but the limit applies to the length of the offset, not to
// each axis, so its direction is kept.
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTimeSeconds,
                            float maxSpeed, float deltaTimeSeconds) {
    smoothTimeSeconds = std::max(0.0001f, smoothTimeSeconds);
    float omega = 2.0f / smoothTimeSeconds;
    float x = omega * deltaTimeSeconds;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTarget = target;
    change = ClampMagnitude(change, maxSpeed * smoothTimeSeconds);
    target = current - change;
    Vector3 temp = (velocity + change * omega) * deltaTimeSeconds;
    velocity = (velocity - temp * omega) * exp;
    Vector3 output = target + (change + temp) * exp;
    // Never overshoot the target.
    if (Dot(originalTarget - current, output - originalTarget) > 0) {
        output = originalTarget;
        velocity = deltaTimeSeconds > 0 ? (output - originalTarget) / deltaTimeSeconds : Vector3{};
    }
    return output;
}

// Rounding can push the quotient slightly past 1, where acos gives NaN, so it is clamped. A zero
// vector on either side yields 0.
float Vector3::Angle(Vector3 from, Vector3 to) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Mathf::Rad2Deg;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    float lengthSq = v.sqrMagnitude();
    if (lengthSq > maxLength * maxLength) return v / std::sqrt(lengthSq) * maxLength;
    return v;
}

// Dividing by the squared length lets the normal be of other than unit length: v (3, 4, 0) with
// normal (0, 2, 0) gives 8 / 4 = 2 and the result (3, 0, 0).
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    float normalSq = planeNormal.sqrMagnitude();
    if (normalSq < Mathf::Epsilon) return v;
    return v - planeNormal * (Dot(v, planeNormal) / normalSq);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    float half = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    return AngleAxis(yDegrees, Vector3::up()) * AngleAxis(xDegrees, Vector3::right()) *
           AngleAxis(zDegrees, Vector3::forward());
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler(): rotation = Ry * Rx * Rz.
    Quaternion q = normalized();
    // The sine of the x angle. From about 89.7 degrees up or down, the arguments of the usual yaw
    // and roll atan2 calls shrink towards zero, so the two can't be told apart.
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    float xRad;
    float yRad;
    float zRad;
    if (std::fabs(sinX) >= 0.99999f) {
        // Looking straight up or down: fold the roll into the yaw.
        xRad = std::copysign(Mathf::PI / 2.0f, sinX);
        yRad = std::atan2(2.0f * (q.w * q.y - q.x * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        zRad = 0.0f;
    } else {
        xRad = std::asin(sinX);
        yRad = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        zRad = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    return {Mathf::Repeat360(xRad * Mathf::Rad2Deg), Mathf::Repeat360(yRad * Mathf::Rad2Deg),
            Mathf::Repeat360(zRad * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() < Mathf::Epsilon) return identity();
    Vector3 r = Vector3::Cross(up, f);
    if (r.sqrMagnitude() < 1e-10f) {
        // Forward parallel to up: any right axis perpendicular to forward will do.
        r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::right() : Vector3::forward(), f);
        r = Vector3::Cross(f, r);
    }
    r = r.normalized();
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f to quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    // Each branch divides by four times one quaternion component, picked to keep s away from zero.
    // A half turn about y has trace -1 and m11 = 1, so the third branch gets s = 4 and y = 1.
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// The cross product carries the sine and 1 + d the cosine plus one, which normalise to the
// half-angle form: right to up gives (0, 0, 1, 1), a quarter turn about z. For opposite directions
// both vanish, so a perpendicular axis is picked instead.
Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    float d = Vector3::Dot(a, b);
    if (d > 0.999999f) return identity();
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

// q and -q are the same rotation, so b is negated when the dot product is negative, to take the
// shorter arc. Near 1 the sine approaches zero, so linear weights replace it; this also keeps
// values rounded above 1 out of acos.
Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float cosine = Dot(a, b);
    if (cosine < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    float wa, wb;
    if (cosine > 0.9995f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        float angle = std::acos(cosine);
        float s = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

// With 90 degrees between them and a limit of 30, t is 1/3. Rotations within about 0.16 degrees
// read as angle 0 and snap to the target, which also avoids dividing by zero.
Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

}  // namespace skirmish

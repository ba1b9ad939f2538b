// Rotations and smoothing: the conventions every moving part relies on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/Transform.h"
#include "platform/World.h"

using namespace skirmish;

namespace {
// The tolerance bounds each axis separately, not the distance between the vectors. All three
// checks run even when one fails, so a failure shows which axes are off.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
}  // namespace

TEST(Math, EulerYawTurnsForwardTowardsRight) {
    // Positive yaw turns from forward towards right and on to back, while it takes a negative
    // pitch to look up. The rotation stands on the left of the vector it turns.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(0, 180, 0) * Vector3::forward(), Vector3::back());
    ExpectNear(Quaternion::Euler(-90, 0, 0) * Vector3::forward(), Vector3::up());
}

// Different angle triples can describe the same rotation, so the angles read back are held only to
// the range from 0 up to but not including 360. For {-30, -90, 0} the negative inputs cannot come
// back as given; {330, 270, 0} is the same rotation within the range.
TEST(Math, EulerAnglesRoundTripWithinZeroTo360) {
    const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 180, 5}, {0, 270, 0}, {45, 359, 90}, {-30, -90, 0}};
    for (Vector3 input : cases) {
        Vector3 back = Quaternion::Euler(input).eulerAngles();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(back[axis], 0.0f);
            EXPECT_LT(back[axis], 360.0f);
        }
        // Compares the rotations themselves, in degrees between them, because the triples may
        // differ.
        EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), Quaternion::Euler(input)), 1e-2f)
            << input.x << "," << input.y << "," << input.z;
    }
}

// The directions need not have unit length, hence the comparison with the normalized one. {0, 1,
// 0} points straight up, where the direction alone leaves the roll around it open, so only the
// facing is checked.
TEST(Math, LookRotationFacesTheDirection) {
    Vector3 directions[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {-3, 0.5f, 2}};
    for (Vector3 d : directions) ExpectNear(Quaternion::LookRotation(d) * Vector3::forward(), d.normalized());
    // Facing left reads as 270 rather than -90, in line with the range checked above.
    EXPECT_NEAR(Quaternion::LookRotation({-1, 0, 0}).eulerAngles().y, 270, 1e-3);
}

// Yaws of 10 and 350 lie 20 degrees apart across zero, so halfway is 0; a plain average of the
// numbers would give 180.
TEST(Math, SlerpAndLerpTakeTheShortArcAndClamp) {
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 350, 0);
    EXPECT_NEAR(Quaternion::Slerp(a, b, 0.5f).eulerAngles().y, 0, 1e-3);
    EXPECT_NEAR(Quaternion::Lerp(a, b, 0.5f).eulerAngles().y, 0, 1e-3);
    // A factor of 2 is held at 1 and ends on b. Carried on past b, the turn would reach a yaw of
    // 330.
    EXPECT_LT(Quaternion::Angle(Quaternion::Slerp(a, b, 2.0f), b), 1e-2f);
}

// A step longer than the distance left ends on the target: 5 over a distance of 1 gives 1. The
// step is given as a positive length also when moving down, as from 3 towards 1.
TEST(Math, MoveTowardsStopsOnTheTarget) {
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 0.4f), (Vector3{0.4f, 0, 0}));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 5.0f), (Vector3{1, 0, 0}));
    EXPECT_EQ(Mathf::MoveTowards(3.0f, 1.0f, 0.5f), 2.5f);
}

// SmoothDamp keeps its state in the velocity passed by reference, so the same variable must go
// into every call. 300 frames of 1/60 s are 5 s, many times the 0.3 s smoothing time.
TEST(Math, SmoothDampConvergesWithoutOvershoot) {
    Vector3 position{}, velocity{};
    float previousDistance = 10;
    for (int frame = 0; frame < 300; ++frame) {
        position = Vector3::SmoothDamp(position, {10, 0, 0}, velocity, 0.3f, 1000.0f, 1.0f / 60);
        EXPECT_LE(position.x, 10.0f);
        // The distance may never grow from frame to frame; the small allowance covers rounding
        // once the position has nearly settled.
        EXPECT_LE(10 - position.x, previousDistance + 1e-6f);
        previousDistance = 10 - position.x;
    }
    EXPECT_NEAR(position.x, 10, 1e-3);
}

TEST(Math, WorldPoseOfChildrenFollowsParents) {
    World world;
    Transform& parent = world.CreateGameObject("p").transform();
    Transform& child = world.CreateGameObject("c", &parent).transform();
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Quaternion::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});
    // Scale applies first, then rotation, then position: (0, 0, 1) doubles to (0, 0, 2), the yaw
    // turns it to (2, 0, 0), and the parent's position makes it (12, 0, 0).
    ExpectNear(child.position(), {12, 0, 0});
    ExpectNear(child.forward(), Vector3::right());
    // Setting a world position runs the same chain backwards: the offset from the parent is (0, 4,
    // 0), which the yaw leaves alone and the scale halves to (0, 2, 0).
    child.SetPosition({10, 4, 0});
    ExpectNear(child.localPosition(), {0, 2, 0});
    // Passing true keeps the world pose, so the scale of 2 that came from the parent moves into
    // the child's own local scale.
    child.SetParent(nullptr, true);
    ExpectNear(child.position(), {10, 4, 0});
    ExpectNear(child.localScale(), {2, 2, 2});
}

TEST(Math, RandomRangesAndSeeds) {
    Random::InitState(7);
    int first = Random::Range(0, 1000);
    Random::InitState(7);
    EXPECT_EQ(Random::Range(0, 1000), first);
    for (int i = 0; i < 2000; ++i) {
        // Integer ranges leave out the upper bound, giving 3, 4 or 5 here, while the float range
        // below may return its upper bound.
        int v = Random::Range(3, 6);
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 6) << "the upper bound is excluded";
        float f = Random::Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
        EXPECT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.0f);
    }
    // An empty integer range returns its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

// Bit for bit what std::fmod gives, over dividends and divisors of every scale
// and sign, exact multiples, quotients next to whole numbers, zeros and the
// cases left to the library (huge quotients, zero, infinite and NaN operands).
TEST(Math, RemainderIsFmodBitForBit) {
    // Comparing the words tells -0 from 0, which == on floats would treat as equal.
    auto bits = [](float value) {
        uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    std::vector<std::pair<float, float>> cases = {
        {0.0f, 1.0f}, {-0.0f, 1.0f}, {3.0f, 1.5f}, {-3.0f, 1.5f}, {7.5f, -2.5f}, {1e-40f, 3.0f}, {5.0f, 1e-40f},
        {1e30f, 3.0f}, {2.9999998f, 1.0f}, {3.0000002f, 1.0f}, {0.1f, 0.1f}, {1.0f, 0.0f},
        {std::numeric_limits<float>::infinity(), 2.0f}, {2.0f, std::numeric_limits<float>::infinity()},
        {std::numeric_limits<float>::quiet_NaN(), 2.0f}, {359.99997f, 360.0f}, {-1e-7f, 360.0f}, {-0.0f, -360.0f},
        {-179.9f, 360.0f}, {1.0f, -std::numeric_limits<float>::infinity()}, {2.0f, std::numeric_limits<float>::quiet_NaN()}};
    // The fixed seed makes a failing case come up again on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-30, 30), sign(0, 1);
    // Magnitudes run from 2^-30 to just under 2^31, with either sign.
    auto any = [&] { return std::ldexp(mantissa(random), exponent(random)) * (sign(random) ? -1.0f : 1.0f); };
    for (int i = 0; i < 200000; ++i) {
        const float y = any();
        // Near-whole quotients are where a rounded quotient goes wrong.
        const float near = y * static_cast<float>(std::uniform_int_distribution<int>(1, 1 << 20)(random));
        cases.push_back({any(), y});
        // The float just below a multiple of y has a remainder close to y itself, while the
        // multiple may leave nearly none; a quotient rounded up would confuse the two.
        cases.push_back({std::nextafter(near, 0.0f), y});
        cases.push_back({near, y});
    }
    int differing = 0;
    for (const auto& [x, y] : cases) {
        const float expected = std::fmod(x, y), actual = Mathf::Remainder(x, y);
        // Any NaN matches any other, since the bits of a NaN are not part of the result being
        // compared.
        const bool same = std::isnan(expected) ? std::isnan(actual) : bits(expected) == bits(actual);
        // Only the first five differences are printed, but counting goes on, so the check after
        // the loop reports the full number.
        if (!same && ++differing <= 5) ADD_FAILURE() << "fmod(" << x << ", " << y << ") = " << expected << ", got " << actual;
    }
    EXPECT_EQ(differing, 0);
}

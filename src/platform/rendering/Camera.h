#pragma once
// A camera: where the world is seen from and how it is projected. Engine
// conventions apply: the camera looks along its transform's forward (+z),
// screen points are pixels with the origin at the bottom-left and y up, and
// the z of a screen point is the depth in world units in front of the camera.
//
// The main camera is the first enabled camera on an active object tagged
// "MainCamera"; the camera the viewer draws through is the enabled camera
// with the highest depth.

#include <array>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace skirmish {

class World;

class Camera : public Behaviour {
public:
    bool orthographic = false;
    float fieldOfView = 60;       // vertical, degrees (perspective)
    float orthographicSize = 5;   // half the visible height, world units (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;              // drawing order; the highest enabled camera is the one shown
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

    // Screen size in pixels, from the world's Screen.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // A ray from the near plane through the pixel (x, y); z is ignored.
    Ray ScreenPointToRay(Vector3 screenPoint) const;
    // Pixel position of a world point; z = depth in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
    // The world point at pixel (x, y) and depth z in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;

    // Column-major 4x4 matrices in OpenGL conventions (eye space looks down -z,
    // clip space z in -1..1), for the viewer.
    std::array<float, 16> ViewMatrix() const;
    std::array<float, 16> ProjectionMatrix() const;

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main(World& world);
    static Camera* main();  // in World::Current()
    // Every enabled camera on an active object, in creation order.
    static std::vector<Camera*> allCameras(World& world);
    static std::vector<Camera*> allCameras();
    // The enabled camera with the highest depth (the first of equals), or null.
    static Camera* Rendering(World& world);

    // Cameras join their world's roster when they first wake and leave it when
    // removed, so finding the main camera never walks every object.
    void Awake() override;
    void OnDestroy() override;

    SKIRMISH_COMPONENT(Camera, Behaviour)

private:
    // Tangent of half the vertical field of view (perspective) or the half
    // height (orthographic): the visible half extent at unit depth.
    float HalfHeightAtUnitDepth() const;
};

}  // namespace skirmish

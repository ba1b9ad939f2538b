#pragma once
// GLSL sources of the scene pass. Instanced meshes read their model matrix
// from attributes 2..5; normals go through the inverse-transpose of the
// model matrix computed from its column lengths (exact for
// translate-rotate-scale poses, cheap per vertex). Under a software
// rasteriser vertices are shaded on one thread and fragments on all, so
// work that can go either way (the shadow-map position) is done per fragment.

namespace skirmish::viewer::shaders {

// With `FLAT_LIGHT` 1 (defined before this text, like the fragment's
// features) the light is reckoned per vertex: exact for a flat surface such
// as the ground, whose normal is the same everywhere, and it spares every
// pixel of the screen's largest surface the work.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
uniform mat4 uViewProjection;
#if FLAT_LIGHT
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
out vec3 vAmbient;
out vec3 vDirect;
#else
out vec3 vNormal;
#endif
out vec3 vWorldPosition;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vec3 scaleSq = vec3(dot(aModel[0].xyz, aModel[0].xyz), dot(aModel[1].xyz, aModel[1].xyz),
                        dot(aModel[2].xyz, aModel[2].xyz));
    vec3 normal = mat3(aModel) * (aNormal / max(scaleSq, vec3(1e-8)));
#if FLAT_LIGHT
    vec3 n = normalize(normal);
    vAmbient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vDirect = uLightColor * max(dot(n, -uLightDirection), 0.0);
#else
    vNormal = normal;
#endif
    vWorldPosition = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

// The lit surface. Features are compiled in or out (`SHADOWS`, `VARIATION`,
// `SPECULAR`, `UNLIT`, each 0 or 1, defined before this text): a software
// rasteriser runs both sides of a branch for every pixel, so a feature a
// batch does not use must not be in its program at all.
inline constexpr const char* kLitFragment = R"(
#if FLAT_LIGHT
in vec3 vAmbient;
in vec3 vDirect;
#else
in vec3 vNormal;
#endif
in vec3 vWorldPosition;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uSmoothness;
uniform float uMetallic;
uniform vec3 uVariationColor;
uniform float uVariationAmount;
uniform float uVariationScale;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uEyePosition;
uniform mat4 uLightViewProjection;
uniform sampler2DShadow uShadowMap;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;

float LitFraction() {
#if SHADOWS
    // The light's projection is orthographic: no division by w.
    vec3 p = (uLightViewProjection * vec4(vWorldPosition, 1.0)).xyz * 0.5 + 0.5;
    // Outside the map is lit; one filtered comparison blends the four nearest texels' tests.
    float inside = step(0.0, p.x) * step(p.x, 1.0) * step(0.0, p.y) * step(p.y, 1.0) * step(p.z, 1.0);
    return mix(1.0, texture(uShadowMap, vec3(p.xy, p.z - 0.0015)), inside);
#else
    return 1.0;
#endif
}

#if VARIATION
// A hash without sine (cheaper under a software rasteriser, same on every driver).
float Hash(vec2 cell) {
    vec3 p = fract(vec3(cell.xyx) * 0.1031);
    p += dot(p, p.yzx + 33.33);
    return fract((p.x + p.y) * p.z);
}

float ValueNoise(vec2 at) {
    vec2 cell = floor(at);
    vec2 f = fract(at);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(cell), Hash(cell + vec2(1.0, 0.0)), u.x),
               mix(Hash(cell + vec2(0.0, 1.0)), Hash(cell + vec2(1.0, 1.0)), u.x), u.y);
}
#endif

// Patches of the variation colour, large ones with smaller ones inside.
vec3 SurfaceColour() {
#if VARIATION
    vec2 at = vWorldPosition.xz / uVariationScale;
    float patches = ValueNoise(at) * 0.65 + ValueNoise(at * 3.7 + 17.0) * 0.35;
    return mix(uColor.rgb, uVariationColor, uVariationAmount * smoothstep(0.25, 0.85, patches));
#else
    return uColor.rgb;
#endif
}

vec3 WithFog(vec3 colour) {
    float t = clamp((distance(uEyePosition, vWorldPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    return mix(colour, uFogColor, t * t * (3.0 - 2.0 * t) * float(uFogOn));
}

void main() {
#if UNLIT
    fragColor = vec4(WithFog(uColor.rgb + uEmission), uColor.a);
#else
    float lit = LitFraction();
    vec3 base = SurfaceColour();
#if FLAT_LIGHT
    vec3 colour = base * (vAmbient + vDirect * lit);
#else
    vec3 n = normalize(vNormal);
    vec3 toLight = -uLightDirection;
    float diffuse = max(dot(n, toLight), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 colour = base * (ambient + uLightColor * diffuse * lit);
#endif
#if SPECULAR
    vec3 halfway = normalize(toLight + normalize(uEyePosition - vWorldPosition));
    float specular = pow(max(dot(n, halfway), 0.0), mix(4.0, 128.0, uSmoothness)) * uSmoothness * 0.5 * step(0.0001, diffuse);
    colour += mix(vec3(1.0), base, uMetallic) * uLightColor * specular * lit;
#endif
    fragColor = vec4(WithFog(colour + uEmission), uColor.a);
#endif
}
)";

// The sky: one triangle over the whole screen at the far plane, drawn after
// the opaque meshes so only the pixels they left uncovered pay for it. Each
// corner carries its view ray; the fragment turns the ray's height into the
// gradient and its angle to the light into the sun.
inline constexpr const char* kSkyVertex = R"(#version 330 core
uniform vec3 uEyeForward;
uniform vec3 uEyeRight;  // scaled by the tangent of half the horizontal field of view
uniform vec3 uEyeUp;     // scaled by the tangent of half the vertical field of view
out vec3 vRay;
void main() {
    vec2 ndc = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vRay = uEyeForward + uEyeRight * ndc.x + uEyeUp * ndc.y;
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uBelowHorizon;
uniform float uSharpness;
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColor;
uniform float uSunCosRadius;
uniform float uSunGlow;
out vec4 fragColor;
void main() {
    vec3 ray = normalize(vRay);
    float height = max(ray.y, 0.0);
    vec3 sky = mix(uHorizon, uZenith, 1.0 - pow(1.0 - height, uSharpness));
    // The haze at the horizon melts into the fog, so the ground has no hard edge.
    sky = mix(uBelowHorizon, sky, smoothstep(-0.02, 0.10, ray.y));
    float toSun = dot(ray, uSunDirection);
    float disc = smoothstep(uSunCosRadius - 0.0004, uSunCosRadius + 0.0004, toSun);
    float glow = uSunGlow * (pow(max(toSun, 0.0), 48.0) * 0.8 + pow(max(toSun, 0.0), 6.0) * 0.2);
    sky += uSunColor * (disc + glow);
    fragColor = vec4(min(sky, vec3(1.0)), 1.0);
}
)";

// Locations 0 and 2 match the lit vertex shader, so the same mesh and instance attributes can feed
// both passes.
inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * aModel * vec4(aPosition, 1.0); }
)";

// Empty because the pipeline writes depth without any fragment output.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Lines and particles: camera-facing quads built on the CPU, one colour per vertex.
inline constexpr const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kFlatFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The finished scene image onto the output, graded when the camera asks for it
// (the same formula as ColorGrading::Apply).
inline constexpr const char* kPostVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Saturation, contrast and tint apply in that order, and the clamp comes last. With saturation 0,
// contrast 2 and a white tint, pure red becomes grey 0.2126, then -0.0748, and is clamped to 0.
inline constexpr const char* kPostFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform int uGrading;
uniform float uSaturation;
uniform float uContrast;
uniform vec3 uTint;
out vec4 fragColor;
void main() {
    vec4 pixel = texture(uScene, vUv);
    if (uGrading == 1) {
        float luma = dot(pixel.rgb, vec3(0.2126, 0.7152, 0.0722));
        vec3 saturated = luma + (pixel.rgb - luma) * uSaturation;
        vec3 contrasted = (saturated - 0.5) * uContrast + 0.5;
        pixel.rgb = clamp(contrasted * uTint, 0.0, 1.0);
    }
    fragColor = vec4(pixel.rgb, 1.0);
}
)";

}  // namespace skirmish::viewer::shaders

#include "viewer/FrameScene.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/hud/HUDMarker.h"
#include "platform/hud/MarkerManager.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/ColorGrading.h"
#include "platform/rendering/Environment.h"
#include "platform/rendering/Light.h"
#include "platform/rendering/LineRenderer.h"
#include "platform/rendering/ParticleEffect.h"
#include "platform/rendering/QualitySettings.h"

namespace skirmish::viewer {
namespace {

// Looking down at the origin from behind team A's side, like a spectator.
constexpr Vector3 kDefaultEyePosition{0, 22, -32};

ViewSetup SetUpView(const Camera* camera, int width, int height, const std::optional<ViewPose>& override) {
    ViewSetup view;
    float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    if (camera) view.background = camera->backgroundColor;
    if (camera && !override) {
        view.fromSceneCamera = true;
        view.eyePosition = camera->transform().position();
        view.eyeRotation = camera->transform().rotation();
        view.farPlane = camera->farClipPlane;
        if (camera->orthographic) {
            float halfHeight = camera->orthographicSize;
            view.projection = Matrix4::Orthographic(-halfHeight * aspect, halfHeight * aspect, -halfHeight, halfHeight,
                                                    camera->nearClipPlane, camera->farClipPlane);
        } else {
            view.projection =
                Matrix4::Perspective(camera->fieldOfView, aspect, camera->nearClipPlane, camera->farClipPlane);
        }
        if (auto* grading = camera->GetComponent<ColorGrading>(); grading && grading->enabled()) {
            view.colorGrading = true;
            view.saturation = grading->saturation;
            view.contrast = grading->contrast;
            view.tint = grading->tint;
        }
    } else {
        ViewPose pose = override ? *override
                                 : ViewPose{kDefaultEyePosition,
                                            Quaternion::LookRotation(Vector3::zero() - kDefaultEyePosition), 60};
        view.eyePosition = pose.position;
        view.eyeRotation = pose.rotation;
        view.farPlane = 1000;
        view.projection = Matrix4::Perspective(pose.fieldOfView, aspect, 0.3f, view.farPlane);
    }
    view.view = Matrix4::View(view.eyePosition, view.eyeRotation);
    view.viewProjection = view.projection * view.view;
    return view;
}

// What one walk of the scene tree finds besides the renderers.
struct SceneContents {
    std::vector<const Light*> lights;
    const Environment* environment = nullptr;  // the first enabled one
    std::vector<const LineRenderer*> lines;
    std::vector<const ParticleEffect*> effects;
    std::vector<const HUDMarker*> markers;
    const Camera* camera = nullptr;  // the one drawn through (see RenderingCamera)
};

// What the walk does with a component, found once per component type: a
// chain of dynamic casts for each of the tens of thousands of components of
// a big battle costs more than the rest of the gathering.
enum class DrawnKind : uint8_t { Other, Renderer, Light, Environment, Line, Particles, Marker, Camera };

DrawnKind KindOf(const Component& component) {
    // A unit's parts repeat the same few types: remembering the last one
    // spares most lookups in the table. Per thread: big scenes are gathered
    // by several at once.
    thread_local const TypeInfo* lastType = nullptr;
    thread_local DrawnKind lastKind = DrawnKind::Other;
    const TypeInfo* type = &component.type();
    if (type == lastType) return lastKind;
    thread_local std::unordered_map<const TypeInfo*, DrawnKind> kinds;
    auto [it, added] = kinds.try_emplace(type, DrawnKind::Other);
    if (added) {
        const Component* c = &component;
        if (dynamic_cast<const Renderer*>(c)) it->second = DrawnKind::Renderer;
        else if (dynamic_cast<const Light*>(c)) it->second = DrawnKind::Light;
        else if (dynamic_cast<const Environment*>(c)) it->second = DrawnKind::Environment;
        else if (dynamic_cast<const LineRenderer*>(c)) it->second = DrawnKind::Line;
        else if (dynamic_cast<const ParticleEffect*>(c)) it->second = DrawnKind::Particles;
        else if (dynamic_cast<const HUDMarker*>(c)) it->second = DrawnKind::Marker;
        else if (dynamic_cast<const Camera*>(c)) it->second = DrawnKind::Camera;
    }
    lastType = type;
    lastKind = it->second;
    return it->second;
}

// The camera Camera::Rendering would pick — enabled, highest depth, the
// earliest made of equals — from those the walk met, so finding it costs no
// second walk over the scene.
bool DrawsOver(const Camera& candidate, const Camera* best) {
    if (!best) return true;
    if (candidate.depth != best->depth) return candidate.depth > best->depth;
    return candidate.gameObject().GetInstanceID() < best->gameObject().GetInstanceID();
}

LightSetup SetUpLight(const std::vector<const Light*>& lights, const Environment* environment) {
    LightSetup light = DefaultLight();
    if (environment) {
        light.ambientSky = environment->ambientSkyColor;
        light.ambientGround = environment->ambientGroundColor;
    }
    for (const Light* sceneLight : lights) {
        if (!sceneLight->enabled() || sceneLight->lightType != LightType::Directional) continue;
        light.direction = sceneLight->transform().forward().normalized();
        light.color = sceneLight->color;
        light.intensity = sceneLight->intensity;
        light.shadows = sceneLight->shadows;
        break;
    }
    light.shadows = light.shadows && QualitySettings::current().shadows;
    return light;
}

EnvironmentSetup SetUpEnvironment(const Environment* environment, const ViewSetup& view) {
    EnvironmentSetup setup;
    // An orthographic view (a map, a menu backdrop) has no horizon to draw.
    if (!environment || view.projection.at(3, 3) == 1) return setup;
    setup.sky = true;
    setup.zenith = environment->skyZenithColor;
    setup.horizon = environment->skyHorizonColor;
    setup.gradientSharpness = std::max(environment->skyGradientSharpness, 0.01f);
    setup.sunCosRadius = std::cos(std::clamp(environment->sunSizeDegrees, 0.0f, 30.0f) * Mathf::Deg2Rad);
    setup.sunGlow = std::max(environment->sunGlow, 0.0f);
    setup.fog = environment->fog && environment->fogEndDistance > 0;
    setup.fogColor = environment->fog ? environment->fogColor : environment->skyHorizonColor;
    setup.fogStart = environment->fogStartDistance;
    setup.fogEnd = std::max(environment->fogEndDistance, environment->fogStartDistance + 0.01f);
    return setup;
}

using BatchKey = std::tuple<PrimitiveMesh, const Material*, bool, bool>;
struct BatchKeyHash {
    size_t operator()(const BatchKey& key) const {
        auto [mesh, material, casts, receives] = key;
        return std::hash<const Material*>{}(material) ^
               (static_cast<size_t>(mesh) << 2 | static_cast<size_t>(casts) << 1 | static_cast<size_t>(receives));
    }
};
using BatchIndex = std::unordered_map<BatchKey, size_t, BatchKeyHash>;

// What one walk over some of the scene's roots finds, in the order it found it.
struct GatheredPart {
    std::vector<DrawBatch> batches;
    BatchIndex batchIndex;
    SceneContents contents;
    int rendererCount = 0;

    void Clear() {
        for (DrawBatch& batch : batches) batch.instances.clear();
        contents = {};
        rendererCount = 0;
    }
};

// Walks the tree from `object` down, carrying the parent's world matrix, so
// each object's pose costs one matrix product however deep it sits, and an
// inactive object's whole subtree is passed over at once.
// With `descend` false only the object's own components are gathered (its
// children are walked as work of their own).
void CollectRenderersUnder(const GameObject& object, const Matrix4& parentWorld, GatheredPart& part,
                           bool descend = true) {
    if (!object.activeSelf()) return;
    const Transform& transform = object.transform();
    // Reckoned only for objects that draw or have children: colliders,
    // triggers and empty markers need no pose.
    std::optional<Matrix4> pose;
    auto world = [&]() -> const Matrix4& {
        if (!pose)
            pose = parentWorld * Matrix4::TRS(transform.localPosition(), transform.localRotation(), transform.localScale());
        return *pose;
    };
    for (auto& component : object.components()) {
        const Component* c = component.get();
        switch (KindOf(*c)) {
            case DrawnKind::Other: continue;
            case DrawnKind::Light: part.contents.lights.push_back(static_cast<const Light*>(c)); continue;
            case DrawnKind::Line: part.contents.lines.push_back(static_cast<const LineRenderer*>(c)); continue;
            case DrawnKind::Particles: part.contents.effects.push_back(static_cast<const ParticleEffect*>(c)); continue;
            case DrawnKind::Marker: part.contents.markers.push_back(static_cast<const HUDMarker*>(c)); continue;
            case DrawnKind::Environment: {
                auto* environment = static_cast<const Environment*>(c);
                if (!part.contents.environment && environment->enabled()) part.contents.environment = environment;
                continue;
            }
            case DrawnKind::Camera: {
                auto* camera = static_cast<const Camera*>(c);
                if (camera->enabled() && DrawsOver(*camera, part.contents.camera)) part.contents.camera = camera;
                continue;
            }
            case DrawnKind::Renderer: break;
        }
        auto* renderer = static_cast<const Renderer*>(c);
        if (!renderer->enabled()) continue;
        // The list, not material(): that returns a copy, path and all, per renderer.
        const Material* material = renderer->materials.empty() ? nullptr : renderer->materials.front().get();
        BatchKey key{renderer->mesh, material, renderer->castShadows, renderer->receiveShadows};
        auto [it, added] = part.batchIndex.try_emplace(key, part.batches.size());
        if (added) {
            DrawBatch batch;
            batch.mesh = renderer->mesh;
            batch.material = material;
            batch.castShadows = renderer->castShadows;
            batch.receiveShadows = renderer->receiveShadows;
            part.batches.push_back(std::move(batch));
        }
        part.batches[it->second].instances.push_back(world());
        ++part.rendererCount;
    }
    if (!descend || transform.children().empty()) return;
    const Matrix4& childrensParent = world();
    for (const Transform* child : transform.children()) CollectRenderersUnder(child->gameObject(), childrensParent, part);
}

// Subtrees per piece of work, and the number of subtrees from which the
// walk is shared among threads: a big battle's walk is mostly waiting for
// memory, tens of thousands of objects scattered over the heap, and several
// walks wait at once. A smaller scene is walked on the calling thread alone:
// on a busy machine a helper that waits for a core would cost the frame
// more than the walk it shares.
constexpr size_t kTreesPerPart = 32;
constexpr size_t kSharedWalkFromTrees = 1000;
// The calling thread walks a share too. The window gathers on a thread of
// its own while the frame before is sent, and a walk that outlasts the
// sending holds up the frame.
constexpr unsigned kMostWalkers = 8;
// A root with this many children (a team's units) is walked child by child,
// so its subtree spreads over the parts.
constexpr size_t kSplitFromChildren = 16;

// A subtree to walk: `object` under a parent at `parentWorld`; `descend`
// false for a split root, whose children follow as their own subtrees.
struct Subtree {
    const GameObject* object;
    Matrix4 parentWorld;
    bool descend;
};

// The scene's subtrees in walking order.
std::vector<Subtree> SubtreesOf(const std::vector<GameObject*>& roots) {
    std::vector<Subtree> trees;
    for (const GameObject* root : roots) {
        const Transform& transform = root->transform();
        if (!root->activeSelf() || transform.children().size() < kSplitFromChildren) {
            trees.push_back({root, Matrix4::Identity(), true});
            continue;
        }
        trees.push_back({root, Matrix4::Identity(), false});
        Matrix4 world = Matrix4::TRS(transform.localPosition(), transform.localRotation(), transform.localScale());
        for (const Transform* child : transform.children()) trees.push_back({&child->gameObject(), world, true});
    }
    return trees;
}

// The cores this program may run on (a taskset, a container's share), which
// may be fewer than the machine's: a walker more than there are cores only
// waits for one.
unsigned UsableCores() {
    static const unsigned cores = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) return static_cast<unsigned>(CPU_COUNT(&allowed));
        return std::thread::hardware_concurrency();
    }();
    return cores;
}

// Each part keeps its storage from frame to frame, like the frame's batches.
std::vector<GatheredPart>& PartStorage() {
    static std::vector<GatheredPart> parts;
    return parts;
}

// Walks the subtrees in parts of kTreesPerPart, several parts at once on a
// big scene; each part holds what its subtrees hold in walking order.
std::vector<GatheredPart>& GatherParts(const std::vector<Subtree>& trees) {
    std::vector<GatheredPart>& parts = PartStorage();
    bool shared = trees.size() >= kSharedWalkFromTrees;
    size_t partCount = shared ? (trees.size() + kTreesPerPart - 1) / kTreesPerPart : 1;
    if (parts.size() < partCount) parts.resize(partCount);
    for (size_t i = 0; i < partCount; ++i) parts[i].Clear();
    auto walkPart = [&](size_t index) {
        size_t first = shared ? index * kTreesPerPart : 0;
        size_t last = shared ? std::min(trees.size(), first + kTreesPerPart) : trees.size();
        for (size_t t = first; t < last; ++t)
            CollectRenderersUnder(*trees[t].object, trees[t].parentWorld, parts[index], trees[t].descend);
    };
    if (!shared) {
        walkPart(0);
    } else {
        std::atomic<size_t> next{0};
        auto walker = [&] {
            for (size_t index = next++; index < partCount; index = next++) walkPart(index);
        };
        unsigned walkers = std::clamp(UsableCores(), 1u, kMostWalkers);
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < walkers; ++i) helpers.emplace_back(walker);
        walker();
        for (std::thread& helper : helpers) helper.join();
    }
    parts.resize(partCount);
    return parts;
}

SceneContents CollectRenderers(World& world, FrameScene& frame) {
    std::vector<GatheredPart>& parts = GatherParts(SubtreesOf(world.RootObjects()));
    // Batches from the last frame keep their storage and their order; new
    // ones follow in the order the walk first met them, the parts' in turn,
    // so the frame is the same however many threads walked.
    BatchIndex batchIndex;
    for (size_t i = 0; i < frame.batches.size(); ++i) {
        const DrawBatch& batch = frame.batches[i];
        batchIndex[{batch.mesh, batch.material, batch.castShadows, batch.receiveShadows}] = i;
    }
    SceneContents contents;
    for (GatheredPart& part : parts) {
        for (DrawBatch& found : part.batches) {
            if (found.instances.empty()) continue;
            auto [it, added] = batchIndex.try_emplace({found.mesh, found.material, found.castShadows, found.receiveShadows},
                                                      frame.batches.size());
            if (added) {
                DrawBatch batch;
                batch.mesh = found.mesh;
                batch.material = found.material;
                batch.castShadows = found.castShadows;
                batch.receiveShadows = found.receiveShadows;
                frame.batches.push_back(std::move(batch));
            }
            std::vector<Matrix4>& instances = frame.batches[it->second].instances;
            instances.insert(instances.end(), found.instances.begin(), found.instances.end());
        }
        frame.rendererCount += part.rendererCount;
        const SceneContents& found = part.contents;
        contents.lights.insert(contents.lights.end(), found.lights.begin(), found.lights.end());
        contents.lines.insert(contents.lines.end(), found.lines.begin(), found.lines.end());
        contents.effects.insert(contents.effects.end(), found.effects.begin(), found.effects.end());
        contents.markers.insert(contents.markers.end(), found.markers.begin(), found.markers.end());
        if (!contents.environment) contents.environment = found.environment;
        if (found.camera && DrawsOver(*found.camera, contents.camera)) contents.camera = found.camera;
    }
    // Batches left empty from an earlier frame cost a draw call each; drop them.
    std::erase_if(frame.batches, [](const DrawBatch& batch) { return batch.instances.empty(); });
    // Every batch left was found in this walk, so its material is alive now;
    // by the time the frame is drawn the world may have changed it.
    for (DrawBatch& batch : frame.batches) batch.look = batch.material ? *batch.material : DefaultMaterial();
    return contents;
}

// A strip needs two points to have any length, so shorter lines are left out.
void CollectLines(const std::vector<const LineRenderer*>& lines, FrameScene& frame) {
    for (const LineRenderer* line : lines) {
        if (!line->enabled() || line->positionCount() < 2) continue;
        LineStrip strip;
        for (int i = 0; i < line->positionCount(); ++i) strip.points.push_back(line->WorldPosition(i));
        strip.width = line->width;
        strip.color = line->color;
        // The material's colour multiplies the line's own, alpha included: 0.5 times 0.5 gives
        // 0.25. Without a material the line's colour stands as it is.
        if (line->material) {
            const Color& tint = line->material->color;
            strip.color = {strip.color.r * tint.r, strip.color.g * tint.g, strip.color.b * tint.b,
                           strip.color.a * tint.a};
        }
        frame.lines.push_back(std::move(strip));
    }
}

void CollectParticles(const std::vector<const ParticleEffect*>& effects, FrameScene& frame) {
    for (const ParticleEffect* effect : effects) {
        if (!effect->enabled() || !effect->isPlaying()) continue;
        // The age is read once, so the particles of one effect are sampled at the same moment.
        float age = effect->ageSeconds();
        for (int i = 0; i < effect->count; ++i) {
            ParticleEffect::Particle particle;
            // Sample returns false for a particle that has nothing to show at this age, and that
            // index is skipped.
            if (effect->Sample(i, age, particle))
                frame.particles.push_back({particle.position, particle.size, particle.color});
        }
    }
}

// Leaves early when there are no markers, which saves the search for the manager. Without a
// manager the scale stays 1.
void CollectMarkers(World& world, const std::vector<const HUDMarker*>& markers, FrameScene& frame) {
    if (markers.empty() || !MarkerManager::MarkersShown(world)) return;
    float scale = 1;
    if (auto* manager = world.FindObjectOfType<MarkerManager>()) scale = manager->markerScale;
    for (const HUDMarker* marker : markers) {
        if (!marker->isShown()) continue;
        // Only markers behind the eye are dropped here. One off to the side is still added, with a
        // pixel outside the picture.
        auto pixel = ProjectToPixel(frame.view, frame.width, frame.height, marker->worldPosition());
        if (pixel) frame.markers.push_back({*pixel, marker->text, marker->color, scale});
    }
}

}  // namespace

// The batches stay in the list with their mesh, material and flags, and only their instances go,
// so CollectRenderers can find them again by key.
void FrameScene::Clear() {
    for (DrawBatch& batch : batches) batch.instances.clear();
    lines.clear();
    particles.clear();
    markers.clear();
    rendererCount = 0;
}

const Material& DefaultMaterial() {
    static const Material grey{"Default", {0.7f, 0.7f, 0.7f, 1}, 0, 0.2f, Color::black(), false, Color::white(), 0, 8};
    return grey;
}

LightSetup DefaultLight() {
    LightSetup light;
    // Pitch 50 and yaw -30 give a direction of about (-0.32, -0.77, 0.56), so the light falls
    // steeply.
    light.direction = (Quaternion::Euler(50, -30, 0) * Vector3::forward()).normalized();
    light.color = {1.0f, 0.96f, 0.88f, 1};
    light.intensity = 1;
    light.shadows = true;
    light.ambientSky = {0.42f, 0.47f, 0.55f, 1};
    light.ambientGround = {0.30f, 0.27f, 0.22f, 1};
    return light;
}

void CollectFrameScene(World& world, int width, int height, const std::optional<ViewPose>& override,
                       FrameScene& frame) {
    frame.Clear();
    frame.width = width;
    frame.height = height;
    SceneContents contents = CollectRenderers(world, frame);
    frame.view = SetUpView(contents.camera, width, height, override);
    frame.light = SetUpLight(contents.lights, contents.environment);
    frame.environment = SetUpEnvironment(contents.environment, frame.view);
    CollectLines(contents.lines, frame);
    CollectParticles(contents.effects, frame);
    CollectMarkers(world, contents.markers, frame);
}

std::optional<Vector2> ProjectToPixel(const ViewSetup& view, int width, int height, Vector3 worldPoint) {
    // Depth is measured along the eye's forward direction. A point at or behind the eye has to be
    // refused before projecting, since the perspective divide would mirror it into the picture.
    float depth = Vector3::Dot(worldPoint - view.eyePosition, view.eyeRotation * Vector3::forward());
    if (depth <= 0) return std::nullopt;
    Vector3 ndc = view.viewProjection.TransformPoint(worldPoint);
    // Maps -1..1 to pixels and flips y, because pixel rows count downward: in a 1280 x 720 picture
    // (0.5, 0.5) becomes pixel (960, 180).
    return Vector2{(ndc.x * 0.5f + 0.5f) * static_cast<float>(width),
                   (0.5f - ndc.y * 0.5f) * static_cast<float>(height)};
}

}  // namespace skirmish::viewer

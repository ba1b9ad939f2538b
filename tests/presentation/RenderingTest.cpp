// Renderers, lines and particle bursts, and every presentation component
// loading from a data file.

#include <gtest/gtest.h>

#include <string>

#include "TempAssetFolder.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/hud/HUDMarker.h"
#include "platform/rendering/Camera.h"
#include "platform/rendering/LineRenderer.h"
#include "platform/rendering/MeshRenderer.h"
#include "platform/rendering/ParticleEffect.h"
#include "platform/rendering/SkinnedMeshRenderer.h"

using namespace skirmish;

namespace {

// Creates components from their type names alone, with no game object, and checks that the type
// information lists one chosen field of each. Renaming a type or a listed field breaks this test
// as well as the data files that use the name.
TEST(PresentationComponents, AreRegisteredByNameWithTheirSettings) {
    struct Expected {
        const char* type;
        const char* field;
    };
    for (Expected e : {Expected{"Animator", "controller"}, Expected{"AudioSource", "priority"},
                       Expected{"Camera", "orthographicSize"}, Expected{"ColorGrading", "saturation"},
                       Expected{"Light", "shadows"}, Expected{"MeshRenderer", "materials"},
                       Expected{"SkinnedMeshRenderer", "castShadows"}, Expected{"LineRenderer", "useWorldSpace"},
                       Expected{"ParticleEffect", "lifetimeSeconds"}, Expected{"HUDMarker", "offset"},
                       Expected{"MarkerManager", "markerScale"}}) {
        auto component = ComponentRegistry::Create(e.type);
        // A missing type ends the whole test here, because the next lines dereference the
        // component. Entries later in the list are then not checked.
        ASSERT_NE(component, nullptr) << e.type;
        EXPECT_EQ(component->type().name, e.type);
        EXPECT_NE(component->type().FindField(e.field), nullptr) << e.type << "." << e.field;
    }
}

// Follows the whole path from files on disk through Assets::Template and World::Instantiate to
// live components with their values and references filled in.
TEST(PresentationComponents, LoadFromATemplateFile) {
    TempAssetFolder assets;
    // The assets that the prefab refers to are written before it is loaded. The prefab gives bare
    // names, and the field's asset kind supplies the folder: the clip "clash" becomes
    // "sounds/clash".
    assets.Write("materials/knight_body_Edit.json", R"({"color": [0.2, 0.3, 0.9]})");
    assets.Write("sounds/clash.json", R"({"waveform": "Noise", "frequencyHz": 3000, "durationSeconds": 0.1})");
    assets.Write("animations/Knight.json", R"({"states": [{"name": "Idle"}]})");
    assets.Write("prefabs/Knight.json", R"({
      "name": "Knight",
      "components": [
        {"type": "Animator", "controller": "Knight", "speed": 1.5},
        {"type": "AudioSource", "clip": "clash", "priority": 64, "volume": 0.7},
        {"type": "HUDMarker", "offset": [0, 3, 0]}
      ],
      "children": [
        {"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "mesh": "capsule", "materials": ["knight_body_Edit"]}]},
        {"name": "Sword", "components": [{"type": "MeshRenderer", "mesh": "cube", "castShadows": false}]},
        {"name": "Beam", "components": [{"type": "LineRenderer", "positions": [[0,0,0], [0,0,5]], "width": 0.05, "enabled": false}]},
        {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "orthographic": true, "depth": 2}]}
      ]})");
    // The template path is relative to the asset folder and leaves out ".json". A failed load
    // gives null, so the test must stop before instantiating it.
    GameObject* knightTemplate = Assets::Template("prefabs/Knight");
    ASSERT_NE(knightTemplate, nullptr);
    World world;
    GameObject& knight = world.Instantiate(*knightTemplate);

    Animator* animator = knight.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->controller.path(), "animations/Knight");
    EXPECT_FLOAT_EQ(animator->speed, 1.5f);
    AudioSource* source = knight.GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip.path(), "sounds/clash");
    EXPECT_EQ(source->priority, 64);
    EXPECT_EQ(knight.GetComponent<HUDMarker>()->offset, Vector3(0, 3, 0));

    // Results come in child order, Body before Sword, and the indexes below depend on that. The
    // Beam's LineRenderer is not among the two.
    auto renderers = knight.GetComponentsInChildren<Renderer>();
    ASSERT_EQ(renderers.size(), 2u) << "skinned and rigid parts are both renderers";
    auto* body = dynamic_cast<SkinnedMeshRenderer*>(renderers[0]);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mesh, PrimitiveMesh::capsule);
    EXPECT_EQ(body->material().name(), "knight_body_Edit");
    EXPECT_FLOAT_EQ(body->material()->color.b, 0.9f);
    EXPECT_EQ(dynamic_cast<MeshRenderer*>(renderers[1])->castShadows, false);
    // Body comes first in the search, so this would return the skinned part if it counted as a
    // MeshRenderer.
    EXPECT_EQ(knight.GetComponentInChildren<MeshRenderer>(), renderers[1]) << "a skinned part is not a rigid one";

    LineRenderer* beam = knight.transform().Find("Beam")->gameObject().GetComponent<LineRenderer>();
    EXPECT_FALSE(beam->enabled());
    EXPECT_EQ(beam->GetPosition(1), Vector3(0, 0, 5));
    // Eye holds the one camera in this world and carries the MainCamera tag.
    Camera* eye = Camera::main(world);
    ASSERT_NE(eye, nullptr);
    EXPECT_TRUE(eye->orthographic);
}

TEST(PresentationComponents, UnknownMeshNameIsAnErrorNamingTheField) {
    TempAssetFolder assets;
    assets.Write("prefabs/Odd.json",
                 R"({"name": "Odd", "components": [{"type": "MeshRenderer", "mesh": "pyramid"}]})");
    // Capture has to begin before the load, since the error is logged while the template is being
    // read.
    LogCapture log;
    EXPECT_EQ(Assets::Template("prefabs/Odd"), nullptr);
    // One bad field value rejects the whole template with a single log line. The size is asserted
    // because the next checks index that line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("field 'mesh'"), std::string::npos) << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find("PrimitiveMesh"), std::string::npos) << log.lines()[0].text;
}

TEST(Renderers, SetMaterialReplacesASlotAndRefusesOneThatDoesNotExist) {
    World world;
    MeshRenderer& renderer = world.CreateGameObject("Shield").AddComponent<MeshRenderer>();
    auto red = AssetRef<Material>(std::make_shared<Material>(), "materials/red");
    auto blue = AssetRef<Material>(std::make_shared<Material>(), "materials/blue");
    // With no materials the renderer gives an empty reference, and the one-argument SetMaterial
    // below then creates slot 0 rather than refusing it.
    EXPECT_FALSE(renderer.material());
    renderer.SetMaterial(red);
    EXPECT_EQ(renderer.material(), red);
    renderer.materials.push_back(red);
    renderer.SetMaterial(1, blue);
    EXPECT_EQ(renderer.materials[1], blue);

    LogCapture log;
    // Two materials make slots 0 and 1 valid. Setting slot 2 logs a warning and leaves the list at
    // its size; a new slot has to be added to materials directly, as above.
    renderer.SetMaterial(2, blue);
    EXPECT_EQ(renderer.materials.size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "MeshRenderer on 'Shield' has no material slot 2"));
}

TEST(Renderers, LinePointsInLocalOrWorldSpace) {
    World world;
    GameObject& turret = world.CreateGameObject("Turret");
    turret.transform().SetPosition({10, 0, 0});
    LineRenderer& line = turret.AddComponent<LineRenderer>();
    // A new line already has two points, so index 1 can be set without calling SetPositionCount.
    line.SetPosition(1, {0, 2, 0});
    EXPECT_EQ(line.WorldPosition(1), Vector3(0, 2, 0));
    // The stored point stays (0, 2, 0). Only its reading changes: in local space the turret's
    // position is added, giving (10, 2, 0).
    line.useWorldSpace = false;
    EXPECT_EQ(line.WorldPosition(1), Vector3(10, 2, 0));

    LogCapture log;
    // Valid indexes run from 0 to positionCount() - 1. Both calls are out of range and leave the
    // count at 2; the message counted below names point 2, so the call with -1 does not add to it.
    line.SetPosition(2, {1, 1, 1});
    line.SetPosition(-1, {1, 1, 1});
    EXPECT_EQ(line.positionCount(), 2);
    EXPECT_EQ(log.Count(LogLevel::Warning, "LineRenderer on 'Turret' has no point 2 (it has 2)"), 1);
    // Raising the count is what makes index 2 valid.
    line.SetPositionCount(3);
    line.SetPosition(2, {1, 1, 1});
    EXPECT_EQ(line.GetPosition(2), Vector3(1, 1, 1));
}

TEST(Particles, BurstOnEveryEnableAndFlyFromWhereTheyBegan) {
    World world;
    GameObject& sparks = world.CreateGameObject("Sparks");
    sparks.transform().SetPosition({1, 2, 3});
    ParticleEffect& effect = sparks.AddComponent<ParticleEffect>();
    // Without gravity, the distance travelled depends on launch speed and time alone, which the
    // bounds below rely on.
    effect.gravityModifier = 0;
    EXPECT_EQ(effect.playCount(), 1) << "burst when switched on";
    EXPECT_TRUE(effect.isPlaying());

    ParticleEffect::Particle p;
    // The arguments are the particle's index, the seconds since the burst began and the particle
    // to fill in. The result is false for an index of count or more, at or past the lifetime, or
    // when nothing is playing.
    ASSERT_TRUE(effect.Sample(0, 0, p));
    EXPECT_EQ(p.position, Vector3(1, 2, 3));
    EXPECT_EQ(p.color, effect.color);
    ASSERT_TRUE(effect.Sample(0, 0.1f, p));
    float travelled = Vector3::Distance(p.position, {1, 2, 3});
    // Launch speeds vary between half and all of effect.speed, so after 0.1 s the distance lies
    // between 0.05 and 0.1 times that speed. The small margins absorb float rounding.
    EXPECT_GE(travelled, 0.5f * effect.speed * 0.1f - 1e-4f);
    EXPECT_LE(travelled, effect.speed * 0.1f + 1e-4f);
    ParticleEffect::Particle again;
    ASSERT_TRUE(effect.Sample(0, 0.1f, again));
    EXPECT_EQ(again.position, p.position) << "a pure function of the burst";
    EXPECT_FALSE(effect.Sample(effect.count, 0.1f, p));
    EXPECT_FALSE(effect.Sample(0, effect.lifetimeSeconds, p)) << "dead by the end of its lifetime";

    // The burst keeps the origin it had when it began, so moving the object affects the next burst
    // and not this one.
    sparks.transform().SetPosition({50, 0, 0});
    ASSERT_TRUE(effect.Sample(0, 0, p));
    EXPECT_EQ(p.position, Vector3(1, 2, 3)) << "particles do not follow the object";

    sparks.SetActive(false);
    EXPECT_FALSE(effect.isPlaying()) << "a pooled effect put away stops showing";
    EXPECT_FALSE(effect.Sample(0, 0, p));
    sparks.SetActive(true);
    EXPECT_EQ(effect.playCount(), 2) << "and bursts again when it comes back";
    // Runs a little past the lifetime so that the burst ends by itself while the object stays
    // active.
    world.RunFor(effect.lifetimeSeconds + 0.1f);
    EXPECT_FALSE(effect.isPlaying());
    // Play starts a new burst without switching the object off and on, and takes the object's
    // present position, (50, 0, 0), as the origin.
    effect.Play();
    EXPECT_EQ(effect.playCount(), 3);
    EXPECT_TRUE(effect.isPlaying());
    ASSERT_TRUE(effect.Sample(0, 0, p));
    EXPECT_EQ(p.position, Vector3(50, 0, 0));
}

TEST(Particles, GravityPullsThemDown) {
    World world;
    ParticleEffect& effect = world.CreateGameObject("Blood").AddComponent<ParticleEffect>();
    // The burst already began inside AddComponent, so Sample has to use the settings as they are
    // when it is called. Zero speed leaves gravity as the one cause of movement.
    effect.speed = 0;
    effect.gravityModifier = 1;
    ParticleEffect::Particle p;
    ASSERT_TRUE(effect.Sample(3, 0.2f, p));
    // The fall is half of g times t squared: 0.5 * 9.81 * 0.2 * 0.2 = 0.1962 below the origin.
    EXPECT_NEAR(p.position.y, -0.5f * 9.81f * 0.04f, 1e-4f);
    effect.Stop();
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_FALSE(effect.Sample(3, 0.2f, p));
}

}  // namespace

#pragma once
// A deformable (animated) part of a model. It draws like a mesh renderer;
// the type exists so that game code can tell a model's animated parts from
// its rigid ones (units keep their skinned parts in a list of their own).

#include "platform/rendering/Renderer.h"

namespace skirmish {

class SkinnedMeshRenderer : public Renderer {
public:
    SKIRMISH_COMPONENT(SkinnedMeshRenderer, Renderer)
};

}  // namespace skirmish

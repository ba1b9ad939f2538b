#pragma once
// A rigid mesh drawn with its object's transform.

#include "platform/rendering/Renderer.h"

namespace skirmish {

class MeshRenderer : public Renderer {
public:
    SKIRMISH_COMPONENT(MeshRenderer, Renderer)
};

}  // namespace skirmish

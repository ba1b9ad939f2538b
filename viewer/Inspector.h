#pragma once
// The debug inspector (F1): the scene tree, and for the selected object its
// pose and every component with its reflected fields, read live every
// frame. Numbers and switches can be changed in place; other fields show
// their data-file form.

#include "platform/Ref.h"

namespace skirmish {
class World;
class GameObject;
}  // namespace skirmish

namespace skirmish::viewer {

class Inspector {
public:
    bool visible = false;
    void Draw(World& world);

private:
    void DrawTree(GameObject& object);
    void DrawSelection(GameObject& object);
    Ref<GameObject> selected_;
};

}  // namespace skirmish::viewer

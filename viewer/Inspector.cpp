/*
 * Redraws a debug window each frame straight from the world's current state; between frames it
 * holds only its own visibility and the selected object. The tree is drawn before the selection
 * panel, so a click on a row fills the panel in the same frame. A component's field comes out as
 * JSON, the kind of JSON picks the widget, and an edit goes back in through the field's own
 * reader. Pose, active and enabled edits go through setters instead.
 */
#include "viewer/Inspector.h"

#include <imgui.h>

#include <string>

#include "platform/GameObject.h"
#include "platform/World.h"

namespace skirmish::viewer {
namespace {

constexpr size_t kLongValueCharacters = 120;

// Writes `value` into the field through the same reader data files use, so
// the inspector cannot put a value in that a file could not.
void WriteField(const FieldInfo& field, Component& component, const Json& value) {
    LoadContext context;
    context.file = "inspector";
    // Only DataError is swallowed; any other exception passes on to the caller.
    try {
        field.read(&component, value, context);
    } catch (const DataError&) {
        // Not a value this field takes; leave it as it was.
    }
}

void DrawField(const FieldInfo& field, Component& component) {
    Json value = field.write(&component);
    ImGui::PushID(field.name);
    // Integers are tested before numbers in general: is_number() is true for them too, so the
    // other order would give them the float widget.
    if (value.is_boolean()) {
        bool flag = value.get<bool>();
        if (ImGui::Checkbox(field.name, &flag)) WriteField(field, component, flag);
    } else if (value.is_number_integer()) {
        int number = value.get<int>();
        if (ImGui::DragInt(field.name, &number)) WriteField(field, component, number);
    } else if (value.is_number()) {
        float number = value.get<float>();
        if (ImGui::DragFloat(field.name, &number, 0.05f)) WriteField(field, component, number);
    } else {
        std::string text = value.dump();
        if (text.size() > kLongValueCharacters) text = text.substr(0, kLongValueCharacters) + "...";
        ImGui::TextWrapped("%s: %s", field.name, text.c_str());
    }
    ImGui::PopID();
}

}  // namespace

void Inspector::Draw(World& world) {
    if (!visible) return;
    ImGui::SetNextWindowSize({420, 600}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    // ImGui wants End() even when Begin() returns false, as for a collapsed window. Passing
    // &visible lets the close button clear the flag.
    if (!ImGui::Begin("Inspector", &visible)) {
        ImGui::End();
        return;
    }
    ImGui::Text("%s: %zu objects, %.1f s, time scale %.2f, frame %d", world.activeSceneName().c_str(),
                world.objectCount(), world.time.time, world.time.timeScale, world.time.frameCount);
    // The tree takes 45% of the height left; the {0, 0} child below takes the rest. EndChild()
    // stays outside the if because it is owed whatever BeginChild() returns.
    if (ImGui::BeginChild("tree", {0, ImGui::GetContentRegionAvail().y * 0.45f}, true)) {
        for (GameObject* root : world.RootObjects()) DrawTree(*root);
    }
    ImGui::EndChild();
    if (ImGui::BeginChild("selection", {0, 0}, true)) {
        if (GameObject* object = selected_.get()) DrawSelection(*object);
        else ImGui::TextDisabled("select an object above");
    }
    ImGui::EndChild();
    ImGui::End();
}

void Inspector::DrawTree(GameObject& object) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (object.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    // The instance ID identifies the row, so objects with equal names stay separate. ImGui reports
    // a leaf as open, so leaves reach TreePop() as well.
    bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<intptr_t>(object.GetInstanceID())), flags, "%s",
                                  object.name.c_str());
    if (!object.activeInHierarchy()) ImGui::PopStyleColor();
    // A click on the arrow only folds or unfolds the row and leaves the selection alone.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = Ref<GameObject>(&object);
    if (!open) return;
    for (Transform* child : object.transform().children()) DrawTree(child->gameObject());
    ImGui::TreePop();
}

void Inspector::DrawSelection(GameObject& object) {
    bool active = object.activeSelf();
    if (ImGui::Checkbox("active", &active)) object.SetActive(active);
    ImGui::SameLine();
    ImGui::Text("%s  tag %s  layer %d", object.name.c_str(), object.tag.c_str(), object.layer.get());
    Transform& transform = object.transform();
    Vector3 position = transform.localPosition(), euler = transform.localEulerAngles(), scale = transform.localScale();
    // Each drag edits three floats starting at x, so this relies on Vector3 keeping x, y and z
    // side by side.
    if (ImGui::DragFloat3("position", &position.x, 0.05f)) transform.SetLocalPosition(position);
    if (ImGui::DragFloat3("rotation", &euler.x, 0.5f)) transform.SetLocalEulerAngles(euler);
    if (ImGui::DragFloat3("scale", &scale.x, 0.01f)) transform.SetLocalScale(scale);
    for (auto& component : object.components()) {
        const TypeInfo& type = component->type();
        if (type.name == "Transform") continue;
        // Two components can have fields of the same name; the component's address keeps their
        // widget IDs apart.
        ImGui::PushID(component.get());
        if (ImGui::CollapsingHeader(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
                bool enabled = behaviour->enabled();
                if (ImGui::Checkbox("enabled", &enabled)) behaviour->SetEnabled(enabled);
            }
            type.ForEachField([&](const FieldInfo& field) { DrawField(field, *component); });
        }
        ImGui::PopID();
    }
}

}  // namespace skirmish::viewer

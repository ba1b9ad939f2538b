/*
 * Switches two panels and two cameras through the references set on the component, with both
 * methods registered by name. A reference that is empty is skipped, so a scene may leave some
 * unset.
 */
#include "cameras/ActiveDeactiveBattleStarted.h"

#include "cameras/CameraMovement.h"
#include "cameras/PlacementCamera.h"
#include "platform/ComponentRegistry.h"
#include "platform/ui/CanvasGroup.h"

namespace skirmish {

SKIRMISH_FIELDS(ActiveDeactiveBattleStarted, BattlePanel, OtherPanel, cam, control)
SKIRMISH_REGISTER_COMPONENT(ActiveDeactiveBattleStarted, SKIRMISH_METHOD(ActiveDeactiveBattleStarted, HideBattlePanel),
                            SKIRMISH_METHOD(ActiveDeactiveBattleStarted, ShowBattlePanel));

namespace {
void ShowPanel(CanvasGroup* panel, bool shown) {
    if (!panel) return;
    // Alpha changes only how the panel is drawn. The two input flags change with it, or an
    // invisible panel would go on catching touches meant for what lies behind it.
    panel->alpha = shown ? 1.0f : 0.0f;
    panel->interactable = shown;
    panel->blocksRaycasts = shown;
}
}  // namespace

void ActiveDeactiveBattleStarted::HideBattlePanel() {
    ShowPanel(BattlePanel.get(), false);
    ShowPanel(OtherPanel.get(), true);
    if (control) control->SetEnabled(true);
    if (cam) cam->SetEnabled(false);
}

void ActiveDeactiveBattleStarted::ShowBattlePanel() {
    ShowPanel(BattlePanel.get(), false);
    ShowPanel(OtherPanel.get(), false);
    if (cam) cam->SetEnabled(false);
    if (control) control->SetEnabled(true);
}

}  // namespace skirmish

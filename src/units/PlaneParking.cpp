#include "units/PlaneParking.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "units/NPCAnimator.h"
#include "units/NPCBehaviour.h"
#include "units/NPCStateManager.h"

namespace skirmish {

SKIRMISH_FIELDS(PlaneParking, PlaneToPark, PlaneToParkBehaviour, DelayBetweenNextFly, NPCAnim, NPCState, Wait,
                relaunchPending)
SKIRMISH_REGISTER_COMPONENT(PlaneParking);

// Only the plane can park here, so the parking is tested against the plane's
// body alone: every other unit on its layer passing the pad (or standing under
// its tall column) would be a pair looked at at every step for nothing.
void PlaneParking::Awake() {
    Wait = WaitForSeconds{DelayBetweenNextFly};
    if (NPCBehaviour* plane = PlaneToParkBehaviour.get()) {
        NPCAnim = plane->gameObject().GetComponent<NPCAnimator>();
        NPCState = plane->gameObject().GetComponent<NPCStateManager>();
        if (Rigidbody* body = plane->gameObject().GetComponent<Rigidbody>())
            for (Collider* trigger : gameObject().GetComponents<Collider>())
                if (trigger->isTrigger) trigger->triggerBody = body;
    }
}

// A carrier's planes come inside the carrier's template, so whoever places
// the carrier sets only the carrier's team. Before the planes set themselves
// up (they come after their parkings in the template) each plane joins its
// carrier's side and leaves the carrier's hierarchy: it flies on its own and
// outlives a sinking ship. A parking knows its plane by name, and every clone
// of a carrier names its planes alike, so each plane also takes a name of its
// own: otherwise any carrier's parking would relaunch every plane of that
// name that flies through it.
void PlaneParking::Start() {
    NPCBehaviour* plane = PlaneToParkBehaviour.get();
    NPCBehaviour* carrier = GetComponentInParent<NPCBehaviour>();
    // Planes placed on their own are set up by whoever placed them.
    if (!plane || !carrier || !plane->transform().IsChildOf(carrier->transform())) return;
    plane->Team = carrier->Team;
    plane->CharacterId = carrier->CharacterId;
    plane->gameObject().name += " #" + std::to_string(carrier->gameObject().GetInstanceID());
    plane->transform().SetParent(nullptr, true);
}

void PlaneParking::OnTriggerEnter(Collider& other) {
    Transform* expected = PlaneToPark.get();
    if (!expected || other.gameObject().name != expected->gameObject().name) return;
    if (NPCAnimator* anim = NPCAnim.get()) anim->UpdateAnimator(anim->IdleState);
    StartRoutine(AgainMovePlane());
}

void PlaneParking::Update() {
    NPCStateManager* state = NPCState.get();
    const Transform* plane = PlaneToPark.get();
    // Only the plane can park here: the parking is tested against its layer alone.
    if (plane)
        for (Collider* trigger : gameObject().GetComponents<Collider>())
            if (trigger->isTrigger) trigger->triggerLayers = LayerMask::Only(plane->gameObject().layer);
    if (relaunchPending || !state || !plane || state->State != NPCStates::FlyDown) return;
    for (const Collider* trigger : gameObject().GetComponents<Collider>()) {
        if (!trigger->isTrigger || !trigger->enabled() || !trigger->bounds().Contains(plane->position())) continue;
        if (NPCAnimator* anim = NPCAnim.get()) anim->UpdateAnimator(anim->IdleState);
        StartRoutine(AgainMovePlane());
        return;
    }
}

Routine PlaneParking::AgainMovePlane() {
    relaunchPending = true;
    co_await Wait;
    relaunchPending = false;
    if (NPCStateManager* state = NPCState.get()) state->ChangeNPCState(NPCStates::FlyUp);
}

}  // namespace skirmish

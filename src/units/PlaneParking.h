#pragma once
// A parking spot on a carrier ship: a trigger that a returning plane flies
// into. The plane rests there (idle animation) and takes off again after
// DelayBetweenNextFly seconds. The ship lists the parked planes when its
// state machine starts, so that it can release them when it sinks.

#include "platform/Component.h"
#include "platform/Routine.h"

namespace skirmish {

class NPCBehaviour;
class NPCAnimator;
class NPCStateManager;

class PlaneParking : public Behaviour {
public:
    Ref<Transform> PlaneToPark;
    Ref<NPCBehaviour> PlaneToParkBehaviour;
    float DelayBetweenNextFly = 2;  // seconds a parked plane rests

private:
    Ref<NPCAnimator> NPCAnim;
    Ref<NPCStateManager> NPCState;
    WaitForSeconds Wait;
    bool relaunchPending = false;  // AgainMovePlane is waiting out its pause

public:
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    // A plane that attacked from above its own pad lands without entering the
    // trigger again (it never left it), so the landing itself counts as arriving.
    void Update() override;

private:
    Routine AgainMovePlane();

    SKIRMISH_COMPONENT(PlaneParking, Behaviour)
};

}  // namespace skirmish

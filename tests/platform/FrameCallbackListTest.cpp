// Which behaviours the frame loop visits for FixedUpdate, Update and
// LateUpdate, and in what order, as objects come, go, start late and switch
// each other on and off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/World.h"

using namespace skirmish;

namespace {

using Journal = std::vector<std::string>;

// Uses all three frame callbacks.
class EveryFrame : public Behaviour {
public:
    SKIRMISH_COMPONENT(EveryFrame, Behaviour)
    std::string label;
    Journal* journal = nullptr;
    void FixedUpdate() override { journal->push_back(label + ".Fixed"); }
    void Update() override { journal->push_back(label + ".Update"); }
    void LateUpdate() override { journal->push_back(label + ".Late"); }
};

// Uses LateUpdate only; its empty Update and FixedUpdate must not hide it from LateUpdate.
class LateOnly : public Behaviour {
public:
    SKIRMISH_COMPONENT(LateOnly, Behaviour)
    std::string label;
    Journal* journal = nullptr;
    void LateUpdate() override { journal->push_back(label + ".Late"); }
};

// On its Update, switches another behaviour on or off (or removes its object now).
class Switcher : public Behaviour {
public:
    SKIRMISH_COMPONENT(Switcher, Behaviour)
    enum class Action { Enable, Disable, DestroyNow } action = Action::Enable;
    Behaviour* target = nullptr;
    void Update() override {
        if (!target) return;
        if (action == Action::Enable) target->SetEnabled(true);
        if (action == Action::Disable) target->SetEnabled(false);
        if (action == Action::DestroyNow) world()->DestroyImmediate(target->gameObject());
        target = nullptr;
    }
};

SKIRMISH_FIELDS(EveryFrame, label)
SKIRMISH_FIELDS(LateOnly, label)
SKIRMISH_FIELDS(Switcher)

class FrameCallbackLists : public ::testing::Test {
protected:
    World world;
    Journal journal;

    EveryFrame& AddEveryFrame(const std::string& label, bool active = true) {
        GameObject& object = world.CreateGameObject(label);
        object.SetActive(active);
        auto& b = object.AddComponent<EveryFrame>();
        b.label = label;
        b.journal = &journal;
        return b;
    }
    // One frame of exactly one fixed step, returning what it called.
    Journal Frame() {
        journal.clear();
        world.Step(0.02f);
        return journal;
    }
};

TEST_F(FrameCallbackLists, VisitsInCreationOrderThroughRemovalsAndLateStarts) {
    AddEveryFrame("a");
    EveryFrame& late = AddEveryFrame("late", /*active=*/false);  // created early, starts later
    EveryFrame& b = AddEveryFrame("b");
    world.Step(0.02f);
    world.Destroy(b.gameObject());
    world.Step(0.02f);  // removed at the end of this frame; the slots are renumbered
    AddEveryFrame("c");
    late.gameObject().SetActive(true);
    world.Step(0.02f);  // Start for both
    EXPECT_EQ(Frame(), (Journal{"a.Fixed", "late.Fixed", "c.Fixed", "a.Update", "late.Update", "c.Update", "a.Late",
                                "late.Late", "c.Late"}));
}

TEST_F(FrameCallbackLists, ATypeUsingOnlyOneCallbackKeepsIt) {
    GameObject& object = world.CreateGameObject("lateOnly");
    auto& lateOnly = object.AddComponent<LateOnly>();
    lateOnly.label = "l";
    lateOnly.journal = &journal;
    AddEveryFrame("e");
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Frame(), (Journal{"e.Fixed", "e.Update", "l.Late", "e.Late"}));
}

TEST_F(FrameCallbackLists, BehavioursSwitchedByAnEarlierOneCountFromTheSameFrame) {
    struct Case {
        Switcher::Action action;
        bool targetStartsEnabled;
        Journal expected;  // the target's calls in the frame of the switch
    };
    const Case cases[] = {
        {Switcher::Action::Enable, false, {"t.Update", "t.Late"}},
        {Switcher::Action::Disable, true, {"t.Fixed"}},
        {Switcher::Action::DestroyNow, true, {"t.Fixed"}},
    };
    for (const Case& c : cases) {
        World caseWorld;
        Journal calls;
        auto& switcher = caseWorld.CreateGameObject("switcher").AddComponent<Switcher>();
        auto& target = caseWorld.CreateGameObject("target").AddComponent<EveryFrame>();
        target.label = "t";
        target.journal = &calls;
        caseWorld.Step(0.02f);  // both started
        target.SetEnabled(c.targetStartsEnabled);
        caseWorld.Step(0.02f);
        calls.clear();
        switcher.action = c.action;
        switcher.target = &target;
        caseWorld.Step(0.02f);
        EXPECT_EQ(calls, c.expected) << "action " << static_cast<int>(c.action);
    }
}

}  // namespace

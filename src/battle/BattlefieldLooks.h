#pragma once
// The looks a battlefield can wear (meadow, desert, ...): each look is one
// object holding its Environment, its ground and the scenery around the
// field, and exactly one of them is shown. Looks are presentation only —
// nothing in them collides — so the choice never changes a battle.
//
// Who chooses: a sandbox battle names its look (`skirmish battle --look`),
// or the player on the sandbox's set-up screen (its field buttons);
// in a campaign level the look is LevelLooks[(CurrentLevel - 1) % count] at
// scene start unless something chose one before; otherwise the look the
// scene has active stays.

#include <string>
#include <vector>

#include "platform/Component.h"

namespace skirmish {

class World;

class BattlefieldLooks : public Behaviour {
public:
    std::vector<Ref<GameObject>> Looks;
    std::vector<std::string> LevelLooks;  // look names by campaign level, repeating

    void Start() override;

    // Shows the look whose object is named `name` and hides the others;
    // false (and nothing changed) when there is no such look.
    bool ShowLook(const std::string& name);
    // ShowLook as the action of a set-up screen button.
    void ChooseLook(std::string name);
    // The name of the look shown (the first active one), or empty.
    std::string CurrentLook() const;
    std::vector<std::string> LookNames() const;
    // The look a campaign level shows: empty when LevelLooks is empty or the level is below 1.
    std::string LookForLevel(int level) const;

    // The scene's looks component, or null.
    static BattlefieldLooks* Find(World& world);

    SKIRMISH_COMPONENT(BattlefieldLooks, Behaviour)

private:
    bool chosen_ = false;
};

}  // namespace skirmish

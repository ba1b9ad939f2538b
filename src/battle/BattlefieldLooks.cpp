/*
 * Switches a battlefield's scenery by activating one object of Looks and deactivating the others.
 * Start and ChooseLook both go through ShowLook, which sets chosen_ when it succeeds; Start leaves
 * the scene alone once that is set, so an earlier choice outlasts the level's default.
 */
#include "battle/BattlefieldLooks.h"

#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(BattlefieldLooks, Looks, LevelLooks)
SKIRMISH_REGISTER_COMPONENT(BattlefieldLooks, SKIRMISH_METHOD(BattlefieldLooks, ChooseLook));

void BattlefieldLooks::Start() {
    const GameManager& game = GameManager::Instance();
    if (chosen_ || game.Sandbox) return;
    std::string look = LookForLevel(game.CurrentLevel);
    if (!look.empty() && !ShowLook(look))
        Log::Warning("Level {} asks for the battlefield look \"{}\", which the scene does not have", game.CurrentLevel,
                     look);
}

bool BattlefieldLooks::ShowLook(const std::string& name) {
    GameObject* wanted = nullptr;
    // The search ends before anything is switched, so an unknown name leaves the scene as it was.
    // If two looks share a name, the last one is shown.
    for (const Ref<GameObject>& look : Looks)
        if (look && look->name == name) wanted = look.get();
    if (!wanted) return false;
    for (const Ref<GameObject>& look : Looks)
        if (look) look->SetActive(look.get() == wanted);
    chosen_ = true;
    return true;
}

void BattlefieldLooks::ChooseLook(std::string name) {
    if (!ShowLook(name)) Log::Warning("A button asks for the battlefield look \"{}\", which the scene does not have", name);
}

std::string BattlefieldLooks::CurrentLook() const {
    for (const Ref<GameObject>& look : Looks)
        if (look && look->activeSelf()) return look->name;
    return {};
}

std::vector<std::string> BattlefieldLooks::LookNames() const {
    std::vector<std::string> names;
    // Empty references are left out, so a position here need not match the one in Looks.
    for (const Ref<GameObject>& look : Looks)
        if (look) names.push_back(look->name);
    return names;
}

std::string BattlefieldLooks::LookForLevel(int level) const {
    // Keeps the remainder below from dividing by zero and the index from going negative. With
    // three entries, level 3 takes index 2 and level 4 wraps round to index 0.
    if (LevelLooks.empty() || level < 1) return {};
    return LevelLooks[static_cast<size_t>(level - 1) % LevelLooks.size()];
}

BattlefieldLooks* BattlefieldLooks::Find(World& world) { return world.FindObjectOfType<BattlefieldLooks>(); }

}  // namespace skirmish

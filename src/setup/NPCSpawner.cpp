/*
 * Turns a held pointer into placed or removed units and keeps counts and labels in step with them.
 * The placing handlers check for room, create the unit, count it and then copy the selected
 * character's values from the game state onto it; the removal handlers find the unit and share one
 * routine that takes back its count and price. The labels hold state as well as show it: their
 * text is parsed, changed and written back, and a campaign placement reads team A's budget from
 * it. Awake therefore has to fill the labels before the first touch is handled.
 */
#include "setup/NPCSpawner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "GameMetaSystem/CharacterAttribute.h"
#include "GameMetaSystem/CharacterMeta.h"
#include "GameMetaSystem/GameMeta.h"
#include "battle/CellInfo.h"
#include "battle/NPCManager.h"
#include "flow/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/ProcessContext.h"
#include "platform/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/rendering/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "units/NPCBehaviour.h"
#include "units/NPCMovement.h"

namespace skirmish {

SKIRMISH_FIELDS(NPCSpawner, Placing, TeamAObjects, sandboxNumberTeamA, countA, TeamA_Price, TeamA_Members, TeamBObjects,
                sandboxNumberTeamB, countB, TeamB_Price, TeamB_Members, Mask, LevelSpawnNumber, LevelCash,
                AddRemoveButton, Place, Remove, CanAdd, UsingUI)
SKIRMISH_REGISTER_COMPONENT(NPCSpawner, SKIRMISH_METHOD(NPCSpawner, ToggleAdd), SKIRMISH_METHOD(NPCSpawner, ToggleUI),
                            SKIRMISH_METHOD(NPCSpawner, CheckCount));

namespace {

// Process-wide holder of the current controller, which Awake overwrites with its own instance.
struct NPCSpawnerOffice {
    Ref<NPCSpawner> instance;
};

// The sandbox limit shown in the labels; the enforced limits are the sandboxNumber fields.
constexpr int32_t kSandboxLabelLimit = 120;

struct MembersLabel {
    int32_t count = 0;
    int32_t limit = 0;
};

// A members label holds two numbers separated by non-digits ("3/120", "3/ 120").
// A label that lacks one reads it as 0 instead of failing.
MembersLabel ReadMembers(const Text* label) {
    MembersLabel members;
    if (!label) return members;
    // Numbers fill the slots in reading order, so "3/ 120" gives count 3 and limit 120, and
    // anything after the second number is ignored.
    int32_t* slots[] = {&members.count, &members.limit};
    size_t slot = 0;
    const std::string& text = label->text;
    for (size_t i = 0; i < text.size() && slot < 2;) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        int64_t value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // The sum is made in 64 bits and capped on every digit, so a very long number ends at
            // INT32_MAX instead of overflowing.
            value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
            ++i;
        }
        *slots[slot++] = static_cast<int32_t>(value);
    }
    return members;
}

int32_t ReadPrice(const Text* label) {
    if (!label) return 0;
    try {
        // std::stoi throws on text without a leading number and on a value out of range; both
        // count as 0 here. Trailing text is ignored, so "250 x" reads as 250.
        return std::stoi(label->text);
    } catch (const std::exception&) {
        return 0;
    }
}

void WriteMembers(Text* label, int32_t count, int32_t limit) {
    if (label) label->text = fmt::format("{}/{}", count, limit);
}
void WriteNumber(Text* label, int32_t value) {
    if (label) label->text = std::to_string(value);
}

template <typename T>
const T* AtLevel(const std::vector<T>& perLevel, int32_t currentLevel) {
    // Levels count from 1 and the tables from 0. With three entries, level 1 reads entry 0, while
    // levels 0 and 4 give null. Widening first keeps the subtraction from overflowing at the
    // lowest 32-bit value.
    const int64_t index = static_cast<int64_t>(currentLevel) - 1;
    return index >= 0 && index < static_cast<int64_t>(perLevel.size()) ? &perLevel[static_cast<size_t>(index)] : nullptr;
}

// The primary pointer (the first finger, else the mouse) is over an interface element.
bool PrimaryPointerOverInterface(World& world) {
    const Vector3 pointer = Input::mousePosition();
    return EventSystem::Of(world).Raycast({pointer.x, pointer.y}) != nullptr;
}

}  // namespace

NPCSpawner* NPCSpawner::Instance() { return ProcessContext::Get<NPCSpawnerOffice>().instance.get(); }

void NPCSpawner::Awake() {
    GameManager& game = GameManager::Instance();
    // With no prefab selected the placing handlers return early, so nothing can be placed until a
    // character is chosen in this scene.
    game.Prefab_to_Instantiate = {};
    ProcessContext::Get<NPCSpawnerOffice>().instance = this;
    if (game.Sandbox) {
        UpdateGUI(TeamA_Price.get(), TeamA_Members.get(), Team::TeamA);
        UpdateGUI(TeamB_Price.get(), TeamB_Members.get(), Team::TeamB);
        return;
    }
    // A level past the end of the tables has no budget to show.
    const int32_t* cash = AtLevel(LevelCash, game.CurrentLevel);
    const int32_t* spawnNumber = AtLevel(LevelSpawnNumber, game.CurrentLevel);
    // Both values are needed, since one call writes both labels: cash 250 and a unit limit of 10
    // show as "250" and "0/10".
    if (cash && spawnNumber) UpdateGUI(TeamA_Price.get(), TeamA_Members.get(), *cash, *spawnNumber);
}

// The button shows the mode the next press would switch to: Place while removing, Remove while
// placing.
void NPCSpawner::ToggleAdd() {
    if (CanAdd) {
        if (AddRemoveButton) AddRemoveButton->sprite = Place;
        CanAdd = false;
    } else {
        if (AddRemoveButton) AddRemoveButton->sprite = Remove;
        CanAdd = true;
    }
}

// While UsingUI is false, Update still tracks the pointer but stops before casting the ray, so the
// battlefield takes no touches.
void NPCSpawner::ToggleUI() { UsingUI = !UsingUI; }

void NPCSpawner::CheckCount() {
    // Campaign limits are not handled here; TeamAHasRoomFor checks them at each placement.
    if (!GameManager::Instance().Sandbox) return;
    if (countA >= sandboxNumberTeamA || countB >= sandboxNumberTeamB) CanAdd = false;
}

// ---- the touch ray ---------------------------------------------------------------

void NPCSpawner::Update() {
    GameManager& game = GameManager::Instance();
    const bool held = Input::GetMouseButton(0);
    // Kept up to date while touches are suspended too, so a press that began on
    // a character button is still known as the interface's after its release.
    const bool overInterface = held && PrimaryPointerOverInterface(*world());
    // The start of a press is the first frame that is held after one that was not. pointerWasHeld_
    // must be updated after this test; updated before it, no press would count as new and the flag
    // would keep its old value.
    if (held && !pointerWasHeld_) pressBeganOnInterface_ = overInterface;
    pointerWasHeld_ = held;

    if (game.BattleStarted || !UsingUI) return;
    // Not held: nothing to do, so the ray is not cast at all.
    if (!held || overInterface || pressBeganOnInterface_) return;
    // Two fingers are a pinch of the camera, not a placement.
    if (Input::touchCount() >= 2) return;
    Camera* camera = Camera::main(*world());
    if (!camera) return;
    const Ray ray = camera->ScreenPointToRay(Input::mousePosition());
    RaycastHit hit;
    // Triggers are ignored so that an invisible trigger volume cannot catch the ray before the
    // cell or plane behind it. The default Mask of -1 becomes all 32 bits set, which is every
    // layer.
    if (!Physics::Raycast(ray, hit, Physics::Infinity, LayerMask(static_cast<uint32_t>(Mask)),
                          QueryTriggerInteraction::Ignore))
        return;

    // A handler runs in every held frame, not once per press, so a drag can fill or clear cell
    // after cell. A finger resting on one cell places a single unit there, because the cell is
    // marked occupied from then on.
    if (CanAdd) {
        if (Placing == PlacingType::PerCell) OnCellPlacing(hit);
        else OnPlanePlacing(hit);
    } else {
        if (Placing == PlacingType::PerCell) OnCellRemoval(hit);
        else OnPlaneRemoval(hit);
    }
}

bool NPCSpawner::TeamAHasRoomFor(int32_t price) const {
    const GameManager& game = GameManager::Instance();
    // In the sandbox the price plays no part; only the number of units is limited.
    if (game.Sandbox) return countA < sandboxNumberTeamA;
    const int32_t* spawnNumber = AtLevel(LevelSpawnNumber, game.CurrentLevel);
    // A level without a table entry has no limit to compare with, so it admits no unit at all.
    if (!spawnNumber || countA >= *spawnNumber) return false;
    const int32_t budget = ReadPrice(TeamA_Price.get());
    // With "100" on the label, a unit of price 60 fits and leaves 40, after which a second one is
    // refused. The first condition also refuses a unit of price 0 once the budget is used up.
    return budget >= 1 && budget >= price;
}

// ---- placing on a plane --------------------------------------------------------

void NPCSpawner::OnPlanePlacing(const RaycastHit& hit) {
    if (!hit.collider) return;
    const GameObject& hitObject = hit.collider->gameObject();
    GameManager& game = GameManager::Instance();
    const int layer = hitObject.layer;
    GameObject* prefab = game.Prefab_to_Instantiate.get();

    // The tag tells whose ground was hit. The TeamA layer is what OnPlaneRemoval takes for a
    // placed unit, so such a hit is refused here and units are not stacked on one another.
    if (hitObject.CompareTag("TeamA") && layer != Layers::TeamA && game.PlacingTeam == NPCTeams::TeamA &&
        layer != Layers::UI) {
        if (!prefab || !game.MetaOfPlayer) return;
        const int32_t price =
            game.MetaOfPlayer->CharacterAttributes ? game.MetaOfPlayer->CharacterAttributes->CoinsPrice : 0;
        // Room is checked before anything is created or counted, so a refused touch leaves the
        // scene and the labels as they were.
        if (!TeamAHasRoomFor(price)) return;
        game.isPlacing = true;
        // Team A is turned half round and team B is not, so the two armies face in opposite
        // directions.
        GameObject& unit = world()->Instantiate(*prefab, hit.point, Quaternion::Euler(0, -180, 0));
        // Passing true keeps the world position, so the unit stays at the touched point whatever
        // the parent's own transform is.
        unit.transform().SetParent(TeamAObjects.get(), true);
        ++countA;
        // The sandbox label adds up what was placed, so it rises; the campaign label is what is
        // left to spend, so it falls.
        UpdateGUI(TeamA_Price.get(), TeamA_Members.get(), *game.MetaOfPlayer,
                  game.Sandbox ? UpdateGUIType::Increment : UpdateGUIType::Decrement, game.Sandbox);
        if (auto* behaviour = unit.GetComponent<NPCBehaviour>()) behaviour->Team = NPCTeams::TeamA;
        AssignCharacterProperties(unit);
        return;
    }

    // Team B can be placed by hand in the sandbox only; in a campaign AutoLevelGeneration creates
    // the enemy army.
    if (hitObject.CompareTag("TeamB") && layer != Layers::TeamB && game.PlacingTeam == NPCTeams::TeamB &&
        layer != Layers::UI && prefab && game.MetaOfPlayer && game.Sandbox && countB < sandboxNumberTeamB) {
        game.isPlacing = true;
        GameObject& unit = world()->Instantiate(*prefab, hit.point, Quaternion::Euler(0, 0, 0));
        unit.transform().SetParent(TeamBObjects.get(), true);
        ++countB;
        UpdateGUI(TeamB_Price.get(), TeamB_Members.get(), *game.MetaOfPlayer, UpdateGUIType::Increment, game.Sandbox);
        if (auto* behaviour = unit.GetComponent<NPCBehaviour>()) behaviour->Team = NPCTeams::TeamB;
        AssignCharacterProperties(unit);
    }
}

// ---- placing on a cell ---------------------------------------------------------

void NPCSpawner::OnCellPlacing(const RaycastHit& hit) {
    if (!hit.collider) return;
    GameObject& hitObject = hit.collider->gameObject();
    CellInfo* cell = hitObject.GetComponent<CellInfo>();
    if (!cell) return;
    GameManager& game = GameManager::Instance();
    const int layer = hitObject.layer;

    // Unlike the plane handler, this one does not look at PlacingTeam. The occupied test keeps a
    // cell to one unit.
    if (hitObject.CompareTag("TeamA") && layer != Layers::TeamA && layer != Layers::UI && !cell->GetBoolOccupied()) {
        GameObject* prefab = game.Prefab_to_Instantiate.get();
        if (!prefab || !game.MetaOfPlayer) return;
        if (!TeamAHasRoomFor(game.PriceOfObjectToInstantiate)) return;
        game.isPlacing = true;
        // The unit takes the cell's position rather than the hit point, so it stands in the same
        // spot wherever the cell was touched.
        GameObject& unit =
            world()->Instantiate(*prefab, hitObject.transform().position(), Quaternion::Euler(0, -180, 0));
        // Both halves of the record matter: the flag blocks a second placement, and the stored
        // object is how OnCellRemoval gets from the touched cell to its unit.
        cell->SetBoolOccupied(true);
        cell->SetObjectOccupied(&unit);
        unit.transform().SetParent(TeamAObjects.get(), true);
        ++countA;
        UpdateGUI(TeamA_Price.get(), TeamA_Members.get(), *game.MetaOfPlayer,
                  game.Sandbox ? UpdateGUIType::Increment : UpdateGUIType::Decrement, game.Sandbox);
        if (auto* behaviour = unit.GetComponent<NPCBehaviour>()) behaviour->Team = NPCTeams::TeamA;
        AssignCharacterProperties(unit);
        return;
    }

    if (hitObject.CompareTag("TeamB") && layer != Layers::TeamB && layer != Layers::UI && !cell->GetBoolOccupied()) {
        GameObject* prefab = game.Prefab_to_Instantiate.get();
        // Checked before the cell is touched, so a refused placement leaves it free.
        if (!prefab || !game.MetaOfPlayer || !game.Sandbox || countB >= sandboxNumberTeamB) return;
        game.isPlacing = true;
        GameObject& unit = world()->Instantiate(*prefab, hitObject.transform().position(), Quaternion::Euler(0, 0, 0));
        cell->SetBoolOccupied(true);
        cell->SetObjectOccupied(&unit);
        unit.transform().SetParent(TeamBObjects.get(), true);
        ++countB;
        UpdateGUI(TeamB_Price.get(), TeamB_Members.get(), *game.MetaOfPlayer, UpdateGUIType::Increment, game.Sandbox);
        if (auto* behaviour = unit.GetComponent<NPCBehaviour>()) behaviour->Team = NPCTeams::TeamB;
        AssignCharacterProperties(unit);
    }
}

// ---- removing ------------------------------------------------------------------

void NPCSpawner::RemovePlacedUnit(NPCBehaviour& unit, Team team, UpdateGUIType GUIType) {
    GameManager& game = GameManager::Instance();
    const bool isTeamA = team == Team::TeamA;
    (isTeamA ? countA : countB) -= 1;
    // The unit's own record, so exactly its price comes back whatever is selected now.
    std::shared_ptr<CharacterMeta> record = GameMeta::GetCharacterMeta(unit.CharacterId, unit.UpgradeId);
    // Stands in when the catalogue yields no record. Its attributes are null, which UpdateGUI
    // counts as 0 coins, so the member count still changes while the price stays put.
    const CharacterMeta unpriced({}, CharacterTypes::Melee, PurchaseTypes::None, PlayerRanks::None, {}, {}, nullptr, {},
                                 {}, {});
    UpdateGUI(isTeamA ? TeamA_Price.get() : TeamB_Price.get(), isTeamA ? TeamA_Members.get() : TeamB_Members.get(),
              record ? *record : unpriced, GUIType, game.Sandbox);
    // Removal comes last because the lookup above still reads the unit's ids.
    unit.RemoveNPC();
}

void NPCSpawner::OnPlaneRemoval(const RaycastHit& hit) {
    if (!hit.collider) return;
    const GameObject& hitObject = hit.collider->gameObject();
    GameManager& game = GameManager::Instance();
    Team team;
    // The layer decides here, not the tag, because the ray has to hit the unit itself rather than
    // the ground. In a campaign team B's units match neither branch, so the player cannot remove
    // enemies.
    if (hitObject.layer == Layers::TeamA) team = Team::TeamA;
    else if (hitObject.layer == Layers::TeamB && game.Sandbox) team = Team::TeamB;
    else return;
    // A hit on something that belongs to no unit changes nothing.
    NPCBehaviour* unit = hitObject.GetComponentInParent<NPCBehaviour>();
    if (!unit) return;
    RemovePlacedUnit(*unit, team, game.Sandbox ? UpdateGUIType::Decrement : UpdateGUIType::Increment);
}

void NPCSpawner::OnCellRemoval(const RaycastHit& hit) {
    if (!hit.collider) return;
    GameObject& hitObject = hit.collider->gameObject();
    GameManager& game = GameManager::Instance();
    Team team;
    // Here the ray is expected to hit the cell, so the cell's tag names the team and the unit is
    // looked up through the cell.
    if (hitObject.CompareTag("TeamA")) team = Team::TeamA;
    else if (hitObject.CompareTag("TeamB") && game.Sandbox) team = Team::TeamB;
    else return;
    // The reverse of placing: the sandbox total goes down, the campaign budget goes back up.
    const UpdateGUIType GUIType = game.Sandbox ? UpdateGUIType::Decrement : UpdateGUIType::Increment;

    CellInfo* cell = hitObject.GetComponent<CellInfo>();
    if (!cell) return;
    GameObject* occupant = cell->GetObjectOccupied();
    NPCBehaviour* unit = occupant ? occupant->GetComponent<NPCBehaviour>() : nullptr;
    if (!unit) {
        // A unit removed some other way leaves its cell marked; it is free again.
        if (!occupant) cell->SetBoolOccupied(false);
        return;
    }
    RemovePlacedUnit(*unit, team, GUIType);
    // Without this release the cell would go on refusing new units after its own had left.
    cell->SetBoolOccupied(false);
    cell->SetObjectOccupied(nullptr);
}

// Reads whatever character is selected at this moment, so it has to run right after the unit is
// created, before the selection can change. Without a selection or its attributes the unit keeps
// the prefab's values.
void NPCSpawner::AssignCharacterProperties(GameObject& Character) {
    GameManager& game = GameManager::Instance();
    if (!game.MetaOfPlayer || !game.MetaOfPlayer->CharacterAttributes) return;
    const CharacterMeta& meta = *game.MetaOfPlayer;
    const CharacterAttribute& attr = *meta.CharacterAttributes;

    Character.name = meta.CharacterName;
    if (auto* behaviour = Character.GetComponent<NPCBehaviour>()) {
        behaviour->Health = attr.Health;
        behaviour->AttackRange = attr.AttackRange;
        behaviour->AttackDelay = attr.AttackDelay;
        behaviour->Damage = attr.Damage;
        // This id and the upgrade id below are what RemovePlacedUnit later uses to find the price
        // to give back. If the save has no entry for the character, the upgrade id keeps the value
        // it had on the prefab.
        behaviour->CharacterId = game.characterId;
        if (const SaveData* save = SaveData::Instance())
            for (const CharacterIdentification& entry : save->CharacterIDs)
                if (entry.CharacterID == game.characterId) behaviour->UpgradeId = entry.UpgradeID;
    }
    if (auto* mover = Character.GetComponent<NPCMovement>()) mover->MoveSpeed = attr.Speed;
}

// ---- label bookkeeping ---------------------------------------------------------

void NPCSpawner::UpdateGUI(Text* Price, Text* TeamMembers, const CharacterMeta& MetaOfPlayer, UpdateGUIType GUIType,
                           bool SandboxMode) {
    // The labels are the source of the old values, so a missing or unreadable one starts from 0.
    const MembersLabel members = ReadMembers(TeamMembers);
    const int32_t price = ReadPrice(Price);
    const int32_t coins = MetaOfPlayer.CharacterAttributes ? MetaOfPlayer.CharacterAttributes->CoinsPrice : 0;
    // Campaign example with "100", "2/10" and a price of 60: placing passes Decrement and writes
    // "40" and "3/10"; removing passes Increment and restores "100" and "2/10". In the sandbox
    // count and price move the same way, so Increment raises both.
    const bool increment = GUIType == UpdateGUIType::Increment;
    // In a campaign the price label is the remaining budget, so placing spends and removing refunds.
    const int32_t countStep = (increment == SandboxMode) ? 1 : -1;
    WriteNumber(Price, increment ? price + coins : price - coins);
    WriteMembers(TeamMembers, members.count + countStep, members.limit);
}

// Moves the member count alone: the price label stays as it is, and the count follows GUIType in
// both modes, unlike in the overload above.
void NPCSpawner::UpdateGUI(Text* /*Price*/, Text* TeamMembers, UpdateGUIType GUIType) {
    const MembersLabel members = ReadMembers(TeamMembers);
    const int32_t count = members.count + (GUIType == UpdateGUIType::Increment ? 1 : -1);
    WriteMembers(TeamMembers, count, members.limit);
    // Replaces the text just written with the fixed sandbox limit. The extra space does no harm,
    // since ReadMembers skips anything that is not a digit.
    if (GameManager::Instance().Sandbox && TeamMembers)
        TeamMembers->text = fmt::format("{}/ {}", count, kSandboxLabelLimit);
}

void NPCSpawner::UpdateGUI(Text* Price, Text* TeamMembers, Team team) {
    // Campaign labels start from the level tables through the next overload, so this reset leaves
    // them alone.
    if (!GameManager::Instance().Sandbox) return;
    WriteNumber(Price, 0);
    WriteMembers(TeamMembers, 0, team == Team::TeamA ? sandboxNumberTeamA : sandboxNumberTeamB);
}

// Sets the starting state: the full budget and no members yet.
void NPCSpawner::UpdateGUI(Text* Price, Text* TeamMembers, int32_t totalAmount, int32_t totalTeam) {
    WriteNumber(Price, totalAmount);
    WriteMembers(TeamMembers, 0, totalTeam);
}

void NPCSpawner::UpdateGUI(Text* /*Price*/, Text* TeamMembers, int32_t totalTeam) {
    GameManager& game = GameManager::Instance();
    if (game.Sandbox) {
        if (TeamMembers) TeamMembers->text = fmt::format("{}/{}", totalTeam, kSandboxLabelLimit);
        return;
    }
    // The enemy army of a campaign is complete when shown, so count and limit are the same number,
    // such as "12/12".
    WriteMembers(TeamMembers, totalTeam, totalTeam);
    // Writes to team B's label directly and ignores the Price argument, which is why
    // ChangeUIElement can pass null. The total has to be summed up in placedAmount before this
    // call.
    WriteNumber(TeamB_Price.get(), game.placedAmount);
}

void NPCSpawner::ChangeUIElement() {
    NPCManager* manager = NPCManager::Instance();
    // The integer argument selects the overload that takes a team total; without a battle manager
    // that total is 0.
    UpdateGUI(nullptr, TeamB_Members.get(), manager ? manager->TeamBCount : 0);
}

// Lowers the shown member count by one and leaves the price label, countA and countB unchanged.
void NPCSpawner::DecrementInUIElement(Team team) {
    if (team == Team::TeamB) UpdateGUI(TeamB_Price.get(), TeamB_Members.get(), UpdateGUIType::Decrement);
    else UpdateGUI(TeamA_Price.get(), TeamA_Members.get(), UpdateGUIType::Decrement);
}

}  // namespace skirmish

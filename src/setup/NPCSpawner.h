#pragma once
// The placement controller of a battle scene: places and removes units on the
// team grids or planes before the battle, gives a placed unit its identity and
// statistics, and keeps the set-up screen's price and member labels.
//
// Every frame the primary pointer is held on the battlefield, a ray from the
// main camera through it picks the cell or plane under the finger; the mode
// (placing or removing) and the layout (cells or planes) choose the handler.
// A pointer that is over the interface, or that went down on it, never
// reaches the battlefield behind it.

#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Layers.h"
#include "platform/rendering/Sprite.h"
#include "units/NPCEnums.h"

namespace skirmish {

class Text;
struct RaycastHit;
class Image;
struct CharacterMeta;
class NPCBehaviour;

class NPCSpawner : public Behaviour {
public:
    enum class PlacingType : int32_t { OnePlane = 0, PerCell = 1 };
    enum class UpdateGUIType : int32_t { Increment = 0, Decrement = 1 };
    enum class Team : int32_t { TeamA = 0, TeamB = 1 };

    PlacingType Placing = PlacingType::PerCell;
    Ref<Transform> TeamAObjects;
    int32_t sandboxNumberTeamA = 120;

private:
    int32_t countA = 0;

public:
    Ref<Text> TeamA_Price;
    Ref<Text> TeamA_Members;
    Ref<Transform> TeamBObjects;
    int32_t sandboxNumberTeamB = 120;

private:
    int32_t countB = 0;

public:
    Ref<Text> TeamB_Price;
    Ref<Text> TeamB_Members;
    int32_t Mask = -1;  // layer bits the placement ray may hit
    std::vector<int32_t> LevelSpawnNumber;
    std::vector<int32_t> LevelCash;
    Ref<Image> AddRemoveButton;
    AssetRef<Sprite> Place;
    AssetRef<Sprite> Remove;

private:
    bool CanAdd = true;
    bool UsingUI = true;

public:
    // The placement controller of the current scene; null when there is none.
    static NPCSpawner* Instance();

    void Awake() override;
    // The touch ray of this frame and its dispatch to one of the four handlers.
    void Update() override;

    void ToggleAdd();
    void ToggleUI();
    void CheckCount();
    // Gives a freshly placed unit its name, statistics, character id and upgrade id.
    void AssignCharacterProperties(GameObject& Character);

    // Label bookkeeping.
    void UpdateGUI(Text* Price, Text* TeamMembers, const CharacterMeta& MetaOfPlayer, UpdateGUIType GUIType,
                   bool SandboxMode);
    void UpdateGUI(Text* Price, Text* TeamMembers, UpdateGUIType GUIType);
    void UpdateGUI(Text* Price, Text* TeamMembers, Team team);
    void UpdateGUI(Text* Price, Text* TeamMembers, int32_t totalAmount, int32_t totalTeam);
    void UpdateGUI(Text* Price, Text* TeamMembers, int32_t totalTeam);
    void ChangeUIElement();
    void DecrementInUIElement(Team team);

    // The four handlers of one ray hit.
    void OnPlanePlacing(const RaycastHit& hit);
    // A placing touch on a grid cell: the touched grid decides the team.
    void OnCellPlacing(const RaycastHit& hit);
    void OnPlaneRemoval(const RaycastHit& hit);
    void OnCellRemoval(const RaycastHit& hit);

    int32_t placedCount(NPCTeams team) const { return team == NPCTeams::TeamA ? countA : countB; }
    bool canAdd() const { return CanAdd; }
    bool usingUI() const { return UsingUI; }

private:
    // Whether the pointer held now went down on an interface element; such a
    // press stays the interface's until it is lifted, wherever it moves.
    bool pressBeganOnInterface_ = false;
    bool pointerWasHeld_ = false;

    // Whether team A may take one more unit of `price`: the sandbox's count, or
    // the level's unit count and the coins left in a campaign.
    bool TeamAHasRoomFor(int32_t price) const;

    // Removes `unit` and gives back (campaign) or takes off (sandbox) exactly its price.
    void RemovePlacedUnit(NPCBehaviour& unit, Team team, UpdateGUIType GUIType);

public:

    SKIRMISH_COMPONENT(NPCSpawner, Behaviour)
};

SKIRMISH_ENUM(NPCSpawner::PlacingType, OnePlane, PerCell)
SKIRMISH_ENUM(NPCSpawner::UpdateGUIType, Increment, Decrement)
SKIRMISH_ENUM(NPCSpawner::Team, TeamA, TeamB)

}  // namespace skirmish
